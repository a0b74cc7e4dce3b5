/*
 * Drives the device manager through searching, pairing, syncing and connect mode with no real
 * Bluetooth hardware. A Rig holds the simulated central, the manager, a manual clock and a
 * recording Client, while a ScriptedPeer plays the device and answers subscriptions and writes
 * with fixed packets. Nothing moves until Rig::run advances the clock, so a test sets its scripts,
 * starts an operation, runs for a while and then compares the recorded events and writes. Because
 * both are kept in order of arrival, the tests check the sequence of a conversation as well as its
 * content.
 */
#include "blelib/codec/vdformatconverter.h"
#include "blelib/connector/vdbleconnector.h"
#include "blelib/engine/vdprotocolhandlecenter.h"
#include "blelib/log/blelogcapture.h"
#include "blelib/manager/vdbledevicemanager.h"
#include "blelib/profiles/vddeviceprofiles.h"
#include "platform/ble/simcentral.h"
#include "support/manualclock.h"
#include "platform/timer.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace ble;

namespace {

/// A device whose conversation each test scripts.
class ScriptedPeer : public SimPeripheral
{
public:
    // The vendor service is both advertised and present in the GATT table, next to the standard
    // Device Information service (0x180A). That one offers a serial number (0x2A25) and a firmware
    // revision (0x2A26), which tests later find again in the device record.
    ScriptedPeer(const QString &name, quint16 service, const QList<CharacteristicEntry> &vendorCharacteristics,
                 const QByteArray &manufacturer = QByteArray())
    {
        setAdvertisement({name, {uuid16(service)}, manufacturer});
        setGattTable({{uuid16(0x180A),
                       {{uuid16(0x2A25), PropertyRead, QByteArrayLiteral("00112233445566")},
                        {uuid16(0x2A26), PropertyRead, QByteArrayLiteral("V 02")}}},
                      {uuid16(service), vendorCharacteristics}});
    }
    // Both scripts are optional and may be empty. Set them before the clock runs, or the manager
    // may already have subscribed or written by then.
    std::function<void()> onSubscribed;
    std::function<void(const QByteArray &)> onWrite;
    QList<QByteArray> writes;
    using SimPeripheral::dropConnection;
    using SimPeripheral::notify;

protected:
    void subscriptionChanged(const QUuid &, bool on) override
    {
        // Only switching on runs the script; an unsubscribe at the end of a conversation must not
        // send the packets again.
        if (on && onSubscribed)
            onSubscribed();
    }
    void writeReceived(const QUuid &, const QByteArray &data) override
    {
        // Recorded before the script runs, so a write that the script's own answer sets off comes
        // later in the list.
        writes << data;
        if (onWrite)
            onWrite(data);
    }
};

// Acts as the pairing, data and connect delegate at once and turns each callback into a short text
// in one common list. Tests can so compare the order of callbacks across the three roles, and a
// callback that comes twice or unasked shows up as an extra entry.
struct Client : VDBlePairingDelegate, VDBleDataReceiveDelegate, VDDeviceConnectDelegate
{
    QStringList events;
    QList<VDDeviceInfoPtr> paired;
    QMap<quint64, QString> users;
    QList<VDWeightData> weights;
    QList<VDKitchenScaleData> kitchen;
    QList<VDProductUserInfo> userInfos;
    std::function<void()> onUsers;
    void bleManagerDidPairedResults(const VDDeviceInfoPtr &device, int status) override
    {
        paired << device;
        events << QStringLiteral("paired %1").arg(status);
    }
    void bleManagerDidDiscoverUserList(const QMap<quint64, QString> &list) override
    {
        // The list is stored before onUsers runs, so the hook can read it and may call back into
        // the manager, as the pairing test does to bind a user.
        users = list;
        events << QStringLiteral("users");
        if (onUsers)
            onUsers();
    }
    void bleManagerDidReceiveWeightDataWithOperatingMode2(const VDWeightData &) override
    {
        events << QStringLiteral("weight while pairing");
    }
    void bleManagerDidReceiveWeightMeasuredData(const VDWeightData &data) override
    {
        weights << data;
        events << QStringLiteral("weight");
    }
    void bleManagerDidReceiveWeightAppendMeasuredData(const VDWeightAppendData &) override
    {
        events << QStringLiteral("append");
    }
    void bleManagerDidReceiveSphygmometerMeasuredData(const VDSphygmometerData &d) override
    {
        events << QStringLiteral("pressure %1").arg(d.systolic());
    }
    void bleManagerDidReceiveProductUserInfo(const VDProductUserInfo &info) override
    {
        userInfos << info;
        events << QStringLiteral("user info");
    }
    void bleManagerDidReceiveKitchenScaleMeasuredData(const VDKitchenScaleData &d) override
    {
        kitchen << d;
        events << QStringLiteral("kitchen");
    }
    void bleManagerDidConnectStateChange(int state, const QString &name) override
    {
        // The report with a name comes through the data-receive service, the one without a name
        // from connect mode. The different texts keep them apart when both arrive for the same
        // change.
        events << QStringLiteral("state %1 %2").arg(state).arg(name);
    }
    void bleManagerDidConnectStateChange(int state) override { events << QStringLiteral("connect state %1").arg(state); }
    void bleManagerDidWaitingForStartMeasuring(const QString &id) override { events << QStringLiteral("waiting ") + id; }
    void bleManagerDidReceiveBloodPressureMeasuredData(const VDSphygmometerData &d) override
    {
        // Worded differently from the data-receive callback, since a meter in connect mode reports
        // the same reading through both.
        events << QStringLiteral("connect pressure %1").arg(d.systolic());
    }
};

// The members' order matters: they are built from top to bottom and destroyed in reverse. The
// clock and the log capture are in place before the central and the manager exist, and the
// manager, which holds a pointer to the central, goes before it.
struct Rig
{
    TestEnv env;
    ScopedManualClock clock;
    BleLogCapture log;
    SimCentral central;
    VDBLEDeviceManager manager{&central};
    Client client;
    QList<VDDeviceInfoPtr> found;

