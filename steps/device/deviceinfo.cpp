#include "deviceinfo.h"

DeviceInfo DeviceInfo::fromDictionary(const QVariantMap &entry)
{
    return DeviceInfo(entry.value(QStringLiteral("productType")).toInt(), entry.value(QStringLiteral("uuid")).toString(),
                      entry.value(QStringLiteral("brodcastName")).toString());
}

QVariantMap DeviceInfo::toDictionary() const
{
    return {{QStringLiteral("productType"), QString::number(m_productType)},
            {QStringLiteral("uuid"), m_uuid},
            {QStringLiteral("brodcastName"), m_brodcastName}};
}
