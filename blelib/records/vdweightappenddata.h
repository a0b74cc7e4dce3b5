/*
 * Keeps one set of body figures in which no field is computed from another: setting utc leaves
 * measuredTime as it was, so whoever fills the record sets both if both are wanted.
 */
#pragma once

#include "vdrecord.h"

/// The body-composition packet that follows a weight, or the result of the
/// body-composition calculation.
class VDWeightAppendData
{
// userId is a single byte, so it holds 0 to 255 and a larger integer wraps, 256 becoming 0. The
// dictionary widens it to int, so 65 is listed as the number 65 and not as a letter.
#define VDWEIGHTAPPENDDATA_FIELDS(X)                                                               \
    X(QString, deviceId, setDeviceId)                                                              \
    X(quint32, utc, setUtc)                                                                        \
    X(quint8, userId, setUserId)                                                                   \
    X(float, basalMetabolism, setBasalMetabolism)                                                  \
    X(float, bodyFatRatio, setBodyFatRatio)                                                        \
    X(float, bodywaterRatio, setBodywaterRatio)                                                    \
    X(float, visceralFatLevel, setVisceralFatLevel)                                                \
    X(float, muscleMassRatio, setMuscleMassRatio)                                                  \
    X(float, boneDensity, setBoneDensity)                                                          \
    X(qint32, battery, setBattery)                                                                 \
    X(double, voltageData, setVoltageData)                                                         \
    X(QString, measuredTime, setMeasuredTime)
    VD_RECORD_FIELDS(VDWEIGHTAPPENDDATA_FIELDS)
};