    void run(std::chrono::milliseconds total)
    {
        // Moves time in 5 ms steps instead of one jump, so a timer started during one step can
        // fall due in a later one. The total is rounded up to a full step: 50 ms takes ten steps,
        // 12 ms takes three and so 15 ms.
        for (auto t = 0ms; t < total; t += 5ms)
            clock->advance(5ms);
    }
    /// Puts @p device in the measure-device list and lets the data-receive service run.
    void syncRecord(const VDDeviceInfoPtr &device, std::chrono::milliseconds total = std::chrono::milliseconds(500))
    {
        QVERIFY(manager.addMeasureDevice(device));
        manager.startDataReceiveService(&client);
        run(total);
    }
    /// A paired device's record: what its pairing stored.
    static VDDeviceInfoPtr record(int type, const QString &protocol, const QString &broadcastId,
                                  const QString &password = QString())
    {
        // Fields not passed in keep their defaults; a test that needs a device name or peripheral
        // identifier sets it on the returned record.
        auto device = std::make_shared<VDDeviceInfo>();
        device->setDeviceType(type);
        device->setProtocolType(protocol);
        device->setBroadcastId(broadcastId);
        device->setPassword(password);
        return device;
    }
    bool search(const QList<int> &types, int broadcastType)
    {
        // The callback appends to found for as long as the search runs. found is not cleared here,
        // so a test that searches twice must empty it in between.
        return manager.searchVdBleDevice(types, broadcastType, [this](const VDDeviceInfoPtr &d) { found << d; });
    }
};

// Asking for all the kinds used in the search rows leaves the name and the broadcast type to
// decide what is delivered.
const QList<int> kAllTypes{1, 2, 3, 4, 8, 9};

// The manager's search records, filters and delivery, and the conversations of the
// library's other device kinds (scales, meters) against scripted peers.
class TestVDBLEDeviceManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The first character of a name is the mode: 0 is normal, while 1 and 2 ask for pairing.
    // Broadcast type 1 is tried with a normal name, type 2 takes mode 1 alone and type 3 takes all
    // three modes. In rows that are not delivered, the last two columns are never compared.
    void searchRecords_data()
    {
        QTest::addColumn<int>("service");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("manufacturer");
        QTest::addColumn<int>("broadcastType");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<bool>("preparePair");
        QTest::addColumn<QString>("broadcastId");
        // The mode digit is cut off for the device name, here 401A0A1B2C3D4, and the id is its
        // last eight characters.
        QTest::newRow("band in normal mode") << 0x7801 << "0401A0A1B2C3D4" << QByteArray() << 1 << true << false
                                             << "A1B2C3D4";
        QTest::newRow("band in pairing mode") << 0x7801 << "1401A0A1B2C3D4" << QByteArray() << 2 << true << true << "";
        QTest::newRow("device name of 7 keeps its last character") << 0x7801 << "0ABCDEFG" << QByteArray() << 3 << true
                                                                   << false << "G";
        QTest::newRow("device name of 6 is the id") << 0x7801 << "0ABCDEF" << QByteArray() << 3 << true << false
                                                    << "ABCDEF";
        QTest::newRow("kitchen scale: the whole name") << 0x780A << "0KSCALE123" << QByteArray() << 3 << true << false
                                                       << "KSCALE123";
        // Ten bytes make 20 hex digits, of which the last 12 are the id; the name does not count
        // then.
        QTest::newRow("command start: last 12 of the manufacturer data")
            << 0x78E9 << "0BPM01" << QByteArray::fromHex("00112233445566778899") << 3 << true << false
            << "445566778899";
        // Six bytes make exactly 12 hex digits, yet this still counts as short, and the id falls
        // back to the name without its mode digit.
        QTest::newRow("command start with short manufacturer data") << 0x78E9 << "0BPM01"
                                                                     << QByteArray::fromHex("001122334455") << 3
                                                                     << true << false << "BPM01";
        // Mode 2 marks the record as ready to pair, but a search for pairing devices alone leaves
        // it out. The next row shows the same name getting through under type 3.
        QTest::newRow("mode 2 is not pairing mode") << 0x7801 << "2401A0XYZ" << QByteArray() << 2 << false << true << "";
        QTest::newRow("mode 2 under type 3") << 0x7801 << "2401A0XYZ" << QByteArray() << 3 << true << true << "";
        QTest::newRow("normal mode under type 2") << 0x7801 << "0401A0XYZ" << QByteArray() << 2 << false << false << "";
        QTest::newRow("broadcast type 0") << 0x7801 << "0401A0XYZ" << QByteArray() << 0 << false << false << "";
        QTest::newRow("broadcast type 4") << 0x7801 << "1401A0XYZ" << QByteArray() << 4 << false << true << "";
        // The length that counts includes the mode digit: 0ABCD has five characters and is
        // delivered, 0ABC has four and is only logged.
        QTest::newRow("five characters are routed") << 0x7801 << "0ABCD" << QByteArray() << 3 << true << false << "ABCD";
        QTest::newRow("four characters are not") << 0x7801 << "0ABC" << QByteArray() << 3 << false << false << "";
    }

