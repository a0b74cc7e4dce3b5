#pragma once

#include "blelib/records/vdrecord.h"

#include <QByteArray>

/// A scale user's profile and its 0x51 command (sex: 1 male, 2 female; height in metres).
class VDProductUserInfo
{
#define VDPRODUCTUSERINFO_FIELDS(X)                                                                \
    X(QString, deviceId, setDeviceId)                                                              \
    X(QString, memberId, setMemberId)                                                              \
    X(quint64, userNumber, setUserNumber)                                                          \
    X(qint32, unit, setUnit)                                                                       \
    X(qint32, sex, setSex)                                                                         \
    X(quint64, age, setAge)                                                                        \
    X(quint64, athleteLevel, setAthleteLevel)                                                      \
    X(float, height, setHeight)                                                                    \
    X(float, goalWeight, setGoalWeight)                                                            \
    X(float, waistline, setWaistline)
    VD_RECORD_FIELDS(VDPRODUCTUSERINFO_FIELDS)

public:
    /// 51 DF, user, person code, age, height (SFLOAT, exponent -2), athlete level,
    /// unit (1 or 2, else 0), goal weight (FLOAT when above 0): 13 bytes.
    QByteArray userInfoCommandData() const;

    static quint32 generateFLOATWithValue(double value);
};
