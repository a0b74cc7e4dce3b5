#include "platform/ble/central.h"
#include "platform/ble/qtbluetoothdevice.h"
#include "support/testmain.h"

#include <QTest>

using namespace ble;

namespace {

// What the central reads of a device the Qt Bluetooth classes saw, and the device a link is
// then made to: the plugin's side of the stack interface, without an adapter.
class TestQtBluetoothDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deviceKnownByItsAddress()
    {
        QBluetoothDeviceInfo info(QBluetoothAddress(QStringLiteral("aa:bb:cc:dd:ee:0f")), QStringLiteral("1401A0"), 0);
        info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
        info.setRssi(-61);
        info.setServiceUuids({QBluetoothUuid(quint16(0x1800)), QBluetoothUuid(quint16(0x7801))});
        info.setManufacturerData(0x5678, QByteArray::fromHex("ef01"));

        const StackDevice device = stackDeviceOf(info);
        // Written as the stack writes addresses: the central's identifier of a band comes from it.
        QCOMPARE(device.address, QStringLiteral("AA:BB:CC:DD:EE:0F"));
        QVERIFY(device.identifier.isNull());
        QCOMPARE(device.name, QStringLiteral("1401A0"));
        QCOMPARE(device.rssi, -61);
        QCOMPARE(device.serviceUuids, (QList<QUuid>{uuid16(0x1800), uuid16(0x7801)}));
        QCOMPARE(device.manufacturerData, QByteArray::fromHex("7856ef01")); // the company id little-endian

        const QBluetoothDeviceInfo linked = deviceInfoOf(device);
        QCOMPARE(linked.address(), info.address());
        QCOMPARE(linked.name(), info.name());
        QCOMPARE(linked.coreConfigurations(), QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    }

    void deviceKnownByThePlatformsIdentifier()
    {
        const QUuid identifier = QUuid::createUuid();
        const QBluetoothDeviceInfo info(QBluetoothUuid(identifier), QStringLiteral("0401A0"), 0);

        const StackDevice device = stackDeviceOf(info);
        QVERIFY(device.address.isEmpty());
        QCOMPARE(device.identifier, identifier);
        QVERIFY(device.serviceUuids.isEmpty());
        QVERIFY(device.manufacturerData.isEmpty());

        const QBluetoothDeviceInfo linked = deviceInfoOf(device);
        QCOMPARE(QUuid(linked.deviceUuid()), identifier);
        QCOMPARE(linked.name(), info.name());
    }
};

} // namespace

KORVANE_TEST_APPLESS_MAIN(TestQtBluetoothDevice)
#include "tst_qtbluetoothdevice.moc"
