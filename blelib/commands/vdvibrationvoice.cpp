/*
 * Fills a zeroed 12-byte command by position, so whatever a disabled signal leaves unwritten stays
 * 0.
 */
#include "vdvibrationvoice.h"

#include "blelib/codec/numericclamp.h"

QByteArray VDVibrationVoice::getCommandDataBytes() const
{
    QByteArray command(12, '\0');
    command[0] = char(0x54);
    command[1] = char((m_isEnableVibration ? 1 : 0) | (m_isEnableSound ? 2 : 0));
    command[2] = char(m_productUserNumber);
    int at = 3;
    // Writes the low byte only and moves on: 300 is sent as 44.
    const auto put = [&command, &at](qint64 value) { command[at++] = char(value); };
    if (m_isEnableVibration) {
        put(m_vibrationIntensity);
        put(m_vibrationTimes);
        put(NumericClamp::toInt64(m_continuousVibrationTime));
        put(NumericClamp::toInt64(m_pauseVibrationTime));
    }
    if (m_isEnableSound) {
        // Sound alone fills bytes 3 to 7 and leaves 8 to 11 at 0.
        at = m_isEnableVibration ? 7 : 3;
        put(m_soundSelect);
        put(m_soundTimes);
        put(m_volumeSetting);
        put(NumericClamp::toInt64(m_continuousSoundTime));
        put(NumericClamp::toInt64(m_pauseSoundTime));
    }
    return command;
}
