/*
 * Holds one height reading as plain values, with the fields declared through a macro list. The
 * height parser fills the date, user, height, unit and battery; the identifiers are left for other
 * code.
 */
#pragma once

#include "vdrecord.h"

/// One height measurement, in the unit of `unit` ("metre" or "inch").
class VDHeightData
{
// Each row gives type, getter and setter. The unit must travel with the height, which is stored
// unconverted.
#define VDHEIGHTDATA_FIELDS(X)                                                                     \
    X(QString, date, setDate)                                                                      \
    X(QString, deviceId, setDeviceId)                                                              \
    X(QString, memberId, setMemberId)                                                              \
    X(QString, deviceSn, setDeviceSn)                                                              \
    X(qint64, userNo, setUserNo)                                                                   \
    X(double, height, setHeight)                                                                   \
    X(QString, unit, setUnit)                                                                      \
    X(qint64, battery, setBattery)                                                                 \
    X(QString, broadcastId, setBroadcastId)
    VD_RECORD_FIELDS(VDHEIGHTDATA_FIELDS)
};
