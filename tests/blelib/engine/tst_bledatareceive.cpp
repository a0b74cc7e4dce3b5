#include "blerig.h"
#include "support/testmain.h"

#include <QTest>

using namespace std::chrono_literals;
using Step = SimPedometerBand::Step;

namespace {

/// Seconds on the device clock for a wall-clock time on 2026-12-13.
quint32 deviceClockAt(int hour, int minute)
{
    return quint32(VDFormatConverter::utcOfWallClock(QDateTime(QDate(2026, 12, 13), QTime(hour, minute))));
}

QList<QByteArray> halfHourPackets(int count)
{
    QList<QByteArray> packets;
    for (int i = 0; i < count; ++i)
        packets << SimPedometerBand::pedometerPacket(100 + i, deviceClockAt(0, 0) + 1800 * i, 30, 50);
    return packets;
}

/// A rig whose band is paired and whose record is in the measure-device list.
struct PairedRig : BleRig
{
    VDDeviceInfoPtr device;
    PairedRig()
    {
        device = pair();
        if (device)
            manager.addMeasureDevice(device);
    }
};

// The data-receive service against the simulated band: it finds the paired band by its
// id, syncs it, hands over every record and the connection states in order, and scans again.
class TestBleDataReceive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void syncDeliversEveryRecordAndTheConnectStatesInOrder()
    {
        PairedRig rig;
        QVERIFY(rig.device);
        rig.band.setPackets(halfHourPackets(3));
        rig.band.setAdvertiseAfterSync(false);
        const int scansBefore = rig.central.scanStarts();
        QVERIFY(rig.manager.startDataReceiveService(&rig.data));
        QCOMPARE(rig.manager.currentWorkStatus(), 3);
        rig.run(1s);

        const QString id = rig.device->broadcastId();
        QCOMPARE(rig.data.events, (QStringList{QStringLiteral("state 1 ") + id, QStringLiteral("record 100"),
                                               QStringLiteral("record 101"), QStringLiteral("record 102"),
                                               QStringLiteral("state 3 ") + id}));
        const VDPedometerData &first = rig.data.records.first();
        QCOMPARE(first.date(), QStringLiteral("2026-12-13 00:00:00"));
        QCOMPARE(rig.data.records.last().date(), QStringLiteral("2026-12-13 01:00:00"));
        QCOMPARE(first.deviceId(), QStringLiteral("A1B2C3D4E5F6"));
        QCOMPARE(first.broadcastId(), id);
        QCOMPARE(first.exerciseTime(), 30);
        QCOMPARE(first.distance(), 50);
        QCOMPARE(first.battery(), 7);

        // The band took the answer and the clock, and is done.
        QCOMPARE(rig.band.answersAccepted(), 2); // pairing and sync
        QCOMPARE(rig.band.syncsCompleted(), 1);
        QVERIFY(rig.band.packets().isEmpty());
        // Scanning again, with the 60 s restart armed.
        QCOMPARE(rig.manager.currentWorkStatus(), 3);
        QVERIFY(rig.manager.bleConnector()->isScanning());
        QVERIFY(rig.manager.isRestartScanTimerArmed());
        QCOMPARE(rig.central.scanStarts(), scansBefore + 2);
        rig.run(60s, 1s);
        QCOMPARE(rig.central.scanStarts(), scansBefore + 3);
        QCOMPARE(rig.data.records.size(), 3);
    }

    void theScanRestartsEverySixtySecondsWhileNoDeviceIsFound()
    {
        BleRig rig;
        // No device added: the service starts, runs no scan, and its timer keeps firing.
        QVERIFY(rig.manager.startDataReceiveService(&rig.data));
        QVERIFY(!rig.manager.bleConnector()->isScanning());
        QVERIFY(rig.log.contains(QStringLiteral("Error!can't start scan ,because of no services ")));
        rig.run(181s, 1s);
        QCOMPARE(rig.log.lines().filter(QStringLiteral("Error!can't start scan")).size(), 4);
        QVERIFY(rig.manager.isRestartScanTimerArmed());
        // A band in pairing mode is not a measure device.
        QCOMPARE(rig.band.connectionCount(), 0);
    }

