#include "platform/ble/qtcentral.h"
#include "recordingdelegate.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QTest>

using namespace ble;

// This machine has no Bluetooth adapter: the real backend must start, say so and fail cleanly.
class TestQtCentral : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsAndReportsNoUsableAdapter()
    {
        QtCentral central;
        RecordingDelegate d;
        central.setDelegate(&d);
        QTRY_COMPARE(d.states.size(), 1);
        QVERIFY(d.states.first() == ManagerState::Unsupported || d.states.first() == ManagerState::PoweredOff);
        QCOMPARE(central.state(), d.states.first());
    }

    void scanFailsCleanly()
    {
        QtCentral central;
        RecordingDelegate d;
        central.setDelegate(&d);
        central.scanForPeripherals({uuid16(0x7801)});
        QTest::qWait(200);
        QVERIFY(!central.isScanning());
        QVERIFY(!central.lastScanError().isEmpty());
        QVERIFY(d.discovered.isEmpty());
        central.stopScan(); // stopping a failed scan is harmless
    }

    void connectFailsCleanlyWithOneEvent()
    {
        QtCentral central;
        RecordingDelegate d;
        central.setDelegate(&d);
        QBluetoothDeviceInfo info(QBluetoothAddress(QStringLiteral("AA:BB:CC:DD:EE:FF")), QStringLiteral("1401A0"), 0);
        info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
        const PeripheralPtr p = central.retrievePeripheral(info);
        central.connectPeripheral(p);
        QTRY_VERIFY(d.events.contains(QStringLiteral("fail")));
        QCOMPARE(p->state(), PeripheralState::Disconnected);
        QTest::qWait(100);
        QCOMPARE(d.events.count(QStringLiteral("fail")), 1);
        QVERIFY(!d.events.contains(QStringLiteral("connect")));
        // Operations on a link that never came up are ignored.
        central.discoverServices(p);
        central.cancelPeripheralConnection(p);
        QTest::qWait(50);
        QVERIFY(!d.events.contains(QStringLiteral("disconnect")));
    }
};

QTEST_GUILESS_MAIN(TestQtCentral)
#include "tst_qtcentral.moc"
