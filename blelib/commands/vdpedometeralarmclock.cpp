/*
 * Packs four alarm slots into one fixed 18-byte command. The log text is read back from those
 * packed bytes, so it shows exactly what getData() would send.
 */
#include "vdpedometeralarmclock.h"

VDPedometerAlarmClock::VDPedometerAlarmClock()
{
    m_command = 0x42;
    m_flag = 7;
}

QByteArray VDPedometerAlarmClock::getData() const
{
    // The array order is the wire order, and one-byte elements leave no padding, so sizeof gives 2
    // + 4 * 4 = 18.
    const qint8 values[] = {m_command, m_flag,
                            m_switch1, m_day1, m_hour1, m_minute1,
                            m_switch2, m_day2, m_hour2, m_minute2,
                            m_switch3, m_day3, m_hour3, m_minute3,
                            m_switch4, m_day4, m_hour4, m_minute4};
    return QByteArray(reinterpret_cast<const char *>(values), sizeof values);
}

QString VDPedometerAlarmClock::description() const
{
    const QByteArray data = getData();
    QString text = QStringLiteral("%1,%2,").arg(qint8(data[0])).arg(qint8(data[1]));
    for (int slot = 0; slot < 4; ++slot) {
        // Two header bytes come first, then four per slot: the third slot (2) starts at 2 + 2 * 4
        // = 10.
        const int at = 2 + slot * 4;
        text += QStringLiteral("\n---%1,%2,%3,%4")
                    .arg(qint8(data[at]))
                    .arg(qint8(data[at + 1]))
                    .arg(qint8(data[at + 2]))
                    .arg(qint8(data[at + 3]));
        if (slot < 3)
            text += QLatin1Char(',');
    }
    return text;
}