    void searchRecords()
    {
        QFETCH(int, service);
        QFETCH(QString, name);
        QFETCH(QByteArray, manufacturer);
        QFETCH(int, broadcastType);
        QFETCH(bool, delivered);
        QFETCH(bool, preparePair);
        QFETCH(QString, broadcastId);
        Rig rig;
        ScriptedPeer peer(name, quint16(service), {}, manufacturer);
        rig.central.addPeripheral(&peer);
        QVERIFY(rig.search(kAllTypes, broadcastType));
        // Status 1 means that a search is under way. It is set at once, before the clock has
        // moved.
        QCOMPARE(rig.manager.currentWorkStatus(), 1);
        rig.run(50ms);
        QCOMPARE(rig.found.size(), delivered ? 1 : 0);
        // Only names too short to be routed leave this log line. Rows dropped because of their
        // broadcast type have longer names and skip the check.
        if (name.size() <= 4 + 1 && !delivered)
            QVERIFY(rig.log.contains(QStringLiteral("unhandle scan results with broadcast-") + name));
        if (!delivered)
            return;
        const VDDeviceInfoPtr d = rig.found.first();
        QCOMPARE(d->preparePair(), preparePair);
        QCOMPARE(d->broadcastId(), broadcastId);
        QCOMPARE(d->deviceName(), name.mid(1));
        // The type is looked up from the service's hex digits, such as 7801, so the expected value
        // comes from the same table that the library offers.
        QCOMPARE(d->deviceType(), VDDeviceProfiles::getDeviceTypeFromServices(QString::number(service, 16)));
        QCOMPARE(d->modelNumber(), VDFormatConverter::getModelNumberFromBroadcastName(name));
        rig.central.removePeripheral(&peer);
    }

    void searchRefusalsAndStop()
    {
        Rig rig;
        // A missing type list and an empty callback are both refused before a search starts, which
        // is why stopSearch then has nothing to stop and returns false.
        QVERIFY(!rig.manager.searchVdBleDevice(std::nullopt, 3, [](const VDDeviceInfoPtr &) {}));
        QVERIFY(!rig.manager.searchVdBleDevice(QList<int>{4}, 3, {}));
        QVERIFY(!rig.manager.stopSearch());
        // An empty list: refused by the connector, yet the manager is searching.
        QVERIFY(!rig.search({}, 3));
        QCOMPARE(rig.manager.currentWorkStatus(), 1);
        // Refused because the search above still counts as running, although it was given no
        // types. Only stopSearch clears that state and takes the status back to 0.
        QVERIFY(!rig.search({4}, 3));
        QVERIFY(rig.manager.stopSearch());
        QCOMPARE(rig.manager.currentWorkStatus(), 0);
    }

    void theNamePrefixFilterAppliesToPairingSearches()
    {
        Rig rig;
        // Both names begin with mode 1 and differ in the fifth letter after it. The filter is
        // compared with the name without its mode digit, so ABCDE lets the first through and stops
        // the second.
        ScriptedPeer a(QStringLiteral("1ABCDE123"), 0x7801, {});
        ScriptedPeer b(QStringLiteral("1ABCDF123"), 0x7801, {});
        rig.central.addPeripheral(&a);
        rig.central.addPeripheral(&b);
        QVERIFY(rig.manager.setEnableScanBrocastName(QStringList{QStringLiteral("ABCDE")}));
        rig.search({4}, 2);
        rig.run(50ms);
        QCOMPARE(rig.found.size(), 1);
        QCOMPARE(rig.found.first()->deviceName(), QStringLiteral("ABCDE123"));
        QVERIFY(rig.manager.stopSearch());
        // Returns false but still removes the filter, as the second search shows by finding both
        // peers. The earlier search had to be stopped first, since a running one makes a new one
        // fail.
        QVERIFY(!rig.manager.setEnableScanBrocastName(std::nullopt));
        rig.found.clear();
        rig.search({4}, 2);
        rig.run(50ms);
        QCOMPARE(rig.found.size(), 2);
        rig.manager.stopSearch();
        rig.central.removePeripheral(&a);
        rig.central.removePeripheral(&b);
    }

