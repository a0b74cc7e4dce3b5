/*
 * Holds one reading as plain values that are set and read independently, with the shared record
 * macros supplying the accessors and the dictionary. A new record has its pressures at 0 and
 * isIrregularPulse false, so an unset reading cannot be told from a zero one.
 */
#pragma once

#include "vdrecord.h"

/// One blood-pressure measurement.
class VDSphygmometerData
{
// The spelling pluseRate is both the getter and the dictionary key, so callers and log text depend
// on it.
#define VDSPHYGMOMETERDATA_FIELDS(X)                                                               \
    X(QString, date, setDate)                                                                      \
    X(QString, deviceId, setDeviceId)                                                              \
    X(qint64, userNo, setUserNo)                                                                   \
    X(double, systolic, setSystolic)                                                               \
    X(double, diastolic, setDiastolic)                                                             \
    X(double, pluseRate, setPluseRate)                                                             \
    X(bool, isIrregularPulse, setIsIrregularPulse)                                                 \
    X(QString, deviceSelectedUnit, setDeviceSelectedUnit)                                          \
    X(qint64, battery, setBattery)                                                                 \
    X(QString, broadcastId, setBroadcastId)
    VD_RECORD_FIELDS(VDSPHYGMOMETERDATA_FIELDS)
};
