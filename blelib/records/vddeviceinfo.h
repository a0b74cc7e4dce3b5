#pragma once

#include "vdrecord.h"

#include <memory>

/// One of the vendor's devices: what its advertisement told, what its Device
/// Information service and pairing added, and what a later sync needs.
///
/// Records are shared, not copied (VDDeviceInfoPtr): the engine completes the very
/// record the client passed to a pairing. An absent text is a null QString; code
/// treats an empty text the same way.
class VDDeviceInfo
{
#define VDDEVICEINFO_FIELDS(X)                                                                     \
    X(QString, deviceId, setDeviceId)                                                              \
    X(QString, deviceSn, setDeviceSn)                                                              \
    X(QString, deviceName, setDeviceName)                                                          \
    X(QString, modelNumber, setModelNumber)                                                        \
    X(QString, broadcastId, setBroadcastId)                                                        \
    X(QString, protocolType, setProtocolType)                                                      \
    X(bool, preparePair, setPreparePair)                                                           \
    X(qint32, deviceType, setDeviceType)                                                           \
    X(quint64, supportDownloadInfoFeature, setSupportDownloadInfoFeature)                          \
    X(qint64, maxUserQuantity, setMaxUserQuantity)                                                 \
    X(QString, softwareVersion, setSoftwareVersion)                                                \
    X(QString, hardwareVersion, setHardwareVersion)                                                \
    X(QString, firmwareVersion, setFirmwareVersion)                                                \
    X(QString, manufactureName, setManufactureName)                                                \
    X(QString, systemId, setSystemId)                                                              \
    X(QString, peripheralIdentifier, setPeripheralIdentifier)                                      \
    X(quint64, deviceUserNumber, setDeviceUserNumber)
    VD_RECORD_FIELDS(VDDEVICEINFO_FIELDS)

public:
    /// The pairing password the device sent, as a little-endian hex text of 8 digits.
    /// A per-device secret: kept out of the property dictionary so no log line carries it.
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }

private:
    QString m_password;
};

using VDDeviceInfoPtr = std::shared_ptr<VDDeviceInfo>;
