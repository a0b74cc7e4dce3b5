#pragma once

#include "vdrecord.h"

/// A sleep record. It is archived as a keyed map (see encode()); `broadcastId` is
/// not archived. `utc` and `sleepLevel` are number objects: invalid when absent.
class VDSleepRecord
{
#define VDSLEEPRECORD_FIELDS(X)                                                                    \
    X(QString, accountId, setAccountId)                                                            \
    X(QString, memberId, setMemberId)                                                              \
    X(QString, deviceId, setDeviceId)                                                              \
    X(QString, measurementDate, setMeasurementDate)                                                \
    X(QVariant, utc, setUtc)                                                                       \
    X(QVariant, sleepLevel, setSleepLevel)                                                         \
    X(QString, remark, setRemark)                                                                  \
    X(QString, broadcastId, setBroadcastId)
    VD_RECORD_FIELDS(VDSLEEPRECORD_FIELDS)

public:
    /// The keyed form: "AccountId", "MemberId", "DeviceId", "MeasurementDate", "Utc",
    /// "SleepLevel", "Remark"; absent fields are left out.
    QVariantMap encode() const;
    /// Reads the keyed form back; a missing or wrong-typed key leaves its field empty.
    static VDSleepRecord decode(const QVariantMap &archive);
};