    void theServiceOnlyStartsWhenFree()
    {
        BleRig rig;
        rig.manager.searchVdBleDevice(QList<int>{4}, 2, [](const VDDeviceInfoPtr &) {});
        QVERIFY(!rig.manager.startDataReceiveService(&rig.data));
        QVERIFY(rig.log.contains(QStringLiteral("Failed to start data receive service for working status...")));
        QVERIFY(!rig.manager.startDataReceiveService(nullptr));
        rig.manager.stopSearch();
        QVERIFY(rig.manager.startDataReceiveService(&rig.data));
    }

    void sevenDaysOfHalfHourRecordsArriveWhole()
    {
        PairedRig rig;
        rig.band.setPackets(halfHourPackets(336));
        rig.band.setAdvertiseAfterSync(false);
        rig.manager.startDataReceiveService(&rig.data);
        rig.run(12s);
        QCOMPARE(rig.data.records.size(), 336);
        for (int i = 0; i < 336; ++i)
            QCOMPARE(rig.data.records.at(i).walkSteps(), 100 + i);
        QCOMPARE(rig.data.states().size(), 2);
        // The records streamed on around the clock and the disconnect command, and the band
        // hung up only after the last one.
        const QList<QByteArray> commands = rig.band.commandsReceived();
        const QList<int> sentAt = rig.band.recordsSentAtCommands();
        const qsizetype clock = commands.size() - 2;
        QCOMPARE(commands.at(clock).at(0), char(0x02));
        QCOMPARE(commands.at(clock + 1), QByteArray(1, char(0x22)));
        QVERIFY(sentAt.at(clock) > 0 && sentAt.at(clock + 1) < 336);
        QCOMPARE(rig.band.syncsCompleted(), 1);
    }

    void aWeekOfRecordsThroughTheRealBackend_data()
    {
        QTest::addColumn<int>("shortest");
        QTest::addColumn<int>("longest");
        QTest::newRow("one per connection interval") << 8 << 30;
        QTest::newRow("all within one pass of the event loop") << 0 << 0;
    }

    void aWeekOfRecordsThroughTheRealBackend()
    {
        QFETCH(int, shortest);
        QFETCH(int, longest);
        TestEnv env;
        ScopedManualClock clock;
        BleLogCapture log;
        auto *stack = new FakeBluetoothStack;
        ScriptedBand band(stack);
        ble::QtCentral central{std::unique_ptr<ble::BluetoothStack>(stack)};
        VDBLEDeviceManager manager{&central};
        DataRecorder data;
        band.setConnectionInterval(std::chrono::milliseconds(shortest), std::chrono::milliseconds(longest));
        band.setRecords(halfHourPackets(336));
        manager.addMeasureDevice(ScriptedBand::pairedRecord());
        clock->advance(5ms);
        manager.startDataReceiveService(&data);
        band.advertise();
        for (int i = 0; i < 3000 && data.states().size() < 2; ++i)
            clock->advance(5ms);
        QCOMPARE(data.records.size(), 336);
        for (int i = 0; i < 336; ++i)
            QCOMPARE(data.records.at(i).walkSteps(), 100 + i);
        QCOMPARE(data.states(), (QStringList{QStringLiteral("state 1 1A2B3C4D"), QStringLiteral("state 3 1A2B3C4D")}));
        QVERIFY(!log.contains(QStringLiteral("Failed to upload data...")));
    }