    void customBroadcastIdLimits()
    {
        Rig rig;
        // Seven digits, ten digits and eight characters with a letter outside the hex range are
        // refused; eight hex digits are accepted. Lower case is allowed here, and the id comes
        // back in upper case.
        QVERIFY(!rig.manager.setCustomBroadcastID(QStringLiteral("12ab34c"), QString(), std::nullopt));
        QVERIFY(!rig.manager.setCustomBroadcastID(QStringLiteral("12ab34cdef"), QString(), std::nullopt));
        QVERIFY(!rig.manager.setCustomBroadcastID(QStringLiteral("12ab34cg"), QString(), std::nullopt));
        QVERIFY(rig.manager.setCustomBroadcastID(QStringLiteral("12ab34cd"), QStringLiteral("X"), QList<int>{4}));
        // Each call pairs a fresh record with no broadcast id of its own, so an id found
        // afterwards can only be the custom one. The id is in the record although the pairing
        // itself fails.
        auto pairAndRead = [&](const QString &name, int type) {
            auto d = std::make_shared<VDDeviceInfo>();
            d->setDeviceName(name);
            d->setDeviceType(type);
            d->setProtocolType(QStringLiteral("A2"));
            rig.manager.pairWithVdDeviceInfo(d, &rig.client); // no peripheral: fails later
            rig.run(10ms);
            return d->broadcastId();
        };
        // The type limit decides alone: a listed type gets the id whatever its name.
        QCOMPARE(pairAndRead(QStringLiteral("Y"), 4), QStringLiteral("12AB34CD"));
        QCOMPARE(pairAndRead(QStringLiteral("X"), 1), QString());
        // Status 2 reports a failed pairing; a successful one gives 1.
        QCOMPARE(rig.client.events, (QStringList{QStringLiteral("paired 2"), QStringLiteral("paired 2")}));
    }

    void bindingNeedsANumberAndAShortName()
    {
        Rig rig;
        // User number 0 and an empty name are refused. The limit of 16 characters matches the
        // 16-byte name field that the pairing test sees in the binding command, so 17 would not
        // fit. A valid call succeeds even with no pairing under way.
        QVERIFY(!rig.manager.bindingDeviceUsers(0, QStringLiteral("me")));
        QVERIFY(!rig.manager.bindingDeviceUsers(1, QString()));
        QVERIFY(!rig.manager.bindingDeviceUsers(1, QString(17, QLatin1Char('a'))));
        QVERIFY(rig.manager.bindingDeviceUsers(1, QString(16, QLatin1Char('a'))));
    }

    // Calls the manager's protocol callbacks directly, with no peer involved, to see how the
    // device type and the characteristic decide what reaches the client. One record is reused with
    // different types, and the events are cleared whenever a new case starts.
    void measurementDelivery()
    {
        Rig rig;
        rig.manager.startDataReceiveService(&rig.client);
        auto scale = std::make_shared<VDDeviceInfo>();
        scale->setDeviceType(1);
        scale->setDeviceId(QStringLiteral("AABBCCDDEEFF"));
        scale->setBroadcastId(QStringLiteral("01020304"));
        // 70 kg with the append flag (status byte bit 4), then its append packet.
        const QByteArray weight = QByteArray::fromHex("10581b00fe10");
        const QByteArray append = QByteArray::fromHex("8000000000" "0b" "f4");
        // A scale of type 1 whose weight packet has the append flag is held until the append
        // packet arrives. The two packets then give one weight event and no append event.
        rig.manager.bleProtocolDidReceiveMeasuredData(weight, 0x8A21, scale);
        rig.manager.bleProtocolDidReceiveMeasuredData(append, 0x8A22, scale);
        QVERIFY(rig.client.events.isEmpty()); // nothing before the main queue runs
        rig.run(10ms);
        QCOMPARE(rig.client.events, QStringList{QStringLiteral("weight")});
        // The bytes 58 1b 00 fe form a FLOAT: the little-endian mantissa 0x001B58 is 7000 and the
        // exponent 0xFE is -2, so 7000 x 0.01 = 70.
        QCOMPARE(rig.client.weights.first().weight(), 70.0);
        // The ids are taken from the device record passed along with the packet.
        QCOMPARE(rig.client.weights.first().deviceId(), QStringLiteral("AABBCCDDEEFF"));
        QCOMPARE(rig.client.weights.first().broadcastId(), QStringLiteral("01020304"));
        QCOMPARE(rig.client.weights.first().batteryValue(), 3);

        // A fat scale delivers the append packet on its own and never the kept weight.
        scale->setDeviceType(2);
        rig.client.events.clear();
        rig.manager.bleProtocolDidReceiveMeasuredData(weight, 0x8A21, scale);
        rig.manager.bleProtocolDidReceiveMeasuredData(append, 0x8A22, scale);
        rig.run(10ms);
        QCOMPARE(rig.client.events, QStringList{QStringLiteral("append")});

        // A kitchen packet counts only on its own characteristic.
        scale->setDeviceType(9);
        rig.client.events.clear();
        // The first call uses the weight characteristic and is dropped, the second delivers the
        // same bytes on 0x8AA2. One event in the list shows that the characteristic decides, not
        // the content.
        rig.manager.bleProtocolDidReceiveMeasuredData(QByteArray::fromHex("01025af0000003"), 0x8A21, scale);
        rig.manager.bleProtocolDidReceiveMeasuredData(QByteArray::fromHex("01025af0000003"), 0x8AA2, scale);
        rig.run(10ms);
        QCOMPARE(rig.client.events, QStringList{QStringLiteral("kitchen")});
        // Nothing for an unknown kind, nor for a connection report without a name.
        scale->setDeviceType(6);
        rig.manager.bleProtocolDidReceiveMeasuredData(QByteArray::fromHex("01025af0000003"), 0x8AA2, scale);
        rig.manager.bleProtocolDidConnectStatusChange(1, QString());
        rig.run(10ms);
        // Still the single kitchen event from before: the list was not cleared, so any further
        // callback would raise the count.
        QCOMPARE(rig.client.events.size(), 1);
    }

