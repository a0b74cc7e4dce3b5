#include "vdpedometeruserinfo.h"

#include "blelib/codec/ieee11073.h"
#include "commandbytes.h"

QByteArray VDPedometerUserInfo::userMessageCommandData() const
{
    quint8 flags = 0x01;
    QByteArray values;
    if (m_userGender == 1 || m_userGender == 2) {
        flags |= 0x02;
        values.append(char(m_userGender));
    }
    if (m_athleteActivityLevel >= 1 && m_athleteActivityLevel <= 5) {
        flags |= 0x04;
        values.append(char(m_athleteActivityLevel));
    }
    if (m_weekStart == 1 || m_weekStart == 2) {
        flags |= 0x10;
        values.append(char(m_weekStart));
    }
    QByteArray command;
    command.reserve(4 + values.size());
    command.append(char(0x04)).append(char(flags)).append(char(0x64)).append(char(m_userNo));
    return command + values;
}

QByteArray VDPedometerUserInfo::currentStateCommandData() const
{
    quint8 flags = 0x01;
    QByteArray values;
    if (m_weight > 0) {
        flags |= 0x02;
        CommandBytes::appendLittleEndian(values, generateFLOATWithValue(m_weight), 4);
    }
    if (m_height > 0) {
        flags |= 0x08;
        CommandBytes::appendLittleEndian(values, generateSFLOATWithVaule(m_height), 2);
    }
    if (m_age >= 0) {
        flags |= 0x40;
        values.append(char(m_age));
    }
    QByteArray command;
    command.reserve(4 + values.size());
    command.append(char(0x05)).append(char(flags)).append(char(unitByte())).append(char(m_userNo));
    return command + values;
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
    return m_targetStep > 0;
}

bool VDPedometerUserInfo::isUnitConversionSetting() const
{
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
    return quint8((m_hourSystem == 1 ? 0x08 : 0x00) | (m_lengthUnit == 2 ? 0x04 : 0x00));
}
