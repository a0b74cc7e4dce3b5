/*
 * Drives the connector through scans, connections, timeouts, writes and adapter changes, and
 * compares the delegate events and log lines that result. A rig joins a manual clock, a simulated
 * central, one device and a recorder; nothing arrives until a test advances the clock, so
 * deadlines can be checked on both sides without waiting. The last test uses the Qt backend over a
 * fake Bluetooth stack instead and lets the real event loop run. Events are kept as short texts in
 * one list, which makes their order part of each comparison.
 */
#include "blelib/connector/vdbleconnector.h"
#include "blelib/log/bledebuglogger.h"
#include "blelib/log/blelogcapture.h"
#include "platform/ble/qtcentral.h"
#include "platform/ble/simcentral.h"
#include "support/manualclock.h"
#include "support/fakebluetoothstack.h"
#include "support/testmain.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace ble;

namespace {

/// Records the connector's events in order.
struct Recorder : VDBleConnectorDelegate, VDBleStatusChangeDelegate
{
    QStringList events;
    // Adapter states come through the separate status delegate and are kept apart, so they do not
    // disturb the exact comparisons of the event list.
    QList<int> states;
    // Starts with a visible text so that a null string handed over by a scan result can be told
    // from a callback that never ran.
    QString manufacturer = QStringLiteral("unset");
    void bleConnectorDidScanResults(const PeripheralPtr &, const QString &name, const QList<QUuid> &,
                                    const QString &manufacturerData) override
    {
        events << QStringLiteral("scan ") + name;
        manufacturer = manufacturerData;
    }
    void bleconnectorDidFailtoConnectPeripheralGatt() override { events << QStringLiteral("fail"); }
    void bleConnectorDidConnectedPeripheralGatt() override { events << QStringLiteral("connected"); }
    void bleConnectorDidDisConnectedPeripheralGatt() override { events << QStringLiteral("disconnected"); }
    void bleConnectorDidDiscoveredGattServices(const QList<ServicePtr> &s) override
    {
        events << QStringLiteral("services %1").arg(s.size());
    }
    void bleConnectorDidDiscoveredCharacteristicForService(const ServicePtr &) override
    {
        events << QStringLiteral("characteristics");
    }
    void bleConnectorDidUpdateValueForCharacteristic(const CharacteristicPtr &c) override
    {
        // The full value is recorded here on purpose: the delegate must get the whole packet while
        // the log must not show it.
        events << QStringLiteral("value ") + QString::fromLatin1(c->value().toHex());
    }
    void bleConnectorDidWrittenValueForCharacteristic(const CharacteristicPtr &) override
    {
        events << QStringLiteral("written");
    }
    void bleConnectorDidUpdateNotificationStateForCharacteristic(const CharacteristicPtr &) override
    {
        events << QStringLiteral("notifying");
    }
    void bleConnectorDidBluetoothStatusChange(int state) override { states << state; }
};

/// A device that sends a secret packet when subscribed.
class Device : public SimPeripheral
{
public:
    Device()
    {
        setAdvertisement({QStringLiteral("1DEV01"), {uuid16(0x7801)}, {}});
        // The order matters to the tests: index 0 is the characteristic they write to and index 1
        // the one they subscribe to.
        setGattTable({{uuid16(0x7801), {{uuid16(0x8A81), PropertyWrite, {}}, {uuid16(0x8A82), PropertyNotify, {}}}}});
    }

protected:
    void subscriptionChanged(const QUuid &, bool on) override
    {
        // Unsubscribing sends nothing. The first byte, a0, is the command, which may appear in the
        // log; deadbeef is the part that must not.
        if (on)
            notify(uuid16(0x8A82), QByteArray::fromHex("a0deadbeef"));
    }
};

// Members are built from top to bottom, so the clock is in place before the central, and the
// central before the connector that takes its address.
struct Rig
{
    ScopedManualClock clock;
    BleLogCapture log;
    SimCentral central;
    VDBleConnector connector{&central};
    Recorder recorder;
    Device device;
    PeripheralPtr peripheral;
    Rig()
    {
        connector.setBleConnectorDelegate(&recorder);
        connector.checkBluetoothStatus(&recorder);
        central.addPeripheral(&device);
        // The handle is fetched directly, so the connection tests can start without scanning
        // first.
        peripheral = central.handleFor(&device);
    }
};

} // namespace

