/*
 * Checks which directives protocolProcesses queues for a device's protocol text, type, working
 * mode and settings, in what order, and which command bytes the messages carry. The rows of
 * queues_data spell out the sequences as numbers, and directives() reduces a queue to the same
 * form. Later tests pick messages by position, so their indexes must be changed together with the
 * sequences in these rows. The last test covers the queue helpers and the directive names.
 */
#include "blelib/commands/vdblecommandprofiles.h"
#include "blelib/workflow/vdprotocolclassifier.h"
#include "blelib/workflow/vdprotocolworkflow.h"
#include "support/manualclock.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>

namespace {

// A missing queue and an empty one both give an empty list here, which is why queues() also checks
// has_value().
QList<int> directives(const std::optional<VDProtocolQueue> &queue)
{
    QList<int> out;
    if (queue) {
        for (const VDProtocolMessagePtr &m : *queue)
            out << m->operatingDirective;
    }
    return out;
}

VDDeviceInfoPtr device(const QString &protocol, int type)
{
    auto d = std::make_shared<VDDeviceInfo>();
    d->setProtocolType(protocol);
    d->setDeviceType(type);
    return d;
}

// Supplies the pedometer part of the settings. Together with the alarm clock and product records
// it leads to the extra directives 34 to 37 and 13 in the band rows.
VDPedometerUserInfo allPedometerSettings()
{
    VDPedometerUserInfo info;
    info.setDeviceId(QStringLiteral("A1B2C3D4E5F6"));
    info.setUserNo(1);
    info.setWeekStart(1);
    info.setWeight(70);
    info.setHeight(1.75);
    info.setAge(30);
    info.setTargetStep(10000);
    info.setHourSystem(1);
    return info;
}

} // namespace

