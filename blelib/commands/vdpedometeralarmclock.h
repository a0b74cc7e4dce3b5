#pragma once

#include "blelib/records/vdrecord.h"

#include <QByteArray>

/// Four alarm slots of a pedometer and their 0x42 command. The slot values are sent
/// as they are; their meaning is the device's.
class VDPedometerAlarmClock
{
#define VDPEDOMETERALARMCLOCK_FIELDS(X)                                                            \
    X(QString, deviceId, setDeviceId)                                                              \
    X(QString, memberId, setMemberId)                                                              \
    X(qint8, command, setCommand)                                                                  \
    X(qint8, flag, setFlag)                                                                        \
    X(qint8, switch1, setSwitch1)                                                                  \
    X(qint8, day1, setDay1)                                                                        \
    X(qint8, hour1, setHour1)                                                                      \
    X(qint8, minute1, setMinute1)                                                                  \
    X(qint8, switch2, setSwitch2)                                                                  \
    X(qint8, day2, setDay2)                                                                        \
    X(qint8, hour2, setHour2)                                                                      \
    X(qint8, minute2, setMinute2)                                                                  \
    X(qint8, switch3, setSwitch3)                                                                  \
    X(qint8, day3, setDay3)                                                                        \
    X(qint8, hour3, setHour3)                                                                      \
    X(qint8, minute3, setMinute3)                                                                  \
    X(qint8, switch4, setSwitch4)                                                                  \
    X(qint8, day4, setDay4)                                                                        \
    X(qint8, hour4, setHour4)                                                                      \
    X(qint8, minute4, setMinute4)
    VD_RECORD_FIELDS(VDPEDOMETERALARMCLOCK_FIELDS)

public:
    /// A new record has command 0x42 and flag 7, every slot 0.
    VDPedometerAlarmClock();

    /// The 18 bytes command, flag, then switch, day, hour, minute of slots 1 to 4.
    QByteArray getData() const;
    /// The same 18 values as signed numbers, "command,flag," then one "---" line per slot.
    QString description() const;
};