// The connector: scanning, the 10 s connect timeout, refused operations and the log
// lines of values that carry a secret.
class TestVDBleConnector : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { BleDebugLogger::setDebugModeWithPermissions(QStringLiteral("qzv")); }

    void scanning()
    {
        Rig rig;
        // A scan without a service list is refused and logged. Stopping when no scan runs is
        // allowed and leaves no line, which is why the log is cleared in between.
        QVERIFY(!rig.connector.scanWithServices(std::nullopt));
        QVERIFY(!rig.connector.isScanning());
        QVERIFY(rig.log.contains(QStringLiteral("Error!can't start scan ,because of no services ")));
        rig.log.clear();
        rig.connector.stopScan();
        QVERIFY(rig.log.lines().isEmpty());
        QVERIFY(rig.connector.scanWithServices(QList<QUuid>{uuid16(0x7801)}));
        rig.clock->advance(100ms);
        QCOMPARE(rig.recorder.events, QStringList{QStringLiteral("scan 1DEV01")});
        QVERIFY(rig.recorder.manufacturer.isNull()); // no manufacturer data: absent, not empty
        // An advertisement without a service list reaches nobody.
        rig.device.setAdvertisement({QStringLiteral("1DEV01"), {}, {}});
        rig.clock->advance(100ms);
        // The scan is still running here; the count stays at 1 because the advertisement now lacks
        // services, not because scanning ended.
        QCOMPARE(rig.recorder.events.size(), 1);
        rig.connector.stopScan();
        QVERIFY(!rig.central.isScanning());
        // The starting state of the adapter is reported once, although scans were started and
        // stopped in the meantime.
        QCOMPARE(rig.recorder.states, QList<int>{5});
    }

    void aConnectionNeverMadeIsCancelledOnceAfterTenSeconds()
    {
        Rig rig;
        rig.device.setConnectBehaviour(SimPeripheral::ConnectBehaviour::Ignore);
        rig.connector.connectPeripheral(rig.peripheral);
        rig.clock->advance(9900ms);
        // The deadline is bracketed: no cancel request at 9.9 s, exactly one at 10.1 s. Another 30
        // s then show that the timer fires once and does not repeat.
        QCOMPARE(rig.central.cancelRequests(), 0);
        rig.clock->advance(200ms);
        QCOMPARE(rig.central.cancelRequests(), 1);
        rig.clock->advance(30s);
        QCOMPARE(rig.central.cancelRequests(), 1);
        // Cancelling an attempt that never succeeded is reported as a disconnection, without a
        // connected or fail event before it.
        QCOMPARE(rig.recorder.events, QStringList{QStringLiteral("disconnected")});
        QVERIFY(rig.log.contains(QStringLiteral("connect time out，try to connect peripheral again")));
    }

    void aSecondConnectRearmsTheTimeout()
    {
        Rig rig;
        rig.device.setConnectBehaviour(SimPeripheral::ConnectBehaviour::Ignore);
        rig.connector.connectPeripheral(rig.peripheral);
        rig.clock->advance(5s);
        // The second call at 5 s moves the deadline from 10 s to 15 s. The check at 14.9 s would
        // already see a cancel request if the first timer were still running, and at 15.1 s there
        // must be one, not two.
        rig.connector.connectPeripheral(rig.peripheral);
        rig.clock->advance(9900ms);
        QCOMPARE(rig.central.cancelRequests(), 0);
        rig.clock->advance(200ms);
        QCOMPARE(rig.central.cancelRequests(), 1);
    }

    void aConnectionMadeJustInTimeCancelsTheTimeout()
    {
        Rig rig;
        // The link comes up at 9.9 s, just before the limit. At 9.95 s the timer must already be
        // disarmed, since left running it would cut a working connection 50 ms later.
        rig.central.setLatency(9900ms);
        rig.connector.connectPeripheral(rig.peripheral);
        rig.clock->advance(9950ms);
        QVERIFY(!rig.connector.isConnectTimerArmed());
        rig.clock->advance(20s);
        QCOMPARE(rig.central.cancelRequests(), 0);
        // Only the first list entry is compared, because service discovery follows a connection by
        // itself and adds further events.
        QVERIFY(rig.recorder.events.startsWith(QStringLiteral("connected")));
    }

    void refusedOperationsOnlyLog()
    {
        Rig rig;
        rig.connector.connectPeripheral(nullptr);
        QVERIFY(rig.log.contains(QStringLiteral("Failed to connect peripheral,because of peripheral is nil")));
        rig.connector.disConnectPeripheral(); // nothing held: nothing happens
        // Service and characteristic are made by hand because nothing is connected that could
        // discover them. The write must be stopped by the missing connection, not by a missing
        // characteristic.
        auto service = std::make_shared<Service>(uuid16(0x7801), rig.peripheral.get());
        auto characteristic = std::make_shared<Characteristic>(uuid16(0x8A81), PropertyWrite, service);
        rig.connector.writeValue(QByteArray(1, '\x22'), characteristic);
        QVERIFY(rig.log.contains(QStringLiteral("Error! disconnect ,peripheral((null)) connect state is(0)")));
        // Results are delivered as the clock moves, so time has to pass before an empty event list
        // proves anything.
        rig.clock->advance(1s);
        QVERIFY(rig.recorder.events.isEmpty());
        QCOMPARE(rig.central.writeCount(), 0);
    }

    void aFullLinkAndSecretsStayOutOfTheLog()
    {
        Rig rig;
        rig.connector.connectPeripheral(rig.peripheral);
        rig.clock->advance(20ms); // connected; services discovered by the connector itself
        QCOMPARE(rig.recorder.events, (QStringList{QStringLiteral("connected"), QStringLiteral("services 1")}));
        // Services are discovered by the connector after connecting, but characteristics only on
        // request, and the list read below is filled only after the clock has moved on.
        rig.connector.discoverCharacteristicsForService(rig.peripheral->services().first());
        rig.clock->advance(10ms);
        const auto chars = rig.peripheral->services().first()->characteristics();
        rig.connector.setNotifyValue(true, chars.at(1));
        rig.clock->advance(20ms);
        rig.connector.writeValue(QByteArray::fromHex("20cafebabe"), chars.at(0));
        rig.clock->advance(10ms);
        rig.connector.disConnectPeripheral();
        // The connector lets go of the peripheral at once, while the disconnected event arrives
        // only when the clock advances. Code that handles this event cannot count on finding the
        // peripheral here.
        QVERIFY(!rig.connector.connectedPeripheral());
        rig.clock->advance(10ms);
        QCOMPARE(rig.recorder.events,
                 (QStringList{QStringLiteral("connected"), QStringLiteral("services 1"), QStringLiteral("characteristics"),
                              QStringLiteral("notifying"), QStringLiteral("value a0deadbeef"), QStringLiteral("written"),
                              QStringLiteral("disconnected")}));
        // For received data the line gives the length and the command byte; for written data it
        // gives the length alone. The loop below then searches every captured line for the bytes
        // behind the command byte.
        QVERIFY(rig.log.contains(QStringLiteral("receive push data(5 bytes),with command(a0)")));
        QVERIFY(rig.log.contains(QStringLiteral("write command data(5 bytes)")));
        for (const QString &line : rig.log.lines()) {
            QVERIFY2(!line.contains(QStringLiteral("deadbeef")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("cafebabe")), qPrintable(line));
        }
    }

    void adapterStates()
    {
        Rig rig;
        // Lets the first state report and its log line arrive, so that clearing the log leaves
        // only what the later changes write.
        rig.clock->advance(10ms);
        rig.log.clear();
        rig.central.setState(ManagerState::Resetting);
        rig.clock->advance(10ms);
        QVERIFY(rig.log.lines().isEmpty()); // resetting has no text
        rig.central.setState(ManagerState::PoweredOff);
        rig.clock->advance(10ms);
        // Resetting reaches the delegate as 1 even though it writes no log line; 4 is powered off
        // and 5 the state at the start.
        QCOMPARE(rig.recorder.states, (QList<int>{5, 1, 4}));
        QCOMPARE(rig.log.lines(), QStringList{QStringLiteral("message = Bluetooth is poweredoff now.")});
    }

    // On the real backend the stack's errors reach the connector's failure paths and their
    // log lines, and the subscription is passed on whatever its outcome.
    void stackErrorsReachTheFailurePaths()
    {
        auto *stack = new FakeBluetoothStack;
        stack->setGattTable({{uuid16(0x7801),
                              {{{uuid16(0x8A81), quint8(PropertyWrite | PropertyRead), false}, {}},
                               {{uuid16(0x8A82), PropertyNotify, true}, {}}}}});
        // The central takes ownership of the stack. The plain pointer remains usable for steering
        // the fake, but only as long as the central lives.
        QtCentral central{std::unique_ptr<BluetoothStack>(stack)};
        VDBleConnector connector(&central);
        Recorder recorder;
        connector.setBleConnectorDelegate(&recorder);
        BleLogCapture log;
        StackDevice band;
        band.address = QStringLiteral("AA:BB:CC:DD:EE:02");
        connector.connectPeripheral(central.retrievePeripheral(band));
        // No manual clock is installed in this test, so the QTRY macros spin the event loop until
        // the event arrives or their time runs out.
        QTRY_VERIFY(recorder.events.contains(QStringLiteral("services 1")));
        connector.discoverCharacteristicsForService(connector.connectedPeripheral()->services().first());
        QTRY_VERIFY(recorder.events.contains(QStringLiteral("characteristics")));
        // Clears the set-up events so that the comparison at the end covers only what the three
        // failures cause.
        recorder.events.clear();

        // The fake stops answering requests by itself, which leaves the three outcomes to the
        // failure signals emitted below.
        stack->setAnswering(false);
        const QList<CharacteristicPtr> chars = connector.connectedPeripheral()->services().first()->characteristics();
        connector.readValueForCharacteristic(chars.at(0));
        connector.writeValue(QByteArray::fromHex("22"), chars.at(0));
        connector.setNotifyValue(true, chars.at(1));
        FakeStackService *vendor = stack->link()->madeService(uuid16(0x7801));
        Q_EMIT vendor->failed(StackService::Failure::Read, QStringLiteral("read refused"));
        Q_EMIT vendor->failed(StackService::Failure::Write, QStringLiteral("write refused"));
        Q_EMIT vendor->failed(StackService::Failure::ConfigurationWrite, QStringLiteral("descriptor refused"));
        // Failed reads and writes leave only log lines, with no value or written event. The
        // refused descriptor write still gives notifying, so that event does not prove that the
        // subscription took effect.
        QTRY_COMPARE(recorder.events, QStringList{QStringLiteral("notifying")});
        QVERIFY(log.contains(QStringLiteral("Failed to get value from characteristic")));
        QVERIFY(log.contains(QStringLiteral("Error! failed to writed value to characteristic(")));
        // The recorder is declared after the connector and is therefore destroyed first; without
        // this line the connector would be left with a dangling delegate while it is torn down.
        connector.setBleConnectorDelegate(nullptr);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestVDBleConnector)
#include "tst_vdbleconnector.moc"
