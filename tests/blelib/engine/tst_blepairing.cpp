/*
 * Runs BLE pairings against a simulated pedometer band and checks what the client reports, what
 * the band received and what reached the log. Each test builds its own BleRig, so no state passes
 * from one test to the next. The usual path is a search that yields a device record, a pairing
 * request made with that record, and rig.run() to let the exchange proceed; rig.pair() covers that
 * whole way in one call. Results gather in rig.pairing, where status 1 is a success and 2 a
 * failure. Band behaviour has to be set before the pairing starts.
 */
#include "blerig.h"
#include "support/testmain.h"

#include <QTest>

using namespace std::chrono_literals;
using Step = SimPedometerBand::Step;

// Pairing a simulated pedometer band end to end: search, pair, the completed record,
// and every way a band can make the pairing fail.
class TestBlePairing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An unpaired band has no broadcast id yet, so the record found by the search must carry an
    // empty one while preparePair() is true. The work status is back at 0 afterwards, which a
    // following pairing request needs.
    void searchFindsTheBandInPairingMode()
    {
        BleRig rig;
        const VDDeviceInfoPtr found = rig.search();
        QVERIFY(found);
        QCOMPARE(found->deviceName(), QStringLiteral("401A0"));
        QCOMPARE(found->deviceType(), 4);
        QCOMPARE(found->protocolType(), QStringLiteral("A2"));
        QVERIFY(found->preparePair());
        QVERIFY(found->broadcastId().isEmpty());
        // QUuid gives lower-case digits, so the expected text is raised to upper case to match the
        // form kept in the record.
        QCOMPARE(found->peripheralIdentifier(), rig.band.identifier().toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(rig.manager.currentWorkStatus(), 0);
    }

    void pairingGivesTheCompletedRecord()
    {
        BleRig rig;
        rig.manager.setDebugModeWithPermissions(QStringLiteral("qzv")); // trace lines too
        // Read before the pairing and later compared exactly with both the broadcast id and the
        // clock the band took. If currentUTC() moved on before those values were taken, both
        // comparisons would fail.
        const quint64 clockAtStart = VDFormatConverter::currentUTC();
        const VDDeviceInfoPtr device = rig.pair();
        QVERIFY(device);
        QCOMPARE(rig.pairing.statuses, QList<int>{1});
        // The password the band sent (1A 2B 3C 4D on air) and the id written to it.
        QCOMPARE(device->password(), QStringLiteral("1A2B3C4D"));
        QCOMPARE(device->broadcastId().size(), 8);
        QCOMPARE(device->broadcastId(), rig.band.broadcastId());
        // Without a custom id, the broadcast id is made from the current time: the low 32 bits of
        // the UTC value as hex text. Four bytes at two digits each give the 8 characters checked
        // above.
        QCOMPARE(device->broadcastId(), VDFormatConverter::uint32toHexString(quint32(clockAtStart)));
        QCOMPARE(device->deviceId(), QStringLiteral("A1B2C3D4E5F6"));
        // The expected serial number comes from the same helper that converts device ids, so this
        // checks that the record holds the converted id, not that the conversion itself is right.
        QCOMPARE(device->deviceSn(), VDFormatConverter::translateDeviceIdToSN(QStringLiteral("A1B2C3D4E5F6")));
        QCOMPARE(device->modelNumber(), QStringLiteral("PB01"));
        QCOMPARE(device->firmwareVersion(), QStringLiteral("FW1.2.0"));
        QCOMPARE(device->maxUserQuantity(), 1);
        QCOMPARE(device->hardwareVersion(), QStringLiteral("HW2.0"));
        QCOMPARE(device->softwareVersion(), QStringLiteral("SW3.1"));
        QCOMPARE(device->manufactureName(), QStringLiteral("Band Works Ltd"));

        // The band took the clock, stored the id and now advertises in normal mode.
        QCOMPARE(rig.band.pairingsCompleted(), 1);
        // The expected value is a filled optional, so a band that never received a clock fails
        // here too.
        QCOMPARE(rig.band.lastClock(), std::optional<quint32>(quint32(clockAtStart)));
        QVERIFY(rig.band.advertisement().localName.endsWith(device->broadcastId()));
        QCOMPARE(rig.manager.currentWorkStatus(), 0);
        QVERIFY(!rig.manager.protocolHandleCenter()->isPairingTimeoutArmed());

        // Neither the password nor the answer to the band's challenge reached a log line.
        const QString answer = QString::fromLatin1(rig.band.commandsReceived().value(1).toHex());
        QVERIFY(answer.startsWith(QStringLiteral("20")));
        // Proves that the log did record the step that writes the answer. With an empty log the
        // loop below would pass without having checked a line.
        QVERIFY(rig.log.contains(QStringLiteral("next step is :operating_write_xor_results")));
        for (const QString &line : rig.log.lines()) {
            QVERIFY2(!line.contains(QStringLiteral("1A2B3C4D"), Qt::CaseInsensitive), qPrintable(line));
            // mid(2) cuts off the two digits of the leading 20 byte, so a command 20aabbcc would
            // be searched for as aabbcc. Case is ignored because toHex() writes lower case while a
            // log line might use upper case.
            QVERIFY2(!line.contains(answer.mid(2), Qt::CaseInsensitive), qPrintable(line));
        }
    }

    void customBroadcastIdIsWrittenToTheBand()
    {
        BleRig rig;
        // The id is set before the pairing, for device type 4, which is the type the band
        // advertises. It goes in as 12ab34cd and is expected in upper case both in the record and
        // on the band.
        QVERIFY(rig.manager.setCustomBroadcastID(QStringLiteral("12ab34cd"), QString(), QList<int>{4}));
        const VDDeviceInfoPtr device = rig.pair();
        QVERIFY(device);
        QCOMPARE(device->broadcastId(), QStringLiteral("12AB34CD"));
        QCOMPARE(rig.band.broadcastId(), QStringLiteral("12AB34CD"));
    }

    void aDropWhileReadingDeviceInformationReconnects()
    {
        BleRig rig;
        // The link drops twice at the device information step, so the third connection is the one
        // that completes: two lost plus one good makes the count of 3 below.
        rig.band.setDropAt(Step::DeviceInfo, 2);
        const VDDeviceInfoPtr device = rig.pair();
        QVERIFY(device);
        QCOMPARE(rig.band.connectionCount(), 3);
        QCOMPARE(rig.manager.protocolHandleCenter()->reconnectCount(), 0); // released with the success
    }

    // Qt Test runs this before the test of the same name without _data and calls that test once
    // per row. The failure number picks a case in its switch, withinSeconds is how long the
    // pairing gets to fail, and connections is how many links the band must have counted by then.
    // Refused or ignored attempts never become a connection and count 0.
    void failurePathsGiveNoRecordAndStatus2_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("withinSeconds");
        QTest::addColumn<int>("connections");
        // The band refuses every connection: five reconnects, then the pairing gives up.
        QTest::newRow("refuses connections") << 0 << 1 << 0;
        // The band never answers: each attempt ends at the 10 s connect timeout, six in all.
        QTest::newRow("never answers a connection") << 1 << 61 << 0;
        // Six connections are the first attempt plus five reconnects. In the rows after this one
        // the pairing gives up after a single connection.
        QTest::newRow("drops every link at once") << 2 << 2 << 6;
        QTest::newRow("drops the link after the subscription") << 3 << 2 << 1;
        QTest::newRow("no Device Information service") << 4 << 2 << 1;
        QTest::newRow("no notify characteristic") << 5 << 2 << 1;
        // Without a command characteristic nothing can be written; the band hangs up when idle.
        QTest::newRow("no command characteristic") << 6 << 21 << 1;
        // The 21 s of these rows stay well below the 70 s pairing timeout, so the failure has to
        // come from the band hanging up and not from that timeout.
        QTest::newRow("never sends its password") << 7 << 21 << 1;
        QTest::newRow("sends short packets") << 8 << 21 << 1;
        QTest::newRow("checks the answer wrongly") << 9 << 2 << 1;
        QTest::newRow("drops the link on the broadcast id") << 10 << 2 << 1;
    }

    void failurePathsGiveNoRecordAndStatus2()
    {
        QFETCH(int, failure);
        QFETCH(int, withinSeconds);
        QFETCH(int, connections);
        BleRig rig;
        SimPedometerBand &band = rig.band;
        // The numbers must stay in step with the rows of the data function. There is no default
        // branch: a row without a case would leave the band well behaved, the pairing would
        // succeed and the status check would fail.
        switch (failure) {
        case 0: band.setConnectBehaviour(ble::SimPeripheral::ConnectBehaviour::Refuse); break;
        case 1: band.setConnectBehaviour(ble::SimPeripheral::ConnectBehaviour::Ignore); break;
        // 100 is far more than the six attempts the client makes, so no attempt gets past the
        // connection.
        case 2: band.setDropAt(Step::Connected, 100); break;
        case 3: band.setDropAt(Step::Subscribed); break;
        case 4: band.setOmitDeviceInformation(true); break;
        case 5: band.setOmitNotifyCharacteristic(true); break;
        case 6: band.setOmitCommandCharacteristic(true); break;
        case 7: band.setNeverSendPassword(true); break;
        case 8: band.setSendShortPackets(true); break;
        case 9: band.setCheckAnswerWrongly(true); break;
        case 10: band.setDropAt(Step::BroadcastId); break;
        }
        const VDDeviceInfoPtr found = rig.search();
        QVERIFY(found);
        QVERIFY(rig.manager.pairWithVdDeviceInfo(found, &rig.pairing));
        rig.run(std::chrono::seconds(withinSeconds));
        QCOMPARE(rig.pairing.statuses, QList<int>{2});
        // A failure still delivers one entry, with a null record, so a client has to look at the
        // status before it uses the device.
        QCOMPARE(rig.pairing.devices, QList<VDDeviceInfoPtr>{nullptr});
        QCOMPARE(band.connectionCount(), connections);
        QCOMPARE(band.pairingsCompleted(), 0);
        QCOMPARE(rig.manager.currentWorkStatus(), 0);
        QCOMPARE(rig.manager.protocolHandleCenter()->currentWorkingStatus(), 0);
        QVERIFY(!rig.manager.protocolHandleCenter()->isPairingTimeoutArmed());
        // Exactly one result, also after the pairing timeout would have come.
        rig.run(std::chrono::seconds(80), std::chrono::milliseconds(100));
        QCOMPARE(rig.pairing.statuses, QList<int>{2});
        QVERIFY(!band.isConnected());
    }

    void reconnectsStopAfterFive()
    {
        BleRig rig;
        rig.band.setConnectBehaviour(ble::SimPeripheral::ConnectBehaviour::Ignore);
        const VDDeviceInfoPtr found = rig.search();
        rig.manager.pairWithVdDeviceInfo(found, &rig.pairing);
        // Six attempts of 10 s each end at 60 s. At 59 s the last one is still open and nothing
        // may be reported; 2 s later, at 61 s, the failure must be there.
        rig.run(59s, 100ms);
        QVERIFY(rig.pairing.statuses.isEmpty());
        rig.run(2s);
        QCOMPARE(rig.pairing.statuses, QList<int>{2});
        // Each timed-out attempt is cancelled, the first one as well as the five reconnects, hence
        // 6 while the log line below speaks of 5.
        QCOMPARE(rig.central.cancelRequests(), 6);
        QVERIFY(rig.log.contains(QStringLiteral("Error!failed to reconnect peripheral with count :(5)")));
        // A connect state 3 reached nobody: the pairing client has no data delegate.
        QVERIFY(rig.log.contains(QStringLiteral("connect time out，try to connect peripheral again")));
    }

    void pairingTimesOutAfter70Seconds()
    {
        BleRig rig;
        rig.band.setNeverSendPassword(true);
        // An idle timeout of 0 keeps the band from hanging up by itself. Otherwise the link would
        // drop within about 20 s and the pairing would fail before its own timeout.
        rig.band.setIdleTimeout(0ms);
        const VDDeviceInfoPtr found = rig.search();
        rig.manager.pairWithVdDeviceInfo(found, &rig.pairing);
        rig.run(69s, 100ms);
        QVERIFY(rig.pairing.statuses.isEmpty());
        QVERIFY(rig.band.isConnected());
        // Brings the total to 70.5 s, just past the 70 s limit; at 69 s the link was still up and
        // no result had come.
        rig.run(1500ms);
        QCOMPARE(rig.pairing.statuses, QList<int>{2});
        QVERIFY(rig.log.contains(QStringLiteral("Pairing times out,failed to pair device on step=operating_set_notify_for_characteristics")));
        QVERIFY(!rig.band.isConnected());
    }

    void aTimeoutWhileWaitingForTheFinalDisconnectAddsNoFailure()
    {
        BleRig rig;
        // The band ignores the final disconnect command, so the pairing has done its exchange but
        // stays in its last step. Success is reported only on the disconnect, which is why no
        // status exists after 2 s.
        rig.band.setHangUpOnDisconnectCommand(false);
        rig.band.setIdleTimeout(0ms);
        const VDDeviceInfoPtr found = rig.search();
        rig.manager.pairWithVdDeviceInfo(found, &rig.pairing);
        rig.run(2s);
        QCOMPARE(rig.manager.protocolHandleCenter()->currentWorkingflow(), int(OPERATING_PAIRED_RESULTS_PROCESS));
        QVERIFY(rig.pairing.statuses.isEmpty());
        rig.run(70s, 100ms);
        // The timeout hangs up; the disconnect then reports the success, and only that.
        QCOMPARE(rig.pairing.statuses, QList<int>{1});
        QCOMPARE(rig.pairing.devices.first()->password(), QStringLiteral("1A2B3C4D"));
    }

    void aShortFirmwareTextIsIgnored()
    {
        BleRig rig;
        // A one-character firmware text leaves the version empty but does not fail the pairing.
        // The user count depends on the same text: it is 1 with FW1.2.0 and stays 0 here.
        rig.band.setFirmwareRevision(QByteArrayLiteral("V"));
        const VDDeviceInfoPtr device = rig.pair();
        QVERIFY(device);
        QVERIFY(device->firmwareVersion().isEmpty());
        QCOMPARE(device->maxUserQuantity(), 0);
    }

    void cancelPairingReportsTheFailure()
    {
        BleRig rig;
        rig.band.setNeverSendPassword(true);
        const VDDeviceInfoPtr found = rig.search();
        rig.manager.pairWithVdDeviceInfo(found, &rig.pairing);
        rig.run(1s);
        rig.manager.cancelPairingProcess();
        // Cancelling frees the manager at once, while the failure reaches the client only when the
        // rig runs again. A caller can therefore see status 0 before it hears the result.
        QCOMPARE(rig.manager.currentWorkStatus(), 0);
        QVERIFY(rig.pairing.statuses.isEmpty()); // delivered later, on the main queue
        rig.run(1s);
        QCOMPARE(rig.pairing.statuses, QList<int>{2});
        QVERIFY(!rig.band.isConnected());
    }

    // Separates two kinds of refusal. A return of false is the whole answer and the client hears
    // nothing more; a return of true means that the result, even a failure, arrives later through
    // the client.
    void pairingRefusals()
    {
        BleRig rig;
        const VDDeviceInfoPtr found = rig.search();
        // Works on a copy, because changing the shared record would spoil the later requests that
        // use found.
        auto invalid = std::make_shared<VDDeviceInfo>(*found);
        invalid->setDeviceType(5);
        QVERIFY(!rig.manager.pairWithVdDeviceInfo(invalid, &rig.pairing));
        QVERIFY(rig.log.contains(QStringLiteral("Failed to pair device,for device info invalid,deviceName = 401A0, deviceType = 5")));
        QVERIFY(!rig.manager.pairWithVdDeviceInfo(found, nullptr));
        // A running search occupies the manager, so a valid request is turned down until
        // stopSearch() is called.
        rig.manager.searchVdBleDevice(QList<int>{4}, 2, [](const VDDeviceInfoPtr &) {});
        QVERIFY(!rig.manager.pairWithVdDeviceInfo(found, &rig.pairing));
        QVERIFY(rig.log.contains(QStringLiteral("Failed to pair device,because of current work status")));
        QVERIFY(rig.manager.stopSearch());

        // A device the current search never saw: accepted, then reported failed.
        auto unseen = std::make_shared<VDDeviceInfo>(*found);
        unseen->setDeviceName(QStringLiteral("OTHER1"));
        QVERIFY(rig.manager.pairWithVdDeviceInfo(unseen, &rig.pairing));
        QVERIFY(rig.pairing.statuses.isEmpty());
        rig.run(10ms);
        QCOMPARE(rig.pairing.statuses, QList<int>{2});
    }

    void aRefusedStartLeavesTheRunningTaskAlone()
    {
        BleRig rig;
        const VDDeviceInfoPtr found = rig.search();
        rig.manager.pairWithVdDeviceInfo(found, &rig.pairing);
        // Kept short so that the pairing is started but not yet finished when the second request
        // arrives.
        rig.run(20ms);
        VDProtocolHandleCenter *engine = rig.manager.protocolHandleCenter();
        QCOMPARE(engine->currentWorkingStatus(), int(VDProtocolHandleCenter::Pairing));
        // Goes straight to the engine, past the manager's own check of the work status, to reach
        // the engine's refusal. Its failure comes first in the result list, followed by the
        // success of the pairing that kept running.
        engine->pairingWithDevice(found, rig.central.handleFor(&rig.band), VDProtocolQueue(), 0);
        QVERIFY(rig.log.contains(QStringLiteral("Error,failed to pairing device for working status....")));
        QCOMPARE(engine->currentWorkingStatus(), int(VDProtocolHandleCenter::Pairing));
        QVERIFY(engine->isPairingTimeoutArmed());
        rig.run(2s);
        // The refused request was answered; the running pairing still succeeded.
        QCOMPARE(rig.pairing.statuses, (QList<int>{2, 1}));
        QCOMPARE(rig.band.pairingsCompleted(), 1);
    }

    void bindingAUserOutsideTheBindingStepFailsThePairingAndKeepsTheLink()
    {
        BleRig rig;
        rig.band.setNeverSendPassword(true); // the pairing waits for the band at the notify step
        const VDDeviceInfoPtr found = rig.search();
        rig.manager.pairWithVdDeviceInfo(found, &rig.pairing);
        rig.run(200ms);
        QVERIFY(rig.band.isConnected());
        // Returns true although the binding cannot take place at this step; the failure comes
        // through the pairing client. It also ends the pairing task and disarms its timeout.
        QVERIFY(rig.manager.bindingDeviceUsers(1, QStringLiteral("Ann")));
        rig.run(10ms);
        QCOMPARE(rig.pairing.statuses, QList<int>{2});
        QVERIFY(rig.band.isConnected()); // the link is left as it is
        QVERIFY(!rig.manager.protocolHandleCenter()->isPairingTimeoutArmed());

        // With no task at all the caller still hears the failure.
        QVERIFY(rig.manager.bindingDeviceUsers(1, QStringLiteral("Ann")));
        rig.run(10ms);
        QCOMPARE(rig.pairing.statuses, (QList<int>{2, 2}));
        // One log line for each of the two binding calls, the one during the pairing and the one
        // with no task.
        QCOMPARE(rig.log.lines().filter(QStringLiteral("Error,failed to pair device on step=")).size(), 2);
    }

    void aRefusedSyncNamesTheRunningTasksDevice()
    {
        // Stands in for the manager as the engine's delegate and stores each completion as result
        // and device id, for example 2 A1B2C3D4E5F6. It is declared before the rig and so
        // destroyed after it, which keeps the engine's pointer valid even if a failed check leaves
        // the test early.
        struct SyncResults : VDProtocolHandleCenterDelegate
        {
            QStringList results;
            void bleProtocolDidDataReceiveComplete(quint64 result, const QString &deviceId) override
            {
                results << QStringLiteral("%1 %2").arg(result).arg(deviceId);
            }
        } recorder;
        BleRig rig;
        const VDDeviceInfoPtr device = rig.pair();
        QVERIFY(device);
        VDProtocolHandleCenter *engine = rig.manager.protocolHandleCenter();
        engine->setBleProtocolDelegate(&recorder);
        rig.band.setPackets({SimPedometerBand::pedometerPacket(10, 0)});
        const ble::PeripheralPtr peripheral = rig.central.handleFor(&rig.band);
        const auto queue = VDProtocolClassifier::protocolProcesses(device, VDProtocolClassifier::Syncing, {});
        engine->uploadingWithDevice(device, peripheral, queue, 0);
        auto other = std::make_shared<VDDeviceInfo>(*device);
        other->setDeviceId(QStringLiteral("0123456789AB"));
        // The second request is refused while the first sync runs. Result 2 is there without
        // running the rig and carries the id of the running task's device, not 0123456789AB. The
        // first sync goes on and ends with result 1.
        engine->uploadingWithDevice(other, peripheral, queue, 0);
        QCOMPARE(recorder.results, QStringList{QStringLiteral("2 ") + device->deviceId()});
        rig.run(2s);
        QCOMPARE(recorder.results, (QStringList{QStringLiteral("2 ") + device->deviceId(),
                                                QStringLiteral("1 ") + device->deviceId()}));
        engine->setBleProtocolDelegate(&rig.manager);
    }
};

// The test class uses Q_OBJECT inside a .cpp, so the moc output has to be included after it;
// without that include the program would not link.
KORVANE_TEST_GUILESS_MAIN(TestBlePairing)
#include "tst_blepairing.moc"
