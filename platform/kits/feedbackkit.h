#pragma once

#include "kitrecorder.h"
#include "platform/replaceableinstance.h"

#include <QString>

/// The user-feedback kit. The default only records that it was set up.
class FeedbackKit : public KitRecorder, public ReplaceableInstance<FeedbackKit>
{
public:
    virtual ~FeedbackKit() = default;
    virtual void setAppKey(const QString &appKey);
};
