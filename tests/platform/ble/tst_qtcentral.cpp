/*
 * Drives the central through connecting, discovery, reads, writes, subscriptions and scans, and
 * compares what its delegate is told with what the stack below was asked to do. The first tests
 * use the machine's own Bluetooth stack or a plugin that doesn't exist, and expect an orderly
 * failure. The others use a seam in which a fake stack takes the place of the real one: the test
 * calls the central from above, emits the stack's signals from below, and then waits, because
 * events reach the delegate through the event loop. A test that plays the device itself turns the
 * fake's automatic answers off first.
 */
#include "platform/ble/qtcentral.h"
#include "recordingdelegate.h"
#include "support/fakebluetoothstack.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

using namespace ble;

namespace {

// The vendor service's characteristics each offer a different set of properties, so a test chooses
// the behaviour it wants by choosing the UUID.
const QUuid kVendor = uuid16(0x7801);
const QUuid kCommand = uuid16(0x8A81);
const QUuid kNotify = uuid16(0x8A82);
const QUuid kStatus = uuid16(0x8A83);
const QUuid kIndicate = uuid16(0x8A84);
const QUuid kQuickCommand = uuid16(0x8A85);
const QUuid kFixed = uuid16(0x8A86);

// The address is what ties a report to a known handle: a test that needs a device other than the
// seam's band passes another address. The fields not set here stay at their defaults, and tests
// fill them as needed.
StackDevice bandInfo(const QString &address = QStringLiteral("AA:BB:CC:DD:EE:FF"),
                     const QString &cachedName = QStringLiteral("1401A0"))
{
    StackDevice device;
    device.address = address;
    device.name = cachedName;
    return device;
}

/// The real backend over the scripted stack, with one band known by its address.
struct Seam
{
    FakeBluetoothStack *stack = new FakeBluetoothStack; // owned by the central
    // Takes ownership of the stack, so it must be declared after the raw pointer it is built from.
    // That pointer stays usable for scripting for as long as the central lives.
    QtCentral central{std::unique_ptr<BluetoothStack>(stack)};
    RecordingDelegate d;
    PeripheralPtr p;

    Seam()
    {
        // The order of this table is relied on: the vendor service comes second, so open() finds
        // it at index 1, and its six entries give the "characteristics 6" that open() waits for.
        // The flag after the properties is true where a configuration descriptor exists to
        // subscribe through; kCommand has none, which the "no descriptor" row uses.
        stack->setGattTable(
            {{uuid16(0x180A), {{{uuid16(0x2A25), PropertyRead, false}, QByteArrayLiteral("a1b2")}}},
             {kVendor,
              {{{kCommand, PropertyWrite, false}, {}},
               {{kNotify, PropertyNotify, true}, {}},
               {{kStatus, quint8(PropertyNotify | PropertyRead), true}, QByteArray(1, '\x07')},
               {{kIndicate, PropertyIndicate, true}, {}},
               {{kQuickCommand, PropertyWriteWithoutResponse, false}, {}},
               {{kFixed, PropertyRead, false}, QByteArrayLiteral("fixed")}}}});
        central.setDelegate(&d);
        p = central.retrievePeripheral(bandInfo());
        // The first state report arrives through the event loop. Waiting for it and clearing the
        // text here keeps it from turning up in a test's own events; d.states still holds it.
        QTRY_COMPARE(d.states.size(), 1);
        d.events.clear();
    }
    // The recorder is declared after the central and so is destroyed before it. Clearing the
    // delegate first keeps the central from calling a dead recorder while it is torn down.
    ~Seam() { central.setDelegate(nullptr); }

