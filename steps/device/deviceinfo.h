#pragma once

#include <QString>
#include <QVariantMap>

/// A bound device that is not one of the BLE library's own devices: a cloud account
/// (Xiaomi 3, Misfit 4, pedometer app 5) or another device (2).
class DeviceInfo
{
public:
    DeviceInfo() = default;
    DeviceInfo(int productType, const QString &uuid, const QString &brodcastName)
        : m_productType(productType), m_uuid(uuid), m_brodcastName(brodcastName)
    {
    }

    /// From one entry of the bound-device record (values may be texts or numbers).
    static DeviceInfo fromDictionary(const QVariantMap &entry);
    /// The entry form: every value as text.
    QVariantMap toDictionary() const;

    int productType() const { return m_productType; }
    QString uuid() const { return m_uuid; }
    QString brodcastName() const { return m_brodcastName; }

    bool operator==(const DeviceInfo &other) const = default;

private:
    int m_productType = 0;
    QString m_uuid;
    QString m_brodcastName;
};