// The directive queue of each protocol type and working mode, with the settings inserted.
class TestVDProtocolClassifier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void queues_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("deviceType");
        // Mode 0 is pairing and mode 1 is sync. The last row shows that 2 gives no queue.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withSettings");
        QTest::addColumn<QList<int>>("expected");
        const QList<int> none;
        QTest::newRow("band pairing") << "A2" << 4 << 0 << false << QList<int>{2, 3, 5, 4, 7, 8, 9, 14, 15, 16};
        // The settings go in as one block after 14 and before 15. The steps around them keep their
        // order.
        QTest::newRow("band pairing with settings")
            << "A2" << 4 << 0 << true << QList<int>{2, 3, 5, 4, 7, 8, 9, 14, 34, 35, 36, 37, 13, 15, 16};
        QTest::newRow("band sync") << "A2" << 4 << 1 << false << QList<int>{2, 5, 8, 9, 14, 15, 17};
        QTest::newRow("band sync with settings")
            << "A2" << 4 << 1 << true << QList<int>{2, 5, 8, 9, 14, 34, 35, 36, 37, 13, 15, 17};
        // A fat scale always gets the user info step, with or without a record for it.
        QTest::newRow("A3 fat scale pairing") << "A3" << 2 << 0 << false << QList<int>{2, 3, 5, 4, 7, 8, 9, 10, 12, 14, 15, 16};
        // The list equals that of the fat scale above except for 12, the user info step, which
        // this type 8 device does not get.
        QTest::newRow("A3_1 pairing") << "A3_1" << 8 << 0 << false << QList<int>{2, 3, 5, 4, 7, 8, 9, 10, 14, 15, 16};
        QTest::newRow("A3 sync") << "A3" << 2 << 1 << false << QList<int>{2, 5, 8, 9, 14, 15, 17};
        // Differs from the A3 sync above by one step: 7 is added between 9 and 14.
        QTest::newRow("A3_1 sync") << "A3_1" << 2 << 1 << false << QList<int>{2, 5, 8, 9, 7, 14, 15, 17};
        // Settings are given here, yet none of 34 to 37 or 13 appears. The command start row shows
        // the same.
        QTest::newRow("generic fat sync") << "GENERIC_FAT" << 2 << 1 << true << QList<int>{2, 3, 14, 5, 17};
        QTest::newRow("kitchen scale sync") << "KITCHEN_SCALE" << 9 << 1 << false << QList<int>{2, 3, 5, 17};
        QTest::newRow("command start sync") << "COMMAND_START" << 8 << 1 << true << QList<int>{2, 5, 33, 14, 17};
        // An empty expectation means that no queue is returned at all, not a queue without
        // messages.
        QTest::newRow("no pairing for generic fat") << "GENERIC_FAT" << 2 << 0 << false << none;
        QTest::newRow("no pairing for kitchen scales") << "KITCHEN_SCALE" << 9 << 0 << false << none;
        QTest::newRow("no pairing for command start") << "COMMAND_START" << 8 << 0 << false << none;
        QTest::newRow("OEM fat scale has no queue") << "OEM_FAT_SCALE" << 2 << 1 << false << none;
        QTest::newRow("protocol texts are exact") << "a2" << 4 << 1 << false << none;
        QTest::newRow("unknown working mode") << "A2" << 4 << 2 << false << none;
    }

    void queues()
    {
        QFETCH(QString, protocol);
        QFETCH(int, deviceType);
        QFETCH(int, mode);
        QFETCH(bool, withSettings);
        QFETCH(QList<int>, expected);
        TestEnv env;
        ScopedManualClock clock;
        VDDeviceUserInfoSetting settings;
        if (withSettings) {
            settings.pedometerUserInfo = allPedometerSettings();
            settings.alarmClock = VDPedometerAlarmClock();
            settings.productUserInfo = VDProductUserInfo();
        }
        const auto queue = VDProtocolClassifier::protocolProcesses(device(protocol, deviceType), mode, settings);
        QCOMPARE(queue.has_value(), !expected.isEmpty());
        QCOMPARE(directives(queue), expected);
    }

    void commandBytesAreFixedWhenTheQueueIsBuilt()
    {
        TestEnv env;
        ScopedManualClock clock;
        const auto first = VDProtocolClassifier::protocolProcesses(device(QStringLiteral("A2"), 4), 1, {});
        // Time moves only by this call, so the two clock commands differ because of the 90 seconds
        // and not because of how fast the test runs.
        clock->advance(std::chrono::seconds(90));
        const auto second = VDProtocolClassifier::protocolProcesses(device(QStringLiteral("A2"), 4), 1, {});
        // Band sync is {2, 5, 8, 9, 14, 15, 17}, so index 4 is directive 14, and index 5, read
        // further down, is 15.
        const QByteArray clockCommand = first->at(4)->commandData;
        QCOMPARE(quint8(clockCommand.at(0)), quint8(0x02));
        QVERIFY(clockCommand != second->at(4)->commandData);
        // Compares pointers: each call builds its own messages, so two queues do not share them.
        QVERIFY(first->at(4) != second->at(4));
        QCOMPARE(first->at(5)->commandData, QByteArray(1, '\x22'));
        // Directives that build their own bytes carry none.
        QVERIFY(first->at(0)->commandData.isEmpty());
        QVERIFY(first->at(3)->commandData.isEmpty());
    }

    void fatScaleUserInfoCarriesTheRecordWhenGiven()
    {
        VDProductUserInfo info;
        info.setHeight(1.75f);
        info.setSex(1);
        VDDeviceUserInfoSetting settings;
        settings.productUserInfo = info;
        const auto queue = VDProtocolClassifier::protocolProcesses(device(QStringLiteral("A3"), 2), 0, settings);
        // In A3 pairing, {2, 3, 5, 4, 7, 8, 9, 10, 12, ...}, index 8 is directive 12.
        QCOMPARE(queue->at(8)->operatingDirective, int(OPERATING_WRITE_USER_INFO));
        QCOMPARE(queue->at(8)->commandData, info.userInfoCommandData());
        const auto bare = VDProtocolClassifier::protocolProcesses(device(QStringLiteral("A3"), 2), 0, {});
        // Without a record the step keeps its place in the queue but carries no bytes.
        QVERIFY(bare->at(8)->commandData.isEmpty());
    }

    void queueOperations()
    {
        VDProtocolQueue queue;
        QVERIFY(!QueueAdditions::dequeue(queue));
        QVERIFY(!QueueAdditions::peekqueue(queue));
        // A null message is dropped, so code that takes a message from the queue can read null as
        // "queue empty".
        QueueAdditions::enqueue(queue, nullptr);
        QVERIFY(queue.isEmpty());
        auto a = std::make_shared<VDProtocolMessage>();
        a->operatingDirective = 2;
        QueueAdditions::enqueue(queue, a);
        // Peeking leaves the message in place. If it removed it, the dequeue on the next line
        // would find nothing.
        QCOMPARE(QueueAdditions::peekqueue(queue), a);
        QCOMPARE(QueueAdditions::dequeue(queue), a);
        QVERIFY(queue.isEmpty());
        // Counted from 0, 39 entries end at 38, the value tested last. A new directive changes
        // this number.
        QCOMPARE(VDProtocolWorkflow::protocolWorkflowArray().size(), 39);
        QCOMPARE(VDProtocolWorkflow::enumToString(16), QStringLiteral("operating_paired_results_process"));
        QCOMPARE(VDProtocolWorkflow::enumToString(38), QStringLiteral("operating_write_broadcast_id_on_sync"));
    }
};

KORVANE_TEST_GUILESS_MAIN(TestVDProtocolClassifier)
#include "tst_vdprotocolclassifier.moc"