    /// Connects and discovers the vendor service's characteristics.
    void open()
    {
        // Each step waits for its event before the next one starts, since services() has to be
        // filled before at(1) is read. The waits look for a line anywhere in the list, so a
        // "connect" or "services" left from an earlier connection would end them too soon; clear
        // the events before opening again. The fake must be answering, or the waits time out.
        central.connectPeripheral(p);
        QTRY_VERIFY(d.events.contains(QStringLiteral("connect")));
        central.discoverServices(p);
        QTRY_VERIFY(d.events.contains(QStringLiteral("services")));
        central.discoverCharacteristics(p, p->services().at(1));
        QTRY_VERIFY(d.events.contains(QStringLiteral("characteristics 6")));
        d.events.clear();
    }
    // Searches what has been discovered on the current connection, so it finds the vendor
    // characteristics only after open(). The result is null when there is no match, and callers
    // use it unchecked.
    CharacteristicPtr characteristic(const QUuid &uuid) const
    {
        for (const ServicePtr &s : p->services()) {
            for (const CharacteristicPtr &c : s->characteristics()) {
                if (c->uuid() == uuid)
                    return c;
            }
        }
        return {};
    }
    // Needs a current link, as link() is null once the link has ended. A test that wants to emit
    // late signals must fetch this pointer before it disconnects.
    FakeStackService *vendor() const { return stack->link()->madeService(kVendor); }
    /// Runs every queued delivery that is due now.
    static void settle() { QCoreApplication::processEvents(); }
};

} // namespace

// QTest stores table columns by metatype, so the optional types used in
// advertisementRecords_data() are declared here, at global scope, ahead of their use.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<QList<QUuid>>)

