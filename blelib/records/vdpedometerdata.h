/*
 * Generates private members, accessors and a property dictionary from a single field list, so the
 * three stay in step. Numbers start at 0 and texts at null, so a figure that was never filled in
 * looks the same as a measured zero, while a missing date still shows as "null" in the dictionary.
 */
#pragma once

#include "vdrecord.h"

/// One pedometer measurement. The parser fills the figures; the manager adds the
/// device's identity. `date` is set only when the packet carries a time.
class VDPedometerData
{
// The getter name doubles as the dictionary key, so renaming a row also changes the text in the
// log lines.
#define VDPEDOMETERDATA_FIELDS(X)                                                                  \
    X(QString, date, setDate)                                                                      \
    X(QString, deviceId, setDeviceId)                                                              \
    X(qint64, userNo, setUserNo)                                                                   \
    X(qint64, walkSteps, setWalkSteps)                                                             \
    X(qint64, runSteps, setRunSteps)                                                               \
    X(double, examount, setExamount)                                                               \
    X(double, calories, setCalories)                                                               \
    X(qint64, exerciseTime, setExerciseTime)                                                       \
    X(qint64, distance, setDistance)                                                               \
    X(qint64, battery, setBattery)                                                                 \
    X(qint64, sleepStatus, setSleepStatus)                                                         \
    X(qint64, intensityLevel, setIntensityLevel)                                                   \
    X(qint64, voltage, setVoltage)                                                                 \
    X(QString, broadcastId, setBroadcastId)
    // Leaves the class in a private section; a member added below needs its own access label.
    VD_RECORD_FIELDS(VDPEDOMETERDATA_FIELDS)
};
