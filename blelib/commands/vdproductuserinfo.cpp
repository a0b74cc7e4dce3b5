/*
 * Builds a scale user's profile command with a fixed layout: a missing unit or goal weight is sent
 * as zeros instead of being left out, so later bytes never move.
 */
#include "vdproductuserinfo.h"

#include "blelib/codec/ieee11073.h"
#include "commandbytes.h"

namespace {

// 1 male, 2 female; 3 and 4 the same as athletes. Any other sex counts as male.
quint8 personCode(qint32 sex, quint64 athleteLevel)
{
    // Sex 2 with athlete level 3 gives 4, with level 0 it gives 2.
    if (sex == 2)
        return athleteLevel == 0 ? 2 : 4;
    if (sex == 1)
        return athleteLevel == 0 ? 1 : 3;
    return 1;
}

} // namespace

QByteArray VDProductUserInfo::userInfoCommandData() const
{
    QByteArray command;
    command.reserve(13);
    command.append(char(0x51)).append(char(0xDF)).append(char(m_userNumber));
    command.append(char(personCode(m_sex, m_athleteLevel))).append(char(m_age));
    // At exponent -2 the height is counted in hundredths: 1.75 m is 175.
    CommandBytes::appendLittleEndian(command, Ieee11073::encodeSFloatFixed(m_height, -2), 2);
    command.append(char(m_athleteLevel));
    command.append(char(m_unit == 1 || m_unit == 2 ? m_unit : 0));
    CommandBytes::appendLittleEndian(command, m_goalWeight > 0 ? generateFLOATWithValue(m_goalWeight) : 0, 4);
    return command;
}

quint32 VDProductUserInfo::generateFLOATWithValue(double value)
{
    return Ieee11073::encodeFloat(value);
}