// This machine has no Bluetooth adapter: the real backend must start, say so and fail
// cleanly; its logic is driven through the scripted stack.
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
        // Either state is accepted, since how a missing adapter is reported depends on the
        // machine's stack.
        QVERIFY(d.states.first() == ManagerState::Unsupported || d.states.first() == ManagerState::PoweredOff);
        QCOMPARE(central.state(), d.states.first());
    }

    void scanFailsCleanly()
    {
        QtCentral central;
        RecordingDelegate d;
        central.setDelegate(&d);
        central.scanForPeripherals({uuid16(0x7801)});
        // The error may arrive after the call returns, so it is waited for before the scanning
        // flag is checked.
        QTRY_VERIFY(!central.lastScanError().isEmpty());
        QVERIFY(!central.isScanning());
        // The machine's stack answered, from its plugin, not the stand-in for a missing one.
        QVERIFY(!central.lastScanError().contains(QLatin1String("plugin")));
        QVERIFY(d.discovered.isEmpty());
        central.stopScan(); // stopping a failed scan is harmless
    }

    void connectFailsCleanlyWithOneEvent()
    {
        QtCentral central;
        RecordingDelegate d;
        central.setDelegate(&d);
        const PeripheralPtr p = central.retrievePeripheral(bandInfo());
        central.connectPeripheral(p);
        QTRY_VERIFY(d.events.contains(QStringLiteral("fail")));
        QCOMPARE(p->state(), PeripheralState::Disconnected);
        // The link is let go with the failure: what it said by then has been passed on.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(d.events.count(QStringLiteral("fail")), 1);
        QVERIFY(!d.events.contains(QStringLiteral("connect")));
        // Operations on a link that never came up are ignored.
        central.discoverServices(p);
        central.cancelPeripheralConnection(p);
        QCoreApplication::sendPostedEvents(); // what they would pass on
        QVERIFY(!d.events.contains(QStringLiteral("disconnect")));
    }

    // A machine without the Bluetooth plugin: the backend starts all the same, says why
    // there is no Bluetooth, and fails scans and connections as it does without an adapter.
    void withoutItsPluginFailsCleanly()
    {
        // Has to come before the stack is loaded, because the warning is printed during loading.
        // QTest also fails the test if the expected warning never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no Bluetooth plugin")));
        QtCentral central{loadBluetoothStack(QStringLiteral("korvanenosuchplugin"))};
        RecordingDelegate d;
        central.setDelegate(&d);
        QTRY_COMPARE(d.states, QList<ManagerState>{ManagerState::Unsupported});
        central.scanForPeripherals({kVendor});
        // Checked without a wait: with no plugin the scan is refused within the call itself.
        QVERIFY(!central.isScanning());
        QVERIFY(central.lastScanError().contains(QLatin1String("plugin")));
        const PeripheralPtr p = central.retrievePeripheral(bandInfo());
        central.connectPeripheral(p);
        // Comparing the whole list also shows that the failed scan adds no event of its own: only
        // the state, where 2 is Unsupported, and the failed connection are there.
        QTRY_COMPARE(d.events, (QStringList{QStringLiteral("state 2"), QStringLiteral("fail")}));
        QCOMPARE(p->state(), PeripheralState::Disconnected);
    }

    void notificationsOfOnePassArriveOnceEachWithTheirOwnBytes()
    {
        Seam seam;
        seam.open();
        // The subscription is completed and its event cleared first, so that only values are left
        // to count.
        seam.central.setNotifyValue(seam.p, true, seam.characteristic(kNotify));
        QTRY_COMPARE(seam.d.events, QStringList{QStringLiteral("notifying 1")});
        seam.d.events.clear();
        // A burst of step records within one pass of the event loop, of any length.
        const QByteArray big(600, '\x5a');
        // The five signals are emitted without returning to the event loop, while the recorder
        // reads the characteristic's value at the time of delivery. Each delivery must therefore
        // bring its own bytes: if the value were simply overwritten on arrival, all five lines
        // would read "value 3203". The empty value must not be skipped and the 600 bytes, 1200 hex
        // digits, must not be cut.
        for (const QByteArray &value : {QByteArray::fromHex("3201"), QByteArray::fromHex("3202"), QByteArray(), big,
                                        QByteArray::fromHex("3203")})
            Q_EMIT seam.vendor()->characteristicChanged(kNotify, value);
        QTRY_COMPARE(seam.d.events.size(), 5);
        QCOMPARE(seam.d.events,
                 (QStringList{QStringLiteral("value 3201"), QStringLiteral("value 3202"), QStringLiteral("value "),
                              QStringLiteral("value ") + QString::fromLatin1(big.toHex()), QStringLiteral("value 3203")}));
    }

    void advertisementRecords_data()
    {
        // The optional columns are what one advertisement carried, and an unset one means it said
        // nothing on the matter. cachedName and gathered are what the stack remembers about the
        // device. The last three columns are the expected result.
        QTest::addColumn<std::optional<QString>>("localName");
        QTest::addColumn<QString>("cachedName");
        QTest::addColumn<std::optional<QList<QUuid>>>("advertised");
        QTest::addColumn<QList<QUuid>>("gathered");
        QTest::addColumn<std::optional<QByteArray>>("manufacturer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QUuid>>("services");
        QTest::addColumn<QByteArray>("manufacturerData");

        const QList<QUuid> sorted{uuid16(0x1800), uuid16(0x180A), kVendor};
        // A band seen connected once: the stack caches its pairing-mode name and has
        // gathered the generic services, sorted ahead of its own.
        QTest::newRow("advertised name over the cached one")
            << std::optional<QString>(QStringLiteral("0401A01A2B3C4D")) << QStringLiteral("1401A0")
            << std::optional<QList<QUuid>>({kVendor}) << sorted << std::optional<QByteArray>()
            << QStringLiteral("0401A01A2B3C4D") << QList<QUuid>{kVendor} << QByteArray();
        QTest::newRow("cached name when the stack gives no other")
            << std::optional<QString>() << QStringLiteral("1401A0") << std::optional<QList<QUuid>>({kVendor})
            << QList<QUuid>{} << std::optional<QByteArray>() << QStringLiteral("1401A0")
            << QList<QUuid>{kVendor} << QByteArray();
        // The gathered list is filled too, but must not be used or change the order: 180F stays
        // ahead of the vendor service.
        QTest::newRow("services in the advertisement's order")
            << std::optional<QString>(QStringLiteral("1401A0")) << QString()
            << std::optional<QList<QUuid>>({uuid16(0x180F), kVendor}) << sorted
            << std::optional<QByteArray>() << QStringLiteral("1401A0")
            << QList<QUuid>{uuid16(0x180F), kVendor} << QByteArray();
        // With no list in the advertisement the gathered one is used, and the service scanned for
        // moves to the front: 1800, 180A, 7801 becomes 7801, 1800, 180A.
        QTest::newRow("gathered services: the wanted one first")
            << std::optional<QString>(QStringLiteral("1401A0")) << QString() << std::optional<QList<QUuid>>()
            << sorted << std::optional<QByteArray>() << QStringLiteral("1401A0")
            << QList<QUuid>{kVendor, uuid16(0x1800), uuid16(0x180A)} << QByteArray();
        QTest::newRow("manufacturer data of the advertisement")
            << std::optional<QString>(QStringLiteral("1401A0")) << QString()
            << std::optional<QList<QUuid>>({kVendor}) << QList<QUuid>{}
            << std::optional<QByteArray>(QByteArray::fromHex("3412abcd")) << QStringLiteral("1401A0")
            << QList<QUuid>{kVendor} << QByteArray::fromHex("3412abcd");
        // One byte can't hold the two-byte company id, so the data is expected empty. As the
        // optional is set, the gathered bytes don't step in either.
        QTest::newRow("manufacturer data without a company id")
            << std::optional<QString>(QStringLiteral("1401A0")) << QString()
            << std::optional<QList<QUuid>>({kVendor}) << QList<QUuid>{}
            << std::optional<QByteArray>(QByteArray::fromHex("34")) << QStringLiteral("1401A0")
            << QList<QUuid>{kVendor} << QByteArray();
        // A device without any name is still reported, with an empty one.
        QTest::newRow("no name") << std::optional<QString>() << QString()
                                 << std::optional<QList<QUuid>>({kVendor}) << QList<QUuid>{}
                                 << std::optional<QByteArray>() << QString() << QList<QUuid>{kVendor}
                                 << QByteArray();
    }

    void advertisementRecords()
    {
        QFETCH(std::optional<QString>, localName);
        QFETCH(QString, cachedName);
        QFETCH(std::optional<QList<QUuid>>, advertised);
        QFETCH(QList<QUuid>, gathered);
        QFETCH(std::optional<QByteArray>, manufacturer);
        QFETCH(QString, name);
        QFETCH(QList<QUuid>, services);
        QFETCH(QByteArray, manufacturerData);

        Seam seam;
        // The scan has to be running before the report is emitted, as reports outside a scan are
        // dropped. Its filter is also what decides which gathered service goes first.
        seam.central.scanForPeripherals({kVendor});
        StackDevice device = bandInfo(QStringLiteral("11:22:33:44:55:66"), cachedName);
        device.serviceUuids = gathered;
        device.manufacturerData = QByteArray::fromHex("7856ef"); // gathered from another advertisement
        Q_EMIT seam.stack->advertisementSeen(AdvertisementReport{device, localName, advertised, manufacturer});
        QTRY_COMPARE(seam.d.advertisements.size(), 1);
        const Advertisement ad = seam.d.advertisements.first();
        QCOMPARE(ad.localName, name);
        QCOMPARE(ad.serviceUuids, services);
        // When the advertisement carried no manufacturer data, the gathered 7856ef is expected and
        // the row's own column is not looked at; the empty value in those rows is only a filler.
        QCOMPARE(ad.manufacturerData, manufacturer ? manufacturerData : QByteArray::fromHex("7856ef"));
    }

    void advertisementsReportedOncePerScanUnlessTheyChange()
    {
        Seam seam;
        // Both of these must be filtered out: one lists a service other than the wanted one, the
        // other has a list that is set but empty, which does not count as a match.
        const AdvertisementReport unwanted{bandInfo(QStringLiteral("11:00:00:00:00:01"), QStringLiteral("1OTHER")), {},
                                           QList<QUuid>{uuid16(0x180D)}, {}};
        const AdvertisementReport noServices{bandInfo(QStringLiteral("11:00:00:00:00:02"), QStringLiteral("1EMPTY")),
                                             {}, QList<QUuid>{}, {}};
        AdvertisementReport band{bandInfo(), QStringLiteral("1401A0"), QList<QUuid>{kVendor}, {}};
        Q_EMIT seam.stack->advertisementSeen(band); // no scan yet
        seam.central.scanForPeripherals({kVendor});
        // Four reports give one event: the first two don't match the filter, and the second copy
        // of the band is the same as the first.
        for (const AdvertisementReport &r : {unwanted, noServices, band, band})
            Q_EMIT seam.stack->advertisementSeen(r);
        // A changed name makes the advertisement new within the same scan, which gives the second
        // event.
        band.localName = QStringLiteral("0401A01A2B3C4D"); // paired: now in normal mode
        Q_EMIT seam.stack->advertisementSeen(band);
        QTRY_COMPARE(seam.d.advertisements.size(), 2);
        // A new scan forgets what the last one reported, so the unchanged band is reported again
        // as the third event.
        seam.central.scanForPeripherals({kVendor});
        Q_EMIT seam.stack->advertisementSeen(band);
        QTRY_COMPARE(seam.d.advertisements.size(), 3);
        QCOMPARE(seam.d.events, (QStringList{QStringLiteral("discover 1401A0"), QStringLiteral("discover 0401A01A2B3C4D"),
                                             QStringLiteral("discover 0401A01A2B3C4D")}));
        QVERIFY(seam.d.discovered.first() == seam.p); // the handle of the known address
        // A scan for everything reports even an advertisement that carries nothing, once.
        const AdvertisementReport nothing{bandInfo(QStringLiteral("11:00:00:00:00:03"), QString()), {},
                                          QList<QUuid>{}, {}};
        // An empty filter lets everything through, but repeats are still dropped: two copies of
        // the bare report and one of the band add two events, which makes five.
        seam.central.scanForPeripherals({});
        for (int i = 0; i < 2; ++i)
            Q_EMIT seam.stack->advertisementSeen(nothing);
        Q_EMIT seam.stack->advertisementSeen(band);
        QTRY_COMPARE(seam.d.advertisements.size(), 5);
        QCOMPARE(seam.d.events.at(3), QStringLiteral("discover "));
        seam.central.stopScan();
        QVERIFY(!seam.stack->isScanning());
    }

    void discoveryMapsServicesAndCharacteristics()
    {
        Seam seam;
        seam.open();
        QCOMPARE(seam.p->services().size(), 2);
        QCOMPARE(seam.p->services().at(0)->uuid(), uuid16(0x180A));
        const CharacteristicPtr status = seam.characteristic(kStatus);
        {
            // The inner scope lets go of the service before the reconnection, so the test itself
            // holds no reference to it when it later checks that the old characteristic has no
            // service.
            const ServicePtr vendor = seam.p->services().at(1);
            QCOMPARE(vendor->uuid(), kVendor);
            QCOMPARE(vendor->characteristics().size(), 6);
            QCOMPARE(status->properties(), quint8(PropertyNotify | PropertyRead));
            QVERIFY(status->service() == vendor);
        }

        // After a reconnection the old handles point nowhere, and nothing is done with them.
        const CharacteristicPtr oldCommand = seam.characteristic(kCommand);
        seam.central.cancelPeripheralConnection(seam.p);
        QTRY_COMPARE(seam.d.events, QStringList{QStringLiteral("disconnect")});
        seam.open();
        QVERIFY(!oldCommand->service());
        // Cleared after the second open(), so that an empty list proves that neither the write nor
        // the read through an old handle reached the stack.
        seam.stack->calls.clear();
        seam.central.writeValue(seam.p, QByteArray::fromHex("22"), oldCommand);
        seam.central.readValue(seam.p, status);
        QVERIFY(seam.stack->calls.isEmpty());
    }

    void subscriptionWritesWhatTheCharacteristicOffers_data()
    {
        // The call column is the line the fake stack records, ending in the bytes written to the
        // descriptor: 0100 for notifications, 0200 for indications, 0000 for off, each a
        // little-endian 16-bit value. An empty call means the stack must not be asked at all, and
        // the request fails in the central.
        QTest::addColumn<QUuid>("uuid");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("event");
        QTest::newRow("notify") << kNotify << true << QStringLiteral("configure 8a82 0100") << QStringLiteral("notifying 1");
        QTest::newRow("indicate") << kIndicate << true << QStringLiteral("configure 8a84 0200")
                                  << QStringLiteral("notifying 1");
        QTest::newRow("off") << kNotify << false << QStringLiteral("configure 8a82 0000") << QStringLiteral("notifying 0");
        QTest::newRow("no descriptor") << kCommand << true << QString() << QStringLiteral("notifying 0 error");
    }

    void subscriptionWritesWhatTheCharacteristicOffers()
    {
        QFETCH(QUuid, uuid);
        QFETCH(bool, enabled);
        QFETCH(QString, call);
        QFETCH(QString, event);
        Seam seam;
        seam.open();
        // Drops what connecting and discovering may have recorded, so that the final comparison is
        // exact.
        seam.stack->calls.clear();
        seam.central.setNotifyValue(seam.p, enabled, seam.characteristic(uuid));
        QTRY_COMPARE(seam.d.events, QStringList{event});
        QCOMPARE(seam.stack->calls, call.isEmpty() ? QStringList() : QStringList{call});
    }

    void writesCompleteOnTheDevicesConfirmationOnly()
    {
        Seam seam;
        seam.open();
        // From here the fake confirms nothing by itself; the test emits the device's
        // confirmations. It is turned off only after open(), which needs the answers.
        seam.stack->setAnswering(false);
        seam.stack->calls.clear();
        seam.central.writeValue(seam.p, QByteArray::fromHex("2201"), seam.characteristic(kCommand));
        // Gives a queued event the chance to arrive. Without it the list would be empty in any
        // case and the check would prove nothing.
        Seam::settle();
        QVERIFY(seam.d.events.isEmpty());
        Q_EMIT seam.vendor()->characteristicWritten(kCommand, QByteArray::fromHex("2201"));
        QTRY_COMPARE(seam.d.events, QStringList{QStringLiteral("written")});
        // A confirmation nobody waits for is ignored.
        Q_EMIT seam.vendor()->characteristicWritten(kCommand, QByteArray::fromHex("2201"));
        // Without response: no confirmation will come, so it is reported at once.
        seam.central.writeValue(seam.p, QByteArray::fromHex("02"), seam.characteristic(kQuickCommand));
        // kFixed can only be read, so this write is refused with an error before it reaches the
        // stack. That is why three events stand against two recorded calls.
        seam.central.writeValue(seam.p, QByteArray::fromHex("03"), seam.characteristic(kFixed));
        QTRY_COMPARE(seam.d.events.size(), 3);
        QCOMPARE(seam.d.events, (QStringList{QStringLiteral("written"), QStringLiteral("written"),
                                             QStringLiteral("written error")}));
        QCOMPARE(seam.stack->calls,
                 (QStringList{QStringLiteral("write 8a81 2201 response"), QStringLiteral("write 8a85 02 no-response")}));
    }

    void errorsReachTheOperationThatFailed()
    {
        Seam seam;
        seam.open();
        seam.stack->setAnswering(false);
        // Two reads, a write and a subscription are left waiting together, so that each answer
        // below has to find its own operation.
        seam.central.readValue(seam.p, seam.characteristic(kStatus));
        seam.central.readValue(seam.p, seam.characteristic(kFixed));
        seam.central.writeValue(seam.p, QByteArray::fromHex("2201"), seam.characteristic(kCommand));
        seam.central.setNotifyValue(seam.p, true, seam.characteristic(kNotify));
        // Refused within the central, so its error is the first event although it was requested
        // last.
        seam.central.readValue(seam.p, seam.characteristic(kCommand)); // not readable
        FakeStackService *vendor = seam.vendor();
        // A failure names only the kind of operation, not the characteristic, so it goes to the
        // one waiting of that kind: this one passes over both earlier reads and ends the write.
        // The read failure then goes to the read of kStatus, which was asked for first, and the
        // read of kFixed still gets its answer.
        Q_EMIT vendor->failed(StackService::Failure::Write, QStringLiteral("write refused"));
        Q_EMIT vendor->failed(StackService::Failure::Read, QStringLiteral("read refused"));
        Q_EMIT vendor->characteristicRead(kFixed, QByteArrayLiteral("fixed"));
        Q_EMIT vendor->failed(StackService::Failure::ConfigurationWrite, QStringLiteral("descriptor refused"));
        // Errors and answers that no operation waits for, and values of unknown characteristics.
        Q_EMIT vendor->failed(StackService::Failure::Other, QStringLiteral("odd"));
        // No read is waiting any more, so this failure and the value after it must leave neither
        // an event nor a stored value.
        Q_EMIT vendor->failed(StackService::Failure::Read, QStringLiteral("late"));
        Q_EMIT vendor->characteristicRead(kStatus, QByteArray::fromHex("ff"));
        Q_EMIT vendor->characteristicChanged(uuid16(0x9999), QByteArray::fromHex("ff"));
        QTRY_COMPARE(seam.d.events.size(), 5);
        // The wait ends as soon as five events are there; this lets a sixth show itself before the
        // lists are compared.
        Seam::settle();
        // The order is that of completion, not of request. 6669786564 is the text "fixed" in hex.
        QCOMPARE(seam.d.events,
                 (QStringList{QStringLiteral("value Reading is not permitted."), QStringLiteral("written error"),
                              QStringLiteral("value read refused"), QStringLiteral("value 6669786564"),
                              QStringLiteral("notifying 0 error")}));
        QCOMPARE(seam.characteristic(kStatus)->value(), QByteArray()); // never a stale read
    }

    void disconnectInTheMiddleOfDiscovery()
    {
        Seam seam;
        seam.central.connectPeripheral(seam.p);
        // Asked for without waiting for the connect event; the two events still have to arrive in
        // order.
        seam.central.discoverServices(seam.p);
        QTRY_COMPARE(seam.d.events, (QStringList{QStringLiteral("connect"), QStringLiteral("services")}));
        // Keeps the characteristic discovery open, so that the link ends in the middle of it.
        seam.stack->setAnswering(false);
        seam.central.discoverCharacteristics(seam.p, seam.p->services().at(1));
        // Fetched while the link still exists. The late signal below is emitted from this object,
        // so it has to outlive the disconnected signal: the central must not delete the link
        // inside that handler.
        FakeStackService *vendor = seam.vendor();
        Q_EMIT seam.stack->link()->disconnected();
        Q_EMIT vendor->detailsDiscovered(); // too late
        QTRY_COMPARE(seam.d.events.size(), 3);
        Seam::settle();
        // With three events in all and the disconnect last, the interrupted discovery has reported
        // nothing, neither a result nor an error.
        QCOMPARE(seam.d.events.last(), QStringLiteral("disconnect"));
        QCOMPARE(seam.p->state(), PeripheralState::Disconnected);
        QVERIFY(seam.p->services().at(1)->characteristics().isEmpty());
        QVERIFY(!seam.stack->link()); // the stack's link is gone
    }

    void eventsAfterTheLinkEndedAreIgnored()
    {
        Seam seam;
        // With the fake silent, the connection stays pending until the test speaks for the link.
        seam.stack->setAnswering(false);
        seam.central.connectPeripheral(seam.p);
        FakeStackLink *pending = seam.stack->link();
        seam.central.cancelPeripheralConnection(seam.p);
        Q_EMIT pending->connected(); // comes up after it was cancelled
        Q_EMIT pending->failed(QStringLiteral("late"));
        // Cancelling a pending connection gives one disconnect event, and the late success and
        // failure add neither a connect nor a fail.
        QTRY_COMPARE(seam.d.events, QStringList{QStringLiteral("disconnect")});
        QCOMPARE(seam.p->state(), PeripheralState::Disconnected);

        // open() depends on the fake's answers, so they are turned on again. The list holds only
        // the disconnect at this point, so it can't end the waits in open() early.
        seam.stack->setAnswering(true);
        seam.open();
        FakeStackService *vendor = seam.vendor();
        FakeStackLink *link = seam.stack->link();
        seam.central.cancelPeripheralConnection(seam.p);
        // Both signals come after the cancel: the value must not be passed on, and the link's own
        // disconnect must not be reported a second time.
        Q_EMIT vendor->characteristicChanged(kNotify, QByteArray::fromHex("01"));
        Q_EMIT link->disconnected();
        QTRY_COMPARE(seam.d.events, QStringList{QStringLiteral("disconnect")});
        // The wait above is met by the first disconnect; this gives a duplicate time to arrive
        // before the same comparison is made again.
        Seam::settle();
        QCOMPARE(seam.d.events, QStringList{QStringLiteral("disconnect")});
        QVERIFY(seam.stack->calls.contains(QStringLiteral("disconnect")));
    }

    void adapterStateFollowsTheStack()
    {
        Seam seam;
        QCOMPARE(seam.d.states, QList<ManagerState>{ManagerState::PoweredOn});
        seam.central.scanForPeripherals({});
        // The first argument says whether an adapter is there, the second whether it is on. Losing
        // power ends the scan at once, which is why the next check doesn't wait.
        seam.stack->setAdapter(true, false);
        QVERIFY(!seam.central.isScanning());
        // No adapter at all is Unsupported, unlike one that is switched off. Both changes happen
        // before the event loop runs again, and each must still be reported, in order.
        seam.stack->setAdapter(false, false);
        QTRY_COMPARE(seam.d.states, (QList<ManagerState>{ManagerState::PoweredOn, ManagerState::PoweredOff,
                                                         ManagerState::Unsupported}));
    }
};

// The waits and settle() need an event loop, so this test runs with a core application, though
// without a GUI.
KORVANE_TEST_GUILESS_MAIN(TestQtCentral)
#include "tst_qtcentral.moc"