    void failedSyncsScanAgain_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("withinSeconds");
        QTest::addColumn<int>("records");
        QTest::newRow("refuses connections") << 0 << 1 << 0;
        QTest::newRow("drops the link after the first packet") << 1 << 1 << 1;
        QTest::newRow("checks the answer wrongly") << 2 << 1 << 0;
        // A short random number is ignored; the band hangs up when the link stays silent.
        QTest::newRow("sends short packets") << 3 << 21 << 0;
        QTest::newRow("no command characteristic") << 4 << 21 << 0;
        // Records stream on while the clock is written: as many as were out arrive.
        QTest::newRow("drops the link on the clock") << 5 << 1 << -1;
        // The stored password is missing: the engine declines the sync.
        QTest::newRow("record without password") << 6 << 1 << 0;
    }

    void failedSyncsScanAgain()
    {
        QFETCH(int, failure);
        QFETCH(int, withinSeconds);
        QFETCH(int, records);
        PairedRig rig;
        QVERIFY(rig.device);
        SimPedometerBand &band = rig.band;
        band.setPackets(halfHourPackets(2));
        switch (failure) {
        case 0: band.setConnectBehaviour(ble::SimPeripheral::ConnectBehaviour::Refuse); break;
        case 1: band.setDropAt(Step::Packets); break;
        case 2: band.setCheckAnswerWrongly(true); break;
        case 3: band.setSendShortPackets(true); break;
        case 4: band.setOmitCommandCharacteristic(true); break;
        case 5: band.setDropAt(Step::Clock); break;
        case 6: rig.device->setPassword(QString()); break;
        }
        // Failed syncs are repeated whenever the band is seen again; stop it after the first.
        int failures = 0;
        rig.manager.startDataReceiveService(&rig.data);
        for (int i = 0; i < withinSeconds * 1000 && failures == 0; ++i) {
            rig.clock->advance(1ms);
            failures = rig.log.lines().filter(QStringLiteral("Failed to upload data...")).size();
        }
        QCOMPARE(failures, 1);
        band.setAdvertising(false);
        rig.run(100ms);
        QCOMPARE(rig.data.records.size(), band.recordsSent());
        if (records >= 0)
            QCOMPARE(rig.data.records.size(), records);
        QCOMPARE(band.syncsCompleted(), 0);
        // The service scans again instead of stopping for good.
        QCOMPARE(rig.manager.currentWorkStatus(), 3);
        QVERIFY(rig.manager.bleConnector()->isScanning());
        QVERIFY(rig.manager.isRestartScanTimerArmed());
        QCOMPARE(rig.manager.protocolHandleCenter()->currentWorkingStatus(), 0);
        const QString id = rig.device->broadcastId();
        if (failure == 0)
            QCOMPARE(rig.data.states(), QStringList(6, QStringLiteral("state 2 ") + id));
        else if (failure == 6)
            QVERIFY(rig.data.states().isEmpty());
        else
            QCOMPARE(rig.data.states().last(), QStringLiteral("state 3 ") + id);
    }

    void aDeclinedDeviceWaitsForTheScanRestart()
    {
        // Without its password the engine declines the band at once; the rescan sees the
        // band straight away, so without a pause it would be declined again and again.
        PairedRig rig;
        QVERIFY(rig.device);
        rig.band.setPackets(halfHourPackets(1));
        rig.device->setPassword(QString());
        const auto declines = [&rig] {
            return rig.log.lines().filter(QStringLiteral("Failed to upload data...")).size();
        };
        rig.manager.startDataReceiveService(&rig.data);
        rig.run(59s, 100ms);
        QCOMPARE(declines(), 1);
        QVERIFY(rig.manager.bleConnector()->isScanning());
        QVERIFY(rig.manager.isRestartScanTimerArmed());
        rig.run(2s, 100ms);
        QCOMPARE(declines(), 2);
        QCOMPARE(rig.manager.currentWorkStatus(), 3);
        QVERIFY(rig.data.records.isEmpty());
    }

    void aSyncedBandRestsUntilTheScanRestart_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("synced") << false;
        QTest::newRow("failed") << true;
    }

    void aSyncedBandRestsUntilTheScanRestart()
    {
        // A band goes on advertising after its sync: the scan that resumes must not connect
        // it again at once, over and over, but at the next scan restart a minute later.
        QFETCH(bool, fails);
        PairedRig rig;
        QVERIFY(rig.device);
        rig.band.setPackets(halfHourPackets(2));
        rig.band.setCheckAnswerWrongly(fails);
        const int pairing = rig.band.connectionCount();
        rig.manager.startDataReceiveService(&rig.data);
        rig.run(59s, 100ms);
        QCOMPARE(rig.band.connectionCount() - pairing, 1);
        QCOMPARE(rig.band.syncsCompleted(), fails ? 0 : 1);
        QVERIFY(rig.manager.bleConnector()->isScanning());
        rig.run(2s, 100ms);
        QCOMPARE(rig.band.connectionCount() - pairing, 2);
        QCOMPARE(rig.data.records.size(), fails ? 0 : 2);
    }

    void aPasswordPacketOutsidePairingIsIgnored()
    {
        // A band put back into pairing mode sends its password to a sync: it is not taken.
        PairedRig rig;
        rig.band.setPaired(QString());
        rig.band.setIdleTimeout(2s);
        VDProtocolHandleCenter *engine = rig.manager.protocolHandleCenter();
        rig.manager.startDataReceiveService(&rig.data);
        rig.manager.stopDataReceiveService();
        rig.search(); // stores the band's peripheral
        engine->uploadingWithDevice(rig.device, rig.central.handleFor(&rig.band),
                                    VDProtocolClassifier::protocolProcesses(rig.device, 1, {}), 0);
        rig.run(3s);
        QVERIFY(rig.log.contains(QStringLiteral("ignore password packet on step=operating_set_notify_for_characteristics")));
        QCOMPARE(rig.device->password(), QStringLiteral("1A2B3C4D"));
        QCOMPARE(engine->currentWorkingStatus(), 0);
    }

    void stoppingTheServiceDuringASyncScansNoMore()
    {
        PairedRig rig;
        rig.band.setPackets(halfHourPackets(2));
        rig.band.setDropAt(Step::Clock); // never reached: the stop comes first
        rig.band.setIdleTimeout(0ms);
        rig.band.setNeverSendPassword(true);
        rig.band.setSendShortPackets(true); // the sync stalls waiting for the random number
        rig.manager.startDataReceiveService(&rig.data);
        rig.run(200ms);
        QVERIFY(rig.band.isConnected());
        const int scans = rig.central.scanStarts();
        QVERIFY(rig.manager.stopDataReceiveService());
        QCOMPARE(rig.manager.currentWorkStatus(), 0);
        QVERIFY(rig.log.contains(QStringLiteral("Failed to upload data...")));
        rig.run(130s, 1s);
        QVERIFY(!rig.band.isConnected());
        QCOMPARE(rig.central.scanStarts(), scans);
        QVERIFY(!rig.manager.isRestartScanTimerArmed());
        // The task had ended when the link went: the state carries the device name.
        QCOMPARE(rig.data.states(), (QStringList{QStringLiteral("state 1 ") + rig.device->broadcastId(),
                                                 QStringLiteral("state 3 401A0")}));
    }

    void aConnectionThatComesUpAfterItsTaskEndedIsLetGo_data()
    {
        QTest::addColumn<bool>("searchAfterStop");
        QTest::newRow("the engine keeps the events") << false;
        QTest::newRow("a search took the events") << true;
    }

    void aConnectionThatComesUpAfterItsTaskEndedIsLetGo()
    {
        QFETCH(bool, searchAfterStop);
        PairedRig rig;
        rig.band.setIdleTimeout(0ms); // only the central ends the link
        rig.central.setLatency(2s);   // a slow radio: the connection comes up late
        rig.manager.startDataReceiveService(&rig.data);
        rig.run(3s, 100ms); // the band is seen and a connection is asked for
        QCOMPARE(rig.manager.protocolHandleCenter()->currentWorkingStatus(), int(VDProtocolHandleCenter::Syncing));
        QVERIFY(!rig.band.isConnected());
        rig.manager.stopDataReceiveService();
        if (searchAfterStop)
            rig.manager.searchVdBleDevice(QList<int>{4}, 2, [](const VDDeviceInfoPtr &) {});
        rig.run(3s, 100ms);
        QCOMPARE(rig.band.connectionCount(), 2); // the pairing's and the late one
        rig.run(3s, 100ms);
        QVERIFY(!rig.band.isConnected());
    }

    void settingRecordsReachTheirDevice()
    {
        PairedRig rig;
        QVERIFY(rig.device);
        VDProtocolHandleCenter *engine = rig.manager.protocolHandleCenter();
        QVERIFY(!rig.manager.setPedometerUserInfo(std::nullopt));
        QVERIFY(!rig.manager.setPedometerAlarmClock(std::nullopt));
        QVERIFY(!rig.manager.setProductUserInfo(std::nullopt));
        QVERIFY(!rig.manager.setVibrationVoice(std::nullopt));
        for (const char *line : {"Failed to set pedometer user info...", "Failed to set pedometer alarm clock...",
                                 "Failed to set product user info...", "Failed to set vibration voice..."})
            QVERIFY2(rig.log.contains(QString::fromLatin1(line)), line);

        // Kept for their device (its id in any case), the latest one wins; another device's stays out.
        VDPedometerUserInfo old;
        old.setDeviceId(rig.device->deviceId());
        old.setUserNo(1);
        old.setWeekStart(2);
        VDPedometerUserInfo forBand = old;
        forBand.setDeviceId(rig.device->deviceId().toLower());
        forBand.setWeekStart(1);
        VDPedometerAlarmClock forOther;
        forOther.setDeviceId(QStringLiteral("FFFFFFFFFFFF"));
        QVERIFY(rig.manager.setPedometerUserInfo(old));
        QVERIFY(rig.manager.setPedometerUserInfo(forBand));
        QVERIFY(rig.manager.setPedometerAlarmClock(forOther));
        QVERIFY(!engine->pedometerUserInfo() && !engine->alarmClock());

        rig.band.setPackets(halfHourPackets(1));
        rig.band.setAdvertiseAfterSync(false);
        rig.manager.startDataReceiveService(&rig.data);
        rig.run(2s);
        QCOMPARE(rig.band.syncsCompleted(), 1);
        const QList<QByteArray> commands = rig.band.commandsReceived();
        QVERIFY(commands.contains(forBand.userMessageCommandData()));
        QVERIFY(!commands.contains(old.userMessageCommandData()));
        QVERIFY(std::none_of(commands.cbegin(), commands.cend(),
                             [&forOther](const QByteArray &c) { return c == forOther.getData(); }));
        QVERIFY(!engine->pedometerUserInfo()); // a successful task drops what it wrote

        // Without a device id a record goes to the engine at once, for whichever device is next.
        VDPedometerUserInfo anyDevice;
        anyDevice.setWeekStart(2);
        QVERIFY(rig.manager.setPedometerUserInfo(anyDevice));
        QVERIFY(engine->pedometerUserInfo());
        QCOMPARE(engine->pedometerUserInfo()->weekStart(), 2);
    }

    void stoppingAtTheFinalWaitReportsNoFailure()
    {
        PairedRig rig;
        rig.band.setPackets(halfHourPackets(2));
        rig.band.setHangUpOnDisconnectCommand(false); // the sync waits for the band to hang up
        rig.band.setIdleTimeout(0ms);
        rig.manager.startDataReceiveService(&rig.data);
        rig.run(500ms);
        VDProtocolHandleCenter *engine = rig.manager.protocolHandleCenter();
        QCOMPARE(engine->currentWorkingflow(), int(OPERATING_UPLOADED_RESULTS_PROCESS));
        QCOMPARE(rig.data.records.size(), 2);
        rig.manager.stopDataReceiveService();
        rig.run(100ms);
        // The engine hung up itself; the disconnect ended the sync as a success.
        QVERIFY(!rig.band.isConnected());
        QVERIFY(!rig.log.contains(QStringLiteral("Failed to upload data...")));
        QVERIFY(!rig.log.contains(QStringLiteral("Error,failed to uploading data")));
        QCOMPARE(rig.manager.currentWorkStatus(), 0);
        QVERIFY(!rig.manager.bleConnector()->isScanning());
    }

    void bluetoothOffAndOnRestartsTheService()
    {
        PairedRig rig;
        rig.band.setAdvertising(false);
        bool lastPoweredOn = true;
        rig.manager.checkBluetoothStatus([&](bool poweredOn, bool) { lastPoweredOn = poweredOn; });
        rig.manager.startDataReceiveService(&rig.data);
        rig.run(100ms);
        QVERIFY(rig.manager.isBluetoothPowerOn());
        const int scans = rig.central.scanStarts();
        rig.central.setState(ble::ManagerState::PoweredOff);
        rig.run(100ms);
        QVERIFY(!rig.manager.isBluetoothPowerOn());
        QVERIFY(!lastPoweredOn);
        rig.central.setState(ble::ManagerState::PoweredOn);
        rig.run(100ms);
        QVERIFY(lastPoweredOn);
        QCOMPARE(rig.manager.currentWorkStatus(), 3);
        QCOMPARE(rig.central.scanStarts(), scans + 1);
        QVERIFY(rig.manager.isRestartScanTimerArmed());
        // Back in range, the band is found and synced.
        rig.band.setPackets(halfHourPackets(1));
        rig.band.setAdvertising(true);
        rig.run(1s);
        QCOMPARE(rig.data.records.size(), 1);
    }

    // The id a search gives a band in normal mode is the id the service recognises it by,
    // whatever the length of its advertised name.
    void aBandFoundByASearchIsRecognisedByTheSameId_data()
    {
        QTest::addColumn<QString>("advertised");
        QTest::addColumn<QString>("broadcastId");
        QTest::newRow("14 characters: the last 8") << "0401A0A1B2C3D4" << "A1B2C3D4";
        QTest::newRow("9 characters: the device name") << "0A1B2C3D4" << "A1B2C3D4";
        QTest::newRow("8 characters: the last one") << "0401A0B7" << "7";
        QTest::newRow("7 characters: the whole device name") << "0401A0B" << "401A0B";
        QTest::newRow("5 characters: the whole device name") << "0401A" << "401A";
    }
    void aBandFoundByASearchIsRecognisedByTheSameId()
    {
        QFETCH(QString, advertised);
        QFETCH(QString, broadcastId);
        BleRig rig;
        // A band paired before, whose whole advertised name is the mode digit and its id text.
        SimPedometerBand band{QString()};
        band.setPaired(advertised.mid(1));
        band.setPackets(halfHourPackets(2));
        band.setAdvertiseAfterSync(false);
        rig.central.addPeripheral(&band);

        VDDeviceInfoPtr found;
        rig.manager.searchVdBleDevice(QList<int>{4}, 1, [&found](const VDDeviceInfoPtr &d) { found = d; });
        rig.run(100ms);
        rig.manager.stopSearch();
        QVERIFY(found);
        QCOMPARE(found->broadcastId(), broadcastId);
        found->setPassword(VDFormatConverter::uint32toHexString(band.password()));
        QVERIFY(rig.manager.addMeasureDevice(found));
        QVERIFY(rig.manager.startDataReceiveService(&rig.data));
        rig.run(1s);
        QCOMPARE(band.syncsCompleted(), 1);
        QCOMPARE(rig.data.records.size(), 2);
        rig.manager.stopDataReceiveService();
        rig.central.removePeripheral(&band);
    }

    void measureDeviceList()
    {
        BleRig rig;
        auto band = std::make_shared<VDDeviceInfo>();
        band->setDeviceType(4);
        band->setBroadcastId(QStringLiteral("a1b2c3d4"));
        QVERIFY(rig.manager.addMeasureDevice(band));
        QVERIFY(rig.manager.addMeasureDevice(band));
        QCOMPARE(rig.manager.enableMeasureDeviceMap().keys(), QStringList{QStringLiteral("4A1B2C3D4")});
        QCOMPARE(rig.manager.enableScanDeviceType(), QList<int>{4});
        QVERIFY(!rig.manager.addMeasureDevice(nullptr));
        QVERIFY(!rig.manager.deleteMeasureDevice(QStringLiteral("ffffffff")));
        QVERIFY(rig.manager.deleteMeasureDevice(QStringLiteral("a1b2c3d4")));
        QVERIFY(rig.manager.enableMeasureDeviceMap().isEmpty());
        QVERIFY(!rig.manager.deleteMeasureDevice(QStringLiteral("a1b2c3d4")));
        QVERIFY(rig.log.contains(QStringLiteral("Failed to delete measure device,is nil...")));
        rig.manager.setMeasureDeviceList(QList<VDDeviceInfoPtr>{band, nullptr});
        QCOMPARE(rig.manager.enableMeasureDeviceMap().size(), 1);
        rig.manager.setMeasureDeviceList(std::nullopt);
        QVERIFY(rig.manager.enableMeasureDeviceMap().isEmpty());
        QVERIFY(rig.manager.enableScanDeviceType().isEmpty());
    }
};

} // namespace

KORVANE_TEST_GUILESS_MAIN(TestBleDataReceive)
#include "tst_bledatareceive.moc"
