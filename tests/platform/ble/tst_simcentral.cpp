#include "platform/ble/simcentral.h"
#include "support/manualclock.h"
#include "recordingdelegate.h"
#include "support/testmain.h"

#include <QTest>

using namespace ble;
using namespace std::chrono_literals;

namespace {
class EchoPeripheral : public SimPeripheral
{
public:
    EchoPeripheral()
    {
        setAdvertisement({QStringLiteral("1ECHO1"), {uuid16(0x7801)}, QByteArray::fromHex("3412ab")});
        setGattTable({{uuid16(0x7801),
                       {{uuid16(0x8A81), PropertyWrite, {}},
                        {uuid16(0x8A82), PropertyNotify, {}},
                        {uuid16(0x8A83), PropertyRead, QByteArrayLiteral("hi")}}}});
    }
    bool dropOnWrite = false;

protected:
    void writeReceived(const QUuid &, const QByteArray &data) override
    {
        if (dropOnWrite)
            dropConnection();
        else
            notify(uuid16(0x8A82), data);
    }
};
/// A central with one echo device in range.
struct Rig
{
    ScopedManualClock clock;
    SimCentral central;
    RecordingDelegate d;
    EchoPeripheral echo;
    PeripheralPtr p;
    Rig()
    {
        central.setDelegate(&d);
        central.addPeripheral(&echo);
        p = central.handleFor(&echo);
    }
};
} // namespace

class TestSimCentral : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scanReportsEachPeripheralOncePerScanAndFilters()
    {
        Rig rig;
        auto &[clock, central, d, echo, p] = rig;
        central.scanForPeripherals({uuid16(0x7802)});
        clock->advance(1s);
        QVERIFY(d.discovered.isEmpty());
        central.scanForPeripherals({uuid16(0x7801)});
        clock->advance(1s);
        QCOMPARE(d.discovered.size(), 1);
        QCOMPARE(d.advertisements.first().manufacturerData, QByteArray::fromHex("3412ab"));
        clock->advance(10s);
        QCOMPARE(d.discovered.size(), 1);
        // A changed advertisement is seen again by the running scan.
        echo.setAdvertisement({QStringLiteral("0ECHO1"), {uuid16(0x7801)}, {}});
        clock->advance(1s);
        QCOMPARE(d.discovered.size(), 2);
        QCOMPARE(d.states, (QList<ManagerState>{ManagerState::PoweredOn}));
    }

    void fullConversationInVirtualTime()
    {
        Rig rig;
        auto &[clock, central, d, echo, p] = rig;
        central.connectPeripheral(p);
        QCOMPARE(p->state(), PeripheralState::Connecting);
        QVERIFY(!d.events.contains(QStringLiteral("connect"))); // never inside the call
        clock->advance(10ms);
        QCOMPARE(p->state(), PeripheralState::Connected);
        central.discoverServices(p);
        clock->advance(10ms);
        QCOMPARE(p->services().size(), 1);
        central.discoverCharacteristics(p, p->services().first());
        clock->advance(10ms);
        const auto chars = p->services().first()->characteristics();
        QCOMPARE(chars.size(), 3);
        central.readValue(p, chars.at(2));
        central.setNotifyValue(p, true, chars.at(1));
        clock->advance(10ms);
        central.writeValue(p, QByteArray::fromHex("2201"), chars.at(0));
        central.writeValue(p, QByteArray::fromHex("01"), chars.at(2)); // not writable
        clock->advance(20ms);
        central.cancelPeripheralConnection(p);
        QCOMPARE(p->state(), PeripheralState::Disconnected);
        clock->advance(10ms);
        QCOMPARE(d.events, (QStringList{QStringLiteral("state 5"), QStringLiteral("connect"), QStringLiteral("services"),
                                        QStringLiteral("characteristics 3"), QStringLiteral("value 6869"),
                                        QStringLiteral("notifying 1"), QStringLiteral("written"),
                                        QStringLiteral("written error"), QStringLiteral("value 2201"),
                                        QStringLiteral("disconnect")}));
        QVERIFY(!echo.isConnected());
    }

    void connectBehavioursAndDrops()
    {
        Rig rig;
        auto &[clock, central, d, echo, p] = rig;
        clock->advance(1ms);
        d.events.clear();

        echo.setConnectBehaviour(SimPeripheral::ConnectBehaviour::Refuse);
        central.connectPeripheral(p);
        clock->advance(1s);
        QCOMPARE(d.events, QStringList{QStringLiteral("fail")});

        echo.setConnectBehaviour(SimPeripheral::ConnectBehaviour::Ignore);
        central.connectPeripheral(p);
        clock->advance(60s);
        QCOMPARE(d.events.size(), 1);
        central.cancelPeripheralConnection(p);
        clock->advance(1s);
        QCOMPARE(d.events.last(), QStringLiteral("disconnect"));

        // A link dropped by the device: pending answers of that link never arrive.
        echo.setConnectBehaviour(SimPeripheral::ConnectBehaviour::Accept);
        echo.dropOnWrite = true;
        central.connectPeripheral(p);
        clock->advance(10ms);
        central.discoverServices(p);
        clock->advance(10ms);
        central.discoverCharacteristics(p, p->services().first());
        clock->advance(10ms);
        d.events.clear();
        central.writeValue(p, QByteArray::fromHex("22"), p->services().first()->characteristics().first());
        central.readValue(p, p->services().first()->characteristics().at(2));
        clock->advance(1s);
        QCOMPARE(d.events, QStringList{QStringLiteral("disconnect")});

        // Powering off ends links and the scan, and is reported.
        central.scanForPeripherals({});
        central.setState(ManagerState::PoweredOff);
        QVERIFY(!central.isScanning());
        clock->advance(1s);
        QCOMPARE(d.states.last(), ManagerState::PoweredOff);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestSimCentral)
#include "tst_simcentral.moc"