    void kitchenScaleSyncEndsWithTheScalesDisconnect()
    {
        Rig rig;
        ScriptedPeer peer(QStringLiteral("0KSCALE1"), 0x780A, {{uuid16(0x8AA2), PropertyNotify, {}}});
        // The scale sends its reading as soon as the manager subscribes and hangs up 50 ms later.
        // Advertising ends before the connection does; otherwise the running service could find
        // the scale again and add a second round of events.
        peer.onSubscribed = [&peer] {
            peer.notify(uuid16(0x8AA2), QByteArray::fromHex("01025af0000003"));
            Timer::singleShot(50ms, &peer, [&peer] {
                peer.setAdvertising(false); // measured once; then out of range
                peer.dropConnection();
            });
        };
        rig.central.addPeripheral(&peer);
        const VDDeviceInfoPtr device = Rig::record(9, QString(), QStringLiteral("KSCALE1"));
        device->setDeviceName(QStringLiteral("KSCALE1"));
        rig.syncRecord(device, 300ms);
        // State 1 is connected and state 3 is disconnected. The reading has to lie between them.
        QCOMPARE(rig.client.events, (QStringList{QStringLiteral("state 1 KSCALE1"), QStringLiteral("kitchen"),
                                                 QStringLiteral("state 3 KSCALE1")}));
        QCOMPARE(rig.client.kitchen.first().sectionWeight(), 2);
        QCOMPARE(rig.client.kitchen.first().deviceName(), QStringLiteral("KSCALE1"));
        // The serial number characteristic holds 14 characters, 00112233445566, and the first 12
        // become the device id. The record started without an id or a protocol, and the sync fills
        // in both.
        QCOMPARE(device->deviceId(), QStringLiteral("001122334455")); // read from the scale
        QCOMPARE(device->protocolType(), QStringLiteral("KITCHEN_SCALE"));
        QVERIFY(peer.writes.isEmpty()); // no clock, no disconnect command
        // Here the scale's own hang-up is the normal end of a sync and must not be logged as a
        // failed upload.
        QVERIFY(!rig.log.contains(QStringLiteral("Failed to upload data...")));
        rig.central.removePeripheral(&peer);
    }

    void connectModeWaitsForTheStartCommand()
    {
        Rig rig;
        ScriptedPeer peer(QStringLiteral("0BPM01"), 0x78E9,
                          {{uuid16(0x8A81), PropertyWrite, {}}, {uuid16(0x8A21), PropertyIndicate, {}}});
        // After the clock, one measurement (120/80 mmHg), then the meter hangs up.
        peer.onWrite = [&peer](const QByteArray &data) {
            // Only the clock command (0x02) sets off the measurement, so a reading in the events
            // proves that the manager got as far as writing the clock.
            if (quint8(data.at(0)) != 0x02)
                return;
            // 0x0078 is 120 and 0x0050 is 80, both little-endian after the leading flag byte.
            peer.notify(uuid16(0x8A21), QByteArray::fromHex("00780050000000"));
            Timer::singleShot(50ms, &peer, [&peer] { peer.dropConnection(); });
        };
        rig.central.addPeripheral(&peer);
        // The data client hears the meter too; the delegate stays set after the service stops.
        QVERIFY(rig.manager.startDataReceiveService(&rig.client));
        QVERIFY(rig.manager.stopDataReceiveService());
        rig.search({8}, 3);
        rig.run(50ms);
        rig.manager.stopSearch();
        QCOMPARE(rig.found.size(), 1);
        const VDDeviceInfoPtr meter = rig.found.first();
        QCOMPARE(meter->broadcastId(), QStringLiteral("BPM01"));
        // Set by hand to a value that differs from the peer's serial number, so the waiting event
        // shows that the id in the record is the one reported.
        meter->setDeviceId(QStringLiteral("BPM-ID"));
        // A copy, so that the change of protocol leaves the meter's own record as it is for the
        // real connection below.
        auto a2 = std::make_shared<VDDeviceInfo>(*meter);
        a2->setProtocolType(QStringLiteral("A2"));
        // Connect mode refuses the A2 protocol at once and leaves the manager idle, with status 0.
        QVERIFY(!rig.manager.connectDevice(a2, &rig.client));
        QCOMPARE(rig.manager.currentWorkStatus(), 0);
        QVERIFY(!rig.manager.startMeasuring()); // nothing waits for it (and nothing runs)

        QVERIFY(rig.manager.connectDevice(meter, &rig.client));
        QCOMPARE(rig.manager.currentWorkStatus(), 4);
        // Long enough to connect and reach the waiting point. With no start command the
        // conversation stops there, so the list ends with the waiting event and holds no reading.
        rig.run(100ms);
        QCOMPARE(rig.client.events, (QStringList{QStringLiteral("state 1 BPM01"), QStringLiteral("connect state 1"),
                                                 QStringLiteral("waiting BPM-ID")}));
        QVERIFY(rig.manager.startMeasuring());
        rig.run(200ms);
        // Skips the three events checked above. The reading and the disconnect each arrive twice,
        // first for the data client and then for the connect client.
        QCOMPARE(rig.client.events.mid(3), (QStringList{QStringLiteral("pressure 120"), QStringLiteral("connect pressure 120"),
                                                        QStringLiteral("state 3 BPM01"), QStringLiteral("connect state 3")}));
        // The end of a connect-mode task leaves the manager in connect mode.
        QCOMPARE(rig.manager.currentWorkStatus(), 4);
        QVERIFY(rig.log.contains(QStringLiteral("disconnect un handler...")));
        // Stopping the service is what ends connect mode here and brings the status from 4 back to
        // 0.
        QVERIFY(rig.manager.stopDataReceiveService());
        QCOMPARE(rig.manager.currentWorkStatus(), 0);
        rig.central.removePeripheral(&peer);
    }

