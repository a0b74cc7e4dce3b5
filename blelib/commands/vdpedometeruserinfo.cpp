/*
 * Packs a user's settings into short commands of varying length. A value outside its range is left
 * out and its bit in the flags byte stays clear, so one condition must decide both the bit and the
 * bytes, and the order of appending must stay fixed. The predicates do not guard the builders: a
 * builder returns a command even when its predicate is false.
 */
#include "vdpedometeruserinfo.h"

#include "blelib/codec/ieee11073.h"
#include "commandbytes.h"

QByteArray VDPedometerUserInfo::userMessageCommandData() const
{
    const bool gender = m_userGender == 1 || m_userGender == 2;
    const bool level = m_athleteActivityLevel >= 1 && m_athleteActivityLevel <= 5;
    const bool weekStart = m_weekStart == 1 || m_weekStart == 2;
    // Gender 2, level 0 and week start 1 give 0x01 | 0x02 | 0x10 = 0x13 and the six bytes 04 13 64
    // user 02 01.
    const quint8 flags = 0x01 | (gender ? 0x02 : 0) | (level ? 0x04 : 0) | (weekStart ? 0x10 : 0);
    QByteArray command;
    command.reserve(7);
    command.append(char(0x04)).append(char(flags)).append(char(0x64)).append(char(m_userNo));
    if (gender)
        command.append(char(m_userGender));
    if (level)
        command.append(char(m_athleteActivityLevel));
    if (weekStart)
        command.append(char(m_weekStart));
    return command;
}

QByteArray VDPedometerUserInfo::currentStateCommandData() const
{
    const bool weight = m_weight > 0;
    const bool height = m_height > 0;
    const bool age = m_age >= 0;
    // Weight and age without a height give 0x01 | 0x02 | 0x40 = 0x43 and 4 + 4 + 1 = 9 bytes.
    const quint8 flags = 0x01 | (weight ? 0x02 : 0) | (height ? 0x08 : 0) | (age ? 0x40 : 0);
    QByteArray command;
    command.reserve(11);
    command.append(char(0x05)).append(char(flags)).append(char(unitByte())).append(char(m_userNo));
    if (weight)
        CommandBytes::appendLittleEndian(command, generateFLOATWithValue(m_weight), 4);
    if (height)
        CommandBytes::appendLittleEndian(command, generateSFLOATWithVaule(m_height), 2);
    if (age)
        command.append(char(m_age));
    return command;
}

QByteArray VDPedometerUserInfo::weekTargetCommandData() const
{
    const bool withTarget = m_targetStep >= 1;
    QByteArray command;
    command.reserve(7);
    command.append(char(0x08)).append(char(withTarget ? 0x03 : 0x01)).append(char(m_userNo));
    if (withTarget)
        CommandBytes::appendLittleEndian(command, generateFLOATWithValue(double(m_targetStep)), 4);
    return command;
}

QByteArray VDPedometerUserInfo::unitConversionCommandData() const
{
    QByteArray command;
    command.reserve(3);
    // With flags 0x00 no user number follows, unlike the current-state command, which shares the
    // code 0x05 but sets bit 0x01.
    return command.append(char(0x05)).append(char(0x00)).append(char(unitByte()));
}

QByteArray VDPedometerUserInfo::currentStateBytes() const
{
    return unitConversionCommandData();
}

bool VDPedometerUserInfo::isUserMessageSetting() const
{
    return m_weekStart == 1 || m_weekStart == 2;
}

bool VDPedometerUserInfo::isCurrentStateSetting() const
{
    return m_weight > 0 && m_height > 0 && m_age > 0;
}

bool VDPedometerUserInfo::isWeekStartSetting() const
{
    // Tests the step target, under the same condition that makes weekTargetCommandData() append
    // it.
    return m_targetStep > 0;
}

bool VDPedometerUserInfo::isUnitConversionSetting() const
{
    // One valid setting is enough; the other then leaves its bit in the unit byte at 0.
    return m_hourSystem == 1 || m_hourSystem == 2 || m_lengthUnit == 1 || m_lengthUnit == 2;
}

quint32 VDPedometerUserInfo::generateFLOATWithValue(double value)
{
    return Ieee11073::encodeFloat(value);
}

quint16 VDPedometerUserInfo::generateSFLOATWithVaule(double value)
{
    return Ieee11073::encodeSFloat(value);
}

quint8 VDPedometerUserInfo::unitByte() const
{
    // Hour system 1 with length unit 2 gives 0x0C; other values add no bit.
    return quint8((m_hourSystem == 1 ? 0x08 : 0x00) | (m_lengthUnit == 2 ? 0x04 : 0x00));
}
