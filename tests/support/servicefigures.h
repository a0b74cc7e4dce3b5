#pragma once

#include "shell/client/replyvalue.h"
#include "steps/device/utildevice.h"

/// The member's summary came and named no day: the step store holds that the service has
/// nothing of the last three days, so steps walked on them go up at once, as a signed-in
/// member's do, with no question first. Nothing while a signed-in member's summary is awaited.
inline void serviceHoldsNothing()
{
    UtilDevice &link = UtilDevice::sharedUtilDevice();
    if (!link.awaitsSummary())
        link.saveThreeDaysInfoFromServer(*ReplyValue::parse(R"({"info":{}})"));
}