    void a3PairingWaitsForTheClientsUser()
    {
        Rig rig;
        ScriptedPeer peer(QStringLiteral("1FAT001"), 0x7892,
                          {{uuid16(0x8A81), PropertyWrite, {}}, {uuid16(0x8A21), PropertyIndicate, {}}});
        // On subscription the scale hands out its password: the command byte 0xA0, then the four
        // bytes 01020304 that must end up in the record.
        peer.onSubscribed = [&peer] { peer.notify(uuid16(0x8A21), QByteArray::fromHex("a001020304")); };
        peer.onWrite = [&peer](const QByteArray &data) {
            switch (quint8(data.at(0))) {
            case 0x21:
                // The answer to 0x21 carries four bytes that the manager must combine with the
                // password in its next write.
                peer.notify(uuid16(0x8A21), QByteArray::fromHex("a10a0b0c0d"));
                break;
            case 0x20: // the users it keeps: 1 "ann" and 2 "bob" (the firmware says 2)
                // A complete user packet has 18 bytes: the command, the user number and a name of
                // 16 bytes filled up with blanks. This one stops after the number, and the client
                // still gets a single user list with both names.
                peer.notify(uuid16(0x8A21), QByteArray::fromHex("8302")); // cut short: ignored
                peer.notify(uuid16(0x8A21), QByteArray::fromHex("8301") + QByteArray("ann").leftJustified(16, ' '));
                peer.notify(uuid16(0x8A21), QByteArray::fromHex("8302") + QByteArray("bob").leftJustified(16, ' '));
                break;
            case 0x22:
                Timer::singleShot(20ms, &peer, [&peer] { peer.dropConnection(); });
                break;
            }
        };
        rig.central.addPeripheral(&peer);
        rig.search({2}, 2);
        rig.run(50ms);
        rig.manager.stopSearch();
        QCOMPARE(rig.found.size(), 1);
        // Binds from inside the user list callback, because pairing goes no further until the
        // client has chosen a user. The hook must be set before the pairing starts.
        rig.client.onUsers = [&rig] { rig.manager.bindingDeviceUsers(2, QStringLiteral("bob")); };
        QVERIFY(rig.manager.pairWithVdDeviceInfo(rig.found.first(), &rig.client));
        rig.run(500ms);
        QCOMPARE(rig.client.events, (QStringList{QStringLiteral("users"), QStringLiteral("paired 1")}));
        // The filling blanks are kept: three letters and 13 blanks make the full 16 characters.
        QCOMPARE(rig.client.users.value(1), QStringLiteral("ann             "));
        const VDDeviceInfoPtr paired = rig.client.paired.first();
        QCOMPARE(paired->deviceUserNumber(), 2u);
        QCOMPARE(paired->maxUserQuantity(), 2);
        QCOMPARE(paired->password(), QStringLiteral("01020304"));
        // The answer, the binding, the default user info, the clock, the disconnect.
        QCOMPARE(peer.writes.size(), 6);
        // The command 0x20 followed by the XOR of the two packets' bytes: 0a^01 = 0b, 0b^02 = 09,
        // 0c^03 = 0f and 0d^04 = 09.
        QCOMPARE(peer.writes.at(1), QByteArray::fromHex("200b090f09"));
        // The binding command 0x03 repeats the user number and name from the client's choice, with
        // the name filled up with blanks to 16 bytes.
        QCOMPARE(peer.writes.at(2), QByteArray::fromHex("0302") + QByteArray("bob").leftJustified(16, ' '));
        QCOMPARE(peer.writes.at(3), QByteArray::fromHex("510002"));
        // Only the command byte is compared, as the rest of the clock packet depends on the time.
        QCOMPARE(quint8(peer.writes.at(4).at(0)), quint8(0x02));
        QCOMPARE(peer.writes.at(5), QByteArray::fromHex("22"));
        rig.central.removePeripheral(&peer);
    }

