#pragma once

#include "bluetoothstack.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QtEndian>

/// Between the Qt Bluetooth classes' record of a device and the stack's own: what the
/// Qt stack reports of a device it saw, and the device it links to again. Inline, for the
/// Bluetooth plugin, the one part of the app that links QtBluetooth.
namespace ble {

inline StackDevice stackDeviceOf(const QBluetoothDeviceInfo &info)
{
    StackDevice device;
    if (!info.address().isNull())
        device.address = info.address().toString();
    device.identifier = info.deviceUuid();
    device.name = info.name();
    device.rssi = info.rssi();
    const QList<QBluetoothUuid> services = info.serviceUuids();
    device.serviceUuids = QList<QUuid>(services.cbegin(), services.cend());
    const QList<quint16> companies = info.manufacturerIds();
    if (!companies.isEmpty()) {
        device.manufacturerData = QByteArray(2, '\0');
        qToLittleEndian<quint16>(companies.first(), device.manufacturerData.data());
        device.manufacturerData += info.manufacturerData(companies.first());
    }
    return device;
}

/// What a link to @p device is made from: its address (or the platform's identifier) and name.
inline QBluetoothDeviceInfo deviceInfoOf(const StackDevice &device)
{
    QBluetoothDeviceInfo info = device.identifier.isNull()
                                    ? QBluetoothDeviceInfo(QBluetoothAddress(device.address), device.name, 0)
                                    : QBluetoothDeviceInfo(QBluetoothUuid(device.identifier), device.name, 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    return info;
}

} // namespace ble
