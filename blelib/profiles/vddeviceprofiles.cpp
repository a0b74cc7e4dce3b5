/*
 * Answers questions about device types, protocols and 16-bit services from constant tables. Text
 * keys go through one case-insensitive lookup, while the reverse search matches a device type and
 * protocol pair exactly. The tables are maintained separately, so a new service has to be entered
 * in each one that should know it.
 */
#include "vddeviceprofiles.h"

namespace {

struct ServiceRow {
    const char *key;
    const char *value;
};

constexpr ServiceRow kProtocolRows[] = {
    {"7809", "A2"}, {"7802", "A2"}, {"7801", "A2"}, {"7803", "A2"},
    {"7889", "A3"}, {"7892", "A3"}, {"7882", "A3"},
    {"78A2", "GENERIC_FAT"},
    {"780A", "KITCHEN_SCALE"},
    {"78E9", "COMMAND_START"},
    {"7899", "A3_1"}, {"78D2", "A3_1"},
};

// Not the same key set as the protocol table: "A400" has a device type but no protocol.
constexpr ServiceRow kDeviceTypeRows[] = {
    {"7802", "01"},
    {"7892", "02"}, {"7882", "02"}, {"78A2", "02"}, {"78D2", "02"},
    {"7803", "03"},
    {"7801", "04"}, {"A400", "04"},
    {"7809", "08"}, {"7889", "08"}, {"78E9", "08"}, {"7899", "08"},
    {"780A", "09"},
};

struct PairRow {
    const char *protocol;
    int deviceType;
    quint16 service;
};

// Not a plain inverse of the tables above: "7882" maps to "A3" and type 2, but that pair leads to
// 0x7892. Each pair occurs once, so row order does not matter.
constexpr PairRow kServiceByPair[] = {
    {"A2", 1, 0x7802}, {"A2", 3, 0x7803}, {"A2", 4, 0x7801}, {"A2", 8, 0x7809},
    {"A3", 2, 0x7892}, {"A3", 8, 0x7889},
    {"GENERIC_FAT", 2, 0x78A2},
    {"KITCHEN_SCALE", 9, 0x780A},
    {"OEM_FAT_SCALE", 2, 0x7882},
    {"COMMAND_START", 8, 0x78E9},
    {"A3_1", 2, 0x78D2}, {"A3_1", 8, 0x7899},
};

// An unlisted type gives an empty list, so it adds nothing to a scan.
QList<quint16> scanServicesOf(int deviceType)
{
    switch (deviceType) {
    case 1: return {0x7802};
    case 2: return {0x7892, 0x7882, 0x78D2, 0x78A2};
    case 3: return {0x7803};
    case 4: return {0x7801};
    case 8: return {0x7809, 0x7889, 0x78E9, 0x7899};
    case 9: return {0x780A};
    default: return {};
    }
}

template <size_t N>
QMap<QString, QString> mapOf(const ServiceRow (&rows)[N])
{
    QMap<QString, QString> map;
    for (const ServiceRow &row : rows)
        map.insert(QLatin1String(row.key), QLatin1String(row.value));
    return map;
}

template <size_t N>
QString lookUp(const ServiceRow (&rows)[N], const QString &serviceKey)
{
    if (serviceKey.isEmpty())
        return {};
    // The rows are upper case, so "78a2" has to become "78A2" to match.
    const QString key = serviceKey.toUpper();
    for (const ServiceRow &row : rows) {
        if (key == QLatin1String(row.key))
            return QLatin1String(row.value);
    }
    return {};
}

} // namespace

std::optional<QList<QUuid>> VDDeviceProfiles::getGattServicesFromDeviceType(const QList<int> &deviceTypes)
{
    if (deviceTypes.isEmpty())
        return std::nullopt;
    QList<QUuid> services;
    for (int type : deviceTypes) {
        for (quint16 number : scanServicesOf(type))
            services.append(serviceObject(number));
    }
    return services;
}

QString VDDeviceProfiles::getProtocolTypeFromServices(const QString &serviceKey)
{
    return lookUp(kProtocolRows, serviceKey);
}

int VDDeviceProfiles::getDeviceTypeFromServices(const QString &serviceKey)
{
    // Reads the text as decimal, so "08" gives 8; the null string of an unknown key converts to 0.
    return lookUp(kDeviceTypeRows, serviceKey).toInt();
}

quint16 VDDeviceProfiles::getServiceUuidByDeviceType(int deviceType, const QString &protocolType)
{
    // Type 0 means not recognised, so it is turned away before the search.
    if (deviceType == 0 || protocolType.isEmpty())
        return 0;
    for (const PairRow &row : kServiceByPair) {
        if (row.deviceType == deviceType && protocolType == QLatin1String(row.protocol))
            return row.service;
    }
    return 0;
}

QMap<QString, QString> VDDeviceProfiles::serviceProtocolMap()
{
    return mapOf(kProtocolRows);
}

QMap<QString, QString> VDDeviceProfiles::serviceDeviceTypeMap()
{
    return mapOf(kDeviceTypeRows);
}

bool VDDeviceProfiles::checkingDeviceInfoCharacteristic(quint16 characteristic)
{
    return characteristic >= 0x2A24 && characteristic <= 0x2A29;
}

QUuid VDDeviceProfiles::serviceObject(quint16 number)
{
    // The Bluetooth base UUID 0000xxxx-0000-1000-8000-00805F9B34FB.
    return QUuid(number, 0x0000, 0x1000, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB);
}