    void bodyComposition_data()
    {
        // Sex 1 selects the formulas for a man and 2 those for a woman; any other value gives zero
        // for all five figures. Height is in metres and weight in kilograms.
        QTest::addColumn<double>("resistance");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("weight");
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("sex");
        QTest::addColumn<QList<double>>("expected"); // water, fat, muscle, bone, basal metabolism
        // The resistance is cut toward zero to whole ohms before the formulas see it.
        QTest::newRow("man") << 500.9 << 1.75 << 70.0 << 30 << 1 << QList<double>{54.88, 17.90, 54.47, 2.98, 1658};
        QTest::newRow("woman") << 500.0 << 1.65 << 60.0 << 30 << 2 << QList<double>{50.34, 27.83, 40.71, 2.62, 1310};
        QTest::newRow("unknown sex") << 500.0 << 1.75 << 70.0 << 30 << 3 << QList<double>{0, 0, 0, 0, 0};
    }

    void bodyComposition()
    {
        QFETCH(double, resistance);
        QFETCH(double, height);
        QFETCH(double, weight);
        QFETCH(int, age);
        QFETCH(int, sex);
        QFETCH(QList<double>, expected);
        Rig rig;
        const VDWeightAppendData data = rig.manager.parseAdiposeDataWithResistance(resistance, height, weight, age, sex);
        // The order must match the expected column, since the loop compares by position and the
        // last entry has its own tolerance.
        const QList<double> got{data.bodywaterRatio(), data.bodyFatRatio(), data.muscleMassRatio(), data.boneDensity(),
                                data.basalMetabolism()};
        // The ratios and the bone figure may differ by less than 0.01, the basal metabolism by
        // less than 1 because it is listed in whole numbers: 1658 accepts values between 1657 and
        // 1659.
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(qAbs(got.at(i) - expected.at(i)) < (i == 4 ? 1.0 : 0.01),
                     qPrintable(QStringLiteral("%1: %2").arg(i).arg(got.at(i))));
    }

    void genericFatSyncWritesTheClockFirstAndEndsWithTheScalesDisconnect()
    {
        Rig rig;
        ScriptedPeer peer(QStringLiteral("0FATS01"), 0x78A2,
                          {{uuid16(0x8A81), PropertyWrite, {}}, {uuid16(0x8A21), PropertyIndicate, {}}});
        // Both scripts write into this one list. The peer's own list of writes could not show
        // whether the clock came before or after the subscription.
        QStringList order;
        peer.onWrite = [&order](const QByteArray &data) { order << QStringLiteral("write %1").arg(quint8(data.at(0)), 2, 16, QLatin1Char('0')); };
        peer.onSubscribed = [&peer, &order] {
            order << QStringLiteral("subscribed");
            // With no append announced, the weight is delivered on its own instead of waiting for
            // a second packet.
            peer.notify(uuid16(0x8A21), QByteArray::fromHex("40581b00fe")); // 70 kg
            Timer::singleShot(50ms, &peer, [&peer] {
                peer.setAdvertising(false);
                peer.dropConnection();
            });
        };
        rig.central.addPeripheral(&peer);
        // No password: this scale needs none.
        const VDDeviceInfoPtr device = Rig::record(2, QString(), QStringLiteral("FATS01"));
        rig.syncRecord(device);
        QCOMPARE(order, (QStringList{QStringLiteral("write 02"), QStringLiteral("subscribed")}));
        QCOMPARE(rig.client.events, (QStringList{QStringLiteral("state 1 FATS01"), QStringLiteral("weight"),
                                                 QStringLiteral("state 3 FATS01")}));
        QCOMPARE(rig.client.weights.first().weight(), 70.0);
        // The record was stored without a protocol; the sync sets it for this scale.
        QCOMPARE(device->protocolType(), QStringLiteral("GENERIC_FAT"));
        QVERIFY(!rig.log.contains(QStringLiteral("Failed to upload data...")));
        rig.central.removePeripheral(&peer);
    }

