/*
 * Converts a device to and from a map of texts; on the way in, a missing or non-numeric product
 * type becomes 0.
 */
#include "deviceinfo.h"

DeviceInfo DeviceInfo::fromDictionary(const QVariantMap &entry)
{
    return DeviceInfo(entry.value(QStringLiteral("productType")).toInt(), entry.value(QStringLiteral("uuid")).toString(),
                      entry.value(QStringLiteral("brodcastName")).toString());
}

QVariantMap DeviceInfo::toDictionary() const
{
    // The record knows the kinds 3 to 5; anything else is "another device".
    const int productType = m_productType >= 3 && m_productType <= 5 ? m_productType : 2;
    // A kind of 0 or 9 comes out as "2", so a round trip can change it.
    return {{QStringLiteral("productType"), QString::number(productType)},
            {QStringLiteral("uuid"), m_uuid},
            {QStringLiteral("brodcastName"), m_brodcastName}};
}
