/*
 * Holds the settings of a scale's two signals, vibration and sound, and turns them into one
 * command. The two enable flags form the mode byte and also decide which group of settings is
 * sent; the settings of a disabled signal stay in the record but do not reach the command.
 */
#pragma once

#include "blelib/records/vdrecord.h"

#include <QByteArray>

/// A scale's vibration and sound signals and their 0x54 command.
class VDVibrationVoice
{
// Each row gives type, name and setter. The integer settings are wider than the single byte each
// gets in the command, so values should stay within 0 to 255. The device id is not part of the
// command.
#define VDVIBRATIONVOICE_FIELDS(X)                                                                 \
    X(QString, deviceId, setDeviceId)                                                              \
    X(qint32, productUserNumber, setProductUserNumber)                                             \
    X(qint32, vibrationIntensity, setVibrationIntensity)                                           \
    X(qint32, vibrationTimes, setVibrationTimes)                                                   \
    X(float, continuousVibrationTime, setContinuousVibrationTime)                                  \
    X(float, pauseVibrationTime, setPauseVibrationTime)                                            \
    X(qint32, soundSelect, setSoundSelect)                                                         \
    X(qint32, soundTimes, setSoundTimes)                                                           \
    X(qint32, volumeSetting, setVolumeSetting)                                                     \
    X(float, continuousSoundTime, setContinuousSoundTime)                                          \
    X(float, pauseSoundTime, setPauseSoundTime)                                                    \
    X(bool, isEnableVibration, setIsEnableVibration)                                               \
    X(bool, isEnableSound, setIsEnableSound)
    // Expands the rows into the members the builder reads, such as m_soundSelect for soundSelect.
    VD_RECORD_FIELDS(VDVIBRATIONVOICE_FIELDS)

public:
    /// 54, mode (0 none, 1 vibration, 2 sound, 3 both), user, then the vibration bytes
    /// (3-6) and the sound bytes (7-11, or 3-7 without vibration); always 12 bytes.
    QByteArray getCommandDataBytes() const;
};
