#pragma once

#include "blelib/commands/vdpedometeralarmclock.h"
#include "blelib/commands/vdpedometeruserinfo.h"
#include "blelib/commands/vdproductuserinfo.h"
#include "blelib/commands/vdvibrationvoice.h"

#include <optional>

/// The device settings handed to the classifier with a queue request: the engine's
/// current setting records, each present only when the engine holds one.
struct VDDeviceUserInfoSetting
{
    std::optional<VDProductUserInfo> productUserInfo;    // "KEY_WEIGHT_SCALE_USER_INFO", device type 2
    std::optional<VDVibrationVoice> vibrationVoice;      // "KEY_WEIGHT_SCALE_VIBRATION_VOICE", device type 1
    std::optional<VDPedometerUserInfo> pedometerUserInfo; // "KEY_PEDOMETER_USER_INFO", device type 4
    std::optional<VDPedometerAlarmClock> alarmClock;     // "KEY_PEDOMETER_ALARM_CLOCK", device type 4

    /// Number of entries.
    int count() const
    {
        return int(productUserInfo.has_value()) + int(vibrationVoice.has_value())
               + int(pedometerUserInfo.has_value()) + int(alarmClock.has_value());
    }
};
