#pragma once

#include "vdrecord.h"

/// One kitchen-scale measurement. For "LB OZ" and "FL OZ" `sectionWeight` holds the
/// whole pounds and `weight` the ounces; for "g" and "ml" `weight` is the whole value.
class VDKitchenScaleData
{
#define VDKITCHENSCALEDATA_FIELDS(X)                                                               \
    X(double, weight, setWeight)                                                                   \
    X(qint64, sectionWeight, setSectionWeight)                                                     \
    X(qint64, time, setTime)                                                                       \
    X(QString, unit, setUnit)                                                                      \
    X(qint64, battery, setBattery)                                                                 \
    X(QString, deviceName, setDeviceName)                                                          \
    X(QString, deviceId, setDeviceId)
    VD_RECORD_FIELDS(VDKITCHENSCALEDATA_FIELDS)
};
