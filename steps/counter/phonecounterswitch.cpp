/*
 * Keeps the switch as a stored setting and announces each write with a notification that does not
 * carry the value.
 */
#include "phonecounterswitch.h"

#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "steps/device/utildevice.h"

#include <QString>

namespace {
const QString kCounterOff = QStringLiteral("mobileStepCounterOff");
}

namespace PhoneCounterSwitch {

bool isOff()
{
    return Settings::standard().boolValue(kCounterOff);
}

void setOff(bool off)
{
    Settings &settings = Settings::standard();
    settings.setBool(kCounterOff, off);
    settings.sync();
    // Posted after the value is stored, so an observer that calls isOff() reads the new one.
    NotificationCenter::defaultCenter().post(QStringLiteral("MobileStepCounterStartStop"));
}

void followBoundDevice()
{
    const bool off = !UtilDevice::getPairDevices().isEmpty();
    if (off != isOff())
        setOff(off);
}

} // namespace PhoneCounterSwitch