    void a3SyncHandsOverTheScalesUserInfo()
    {
        Rig rig;
        // The last eight characters of the name, 1A2B3C4D, are the id under which the record below
        // is stored, and so link the peer to it.
        ScriptedPeer peer(QStringLiteral("0FAT0011A2B3C4D"), 0x7892,
                          {{uuid16(0x8A81), PropertyWrite, {}}, {uuid16(0x8A21), PropertyIndicate, {}}});
        // No password packet this time: the device is already paired, so the scale goes straight
        // to the four bytes that the manager must answer with the stored password.
        peer.onSubscribed = [&peer] { peer.notify(uuid16(0x8A21), QByteArray::fromHex("a10a0b0c0d")); };
        peer.onWrite = [&peer](const QByteArray &data) {
            // The user info follows the manager's answer, and the scale hangs up only after the
            // disconnect command 0x22.
            if (quint8(data.at(0)) == 0x20) {
                // User 1: sex 1, height 1.75 m; then one cut short of what its flags announce.
                peer.notify(uuid16(0x8A21), QByteArray::fromHex("c0050101afe0"));
                // Dropped without an event, so the client sees one user info although two packets
                // were sent.
                peer.notify(uuid16(0x8A21), QByteArray::fromHex("c0070101af"));
            } else if (quint8(data.at(0)) == 0x22) {
                Timer::singleShot(20ms, &peer, [&peer] {
                    peer.setAdvertising(false);
                    peer.dropConnection();
                });
            }
        };
        rig.central.addPeripheral(&peer);
        rig.syncRecord(Rig::record(2, QStringLiteral("A3"), QStringLiteral("1A2B3C4D"), QStringLiteral("01020304")));
        QCOMPARE(rig.client.events, (QStringList{QStringLiteral("state 1 1A2B3C4D"), QStringLiteral("user info"),
                                                 QStringLiteral("state 3 1A2B3C4D")}));
        const VDProductUserInfo info = rig.client.userInfos.first();
        QCOMPARE(info.userNumber(), 1u);
        QCOMPARE(info.sex(), 1);
        // The bytes af e0 are the SFLOAT 0xE0AF: the exponent 0xE is -2 and the mantissa 0x0AF is
        // 175, which gives 1.75. That value is exact in binary, so comparing floats is sound here.
        QCOMPARE(info.height(), 1.75f);
        QCOMPARE(info.age(), 0u);
        QCOMPARE(info.athleteLevel(), 0u);
        QCOMPARE(info.unit(), VDProductUserInfo().unit()); // left unset
        // The same XOR as in pairing, this time with the password from the stored record: 0a0b0c0d
        // and 01020304 give 0b090f09.
        QCOMPARE(peer.writes.first(), QByteArray::fromHex("200b090f09"));
        QVERIFY(!rig.log.contains(QStringLiteral("Failed to upload data...")));
        rig.central.removePeripheral(&peer);
    }

    void a3_1SyncWritesTheStoredBroadcastIdAfterTheAnswer_data()
    {
        QTest::addColumn<QString>("broadcastId");
        QTest::addColumn<QStringList>("commands");
        // The commands are the answer, the broadcast id, the clock and the disconnect, listed by
        // their first byte. Without a stored id the sync stops right after the answer.
        QTest::newRow("stored id") << QStringLiteral("1A2B3C4D")
                                   << QStringList{QStringLiteral("20"), QStringLiteral("21"), QStringLiteral("02"),
                                                  QStringLiteral("22")};
        QTest::newRow("no stored id: the sync ends") << QString() << QStringList{QStringLiteral("20")};
    }

    void a3_1SyncWritesTheStoredBroadcastIdAfterTheAnswer()
    {
        QFETCH(QString, broadcastId);
        QFETCH(QStringList, commands);
        Rig rig;
        ScriptedPeer peer(QStringLiteral("0BAND01"), 0x78D2,
                          {{uuid16(0x8A81), PropertyWrite, {}}, {uuid16(0x8A21), PropertyIndicate, {}}});
        peer.onSubscribed = [&peer] {
            // Done at subscription and not at the disconnect, because the case without an id never
            // gets the 0x22 that makes this peer hang up, and a second sync would add further
            // writes.
            peer.setAdvertising(false); // one sync only
            peer.notify(uuid16(0x8A21), QByteArray::fromHex("a10a0b0c0d"));
        };
        peer.onWrite = [&peer](const QByteArray &data) {
            if (quint8(data.at(0)) == 0x22)
                Timer::singleShot(20ms, &peer, [&peer] { peer.dropConnection(); });
        };
        rig.central.addPeripheral(&peer);
        const VDDeviceInfoPtr device = Rig::record(2, QStringLiteral("A3_1"), broadcastId, QStringLiteral("01020304"));
        // An A3_1 device is known by the platform's identifier of the peripheral.
        device->setPeripheralIdentifier(rig.central.handleFor(&peer)->identifier().toString(QUuid::WithoutBraces).toUpper());
        rig.syncRecord(device);
        QStringList written;
        // Keeps the command byte alone; the clock packet's other bytes change with the time and
        // could not be listed in the table.
        for (const QByteArray &w : std::as_const(peer.writes))
            written << QString::fromLatin1(w.left(1).toHex());
        QCOMPARE(written, commands);
        if (!broadcastId.isEmpty())
            QCOMPARE(peer.writes.at(1), QByteArray::fromHex("211a2b3c4d"));
        // The failure line must appear exactly when no id was stored, so a complete sync that logs
        // it fails as well.
        QCOMPARE(rig.log.contains(QStringLiteral("Failed to upload data...")), broadcastId.isEmpty());
        rig.central.removePeripheral(&peer);
    }
};

} // namespace

KORVANE_TEST_GUILESS_MAIN(TestVDBLEDeviceManager)
#include "tst_vdbledevicemanager.moc"
