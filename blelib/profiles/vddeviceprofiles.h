#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

/// What the library knows of the vendor's devices by the 16-bit GATT service they
/// advertise and serve: scan services per device type, protocol type and device type
/// per service, the vendor service of a (device type, protocol type) pair, and the
/// Device Information characteristics it reads. Fixed tables, no state.
///
/// Device types: 1 weight scale, 2 fat scale, 3 height meter, 4 pedometer,
/// 8 blood-pressure meter, 9 kitchen scale, 0 not recognised.
/// Protocol types: "A2", "A3", "A3_1", "GENERIC_FAT", "KITCHEN_SCALE",
/// "COMMAND_START", "OEM_FAT_SCALE" (compared exactly, case-sensitive).
class VDDeviceProfiles
{
public:
    VDDeviceProfiles() = delete;

    /// The scan services of each listed type, in list order (a repeated type adds its
    /// services again). Nothing for an empty list; an empty list when no type has services.
    static std::optional<QList<QUuid>> getGattServicesFromDeviceType(const QList<int> &deviceTypes);
    /// The protocol type of a service key (four hex digits, any case); null when unknown.
    static QString getProtocolTypeFromServices(const QString &serviceKey);
    /// The device type of a service key (four hex digits, any case); 0 when unknown.
    static int getDeviceTypeFromServices(const QString &serviceKey);
    /// The vendor service that carries @p protocolType for @p deviceType; 0 when none.
    static quint16 getServiceUuidByDeviceType(int deviceType, const QString &protocolType);
    /// Service key -> protocol type.
    static QMap<QString, QString> serviceProtocolMap();
    /// Service key -> two-digit device type text ("01" ... "09").
    static QMap<QString, QString> serviceDeviceTypeMap();
    /// True for the Device Information characteristics 0x2A24 to 0x2A29.
    static bool checkingDeviceInfoCharacteristic(quint16 characteristic);

    /// The Bluetooth UUID of a 16-bit service or characteristic number.
    static QUuid serviceObject(quint16 number);
};
