/*
 * Stores a weight, its forms in other units and the scale's readings as independent values.
 * setWeight() does not touch lbWeightValue, stWeightValue or stSectionValue, so code that changes
 * the weight has to update them too. description() goes through the property dictionary, so a new
 * row in the field list appears in the text without further edits.
 */
#pragma once

#include "vdrecord.h"

/// One weight measurement of a weight or fat scale; the weight is in kilograms
/// whatever unit the scale shows (`deviceSelectedUnit`).
class VDWeightData
{
// hasAppendMeasurement is an integer and not a bool, so the dictionary lists it as a number, 1 for
// example.
#define VDWEIGHTDATA_FIELDS(X)                                                                     \
    X(QString, date, setDate)                                                                      \
    X(QString, deviceId, setDeviceId)                                                              \
    X(qint64, userNo, setUserNo)                                                                   \
    X(double, weight, setWeight)                                                                   \
    X(double, pbf, setPbf)                                                                         \
    X(double, resistance_1, setResistance_1)                                                       \
    X(double, resistance_2, setResistance_2)                                                       \
    X(qint32, hasAppendMeasurement, setHasAppendMeasurement)                                       \
    X(QString, deviceSelectedUnit, setDeviceSelectedUnit)                                          \
    X(double, voltageValue, setVoltageValue)                                                       \
    X(qint32, batteryValue, setBatteryValue)                                                       \
    X(double, lbWeightValue, setLbWeightValue)                                                     \
    X(double, stWeightValue, setStWeightValue)                                                     \
    X(quint64, stSectionValue, setStSectionValue)                                                  \
    X(QString, broadcastId, setBroadcastId)
    // The expansion ends in a private section, which is why a public label comes before
    // description().
    VD_RECORD_FIELDS(VDWEIGHTDATA_FIELDS)

public:
    /// The property dictionary as text, as the log lines print it.
    QString description() const;
};
