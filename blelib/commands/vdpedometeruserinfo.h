#pragma once

#include "blelib/records/vdrecord.h"

#include <QByteArray>

/// A pedometer user's figures, goals and display settings, and the commands that
/// store them on the band: 0x04 user message, 0x05 current state, 0x08 week target
/// and 0x05 unit conversion. The predicates say which of them to send.
class VDPedometerUserInfo
{
#define VDPEDOMETERUSERINFO_FIELDS(X)                                                              \
    X(QString, deviceId, setDeviceId)                                                              \
    X(QString, memberId, setMemberId)                                                              \
    X(qint64, userNo, setUserNo)                                                                   \
    X(double, weight, setWeight)                                                                   \
    X(double, height, setHeight)                                                                   \
    X(double, stride, setStride)                                                                   \
    X(qint32, targetType, setTargetType)                                                           \
    X(qint64, targetStep, setTargetStep)                                                           \
    X(double, targetCalories, setTargetCalories)                                                   \
    X(double, targetDistance, setTargetDistance)                                                   \
    X(double, targetExerciseAmount, setTargetExerciseAmount)                                       \
    X(QString, weightUnit, setWeightUnit)                                                          \
    X(qint32, hourSystem, setHourSystem)                                                           \
    X(qint32, lengthUnit, setLengthUnit)                                                           \
    X(qint64, age, setAge)                                                                         \
    X(qint32, userGender, setUserGender)                                                           \
    X(qint64, athleteActivityLevel, setAthleteActivityLevel)                                       \
    X(bool, isAthlete, setIsAthlete)                                                               \
    X(qint64, weekStart, setWeekStart)
    VD_RECORD_FIELDS(VDPEDOMETERUSERINFO_FIELDS)

public:
    /// 04, flags, 64, user, then gender (1-2), activity level (1-5) and week start (1-2)
    /// when valid: 4 to 7 bytes.
    QByteArray userMessageCommandData() const;
    /// 05, flags, unit byte, user, then weight FLOAT (> 0), height SFLOAT (> 0) and age
    /// (>= 0): 4 to 11 bytes.
    QByteArray currentStateCommandData() const;
    /// 08, 03 or 01, user, then the step target as FLOAT when it is 1 or more.
    QByteArray weekTargetCommandData() const;
    /// 05, 00, unit byte.
    QByteArray unitConversionCommandData() const;
    /// The same bytes as unitConversionCommandData().
    QByteArray currentStateBytes() const;

    bool isUserMessageSetting() const;
    bool isCurrentStateSetting() const;
    bool isWeekStartSetting() const;
    bool isUnitConversionSetting() const;

    static quint32 generateFLOATWithValue(double value);
    static quint16 generateSFLOATWithVaule(double value);

private:
    /// 0x08 for the 12-hour clock setting 1, plus 0x04 for length unit 2.
    quint8 unitByte() const;
};
