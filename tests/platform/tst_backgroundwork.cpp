#include "platform/backgroundwork.h"
#include "platform/documents.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

class TestBackgroundWork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_env = std::make_unique<TestEnv>(); }

    // A warm-up thread probes whenever it likes, also while the main thread makes the pools
    // (first here, so that the pools are made during it): the thread meets no pools or whole
    // ones, and ThreadSanitizer sees no race on them.
    void aProbeOffTheMainThreadMeetsThePoolsAsTheyAreMade()
    {
        std::atomic<bool> probing = false;
        std::atomic<bool> ending = false;
        std::thread warmUp([&] {
            while (!ending) {
                BackgroundWork::probeHere("warm-up"_L1);
                probing = true;
            }
        });
        QTRY_VERIFY(probing);
        {
            WorkProbe probe; // makes the pools: it sets their probe
            QTRY_VERIFY(probe.offMain(u"warm-up"_s) > 0);
            ending = true;
            warmUp.join();
        }
    }

    // The work runs on another thread, its result reaches the receiver on the main thread.
    void workRunsOffTheMainThreadAndItsResultComesBack()
    {
        WorkProbe probe;
        QObject receiver;
        QThread *worker = nullptr;
        QThread *delivered = nullptr;
        int result = 0;
        BackgroundWork::run(
            &receiver, "sum"_L1,
            [&worker] {
                worker = QThread::currentThread();
                return 6 * 7;
            },
            [&](int value) {
                delivered = QThread::currentThread();
                result = value;
            });
        QTRY_COMPARE_WITH_TIMEOUT(result, 42, 20000);
        QVERIFY(worker && worker != thread());
        QCOMPARE(delivered, thread());
        QCOMPARE(probe.offMain(u"sum"_s), 1);
        QCOMPARE(probe.onMain(u"sum"_s), 0);
    }

    // A receiver gone while its work ran gets nothing, and one gone before its work started
    // has it not run at all; the main thread went on meanwhile.
    void aReceiverGoneMeanwhileGetsNothing_data()
    {
        QTest::addColumn<QString>("heldAt");
        QTest::addColumn<int>("runs");
        QTest::newRow("gone before the work started") << u"rows"_s << 0;
        QTest::newRow("gone while the work ran") << u"rows begun"_s << 1;
    }
    void aReceiverGoneMeanwhileGetsNothing()
    {
        QFETCH(QString, heldAt);
        QFETCH(int, runs);
        WorkProbe probe;
        probe.hold(heldAt);
        auto receiver = std::make_unique<QObject>();
        bool delivered = false;
        auto ran = std::make_shared<QAtomicInt>(0);
        BackgroundWork::run(
            receiver.get(), "rows"_L1,
            [ran] {
                BackgroundWork::probeHere("rows begun"_L1);
                return ran->fetchAndAddRelaxed(1) + 1;
            },
            [&delivered](int) { delivered = true; });
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        receiver.reset();
        probe.release();
        BackgroundWork::waitForDone();
        QCOMPARE(ran->loadRelaxed(), runs);
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }

    // Writes of a file land in the order they were queued; a synchronous write that
    // supersedes them is the last word, also over a write queued but not yet begun.
    void writesKeepTheirOrderAndASupersedingWriteWins()
    {
        WorkProbe probe;
        const QString path = Documents::path(u"ordered.json"_s);
        for (int i = 1; i <= 20; ++i)
            BackgroundWork::queueWrite(path, [path, i] { Documents::writeFileAtomic(path, QByteArray::number(i)); });
        BackgroundWork::waitForDone();
        QCOMPARE(Documents::readFile(path).value_or(QByteArray()), "20");

        probe.hold(BackgroundWork::kWriteLabel);
        BackgroundWork::queueWrite(path, [path] { Documents::writeFileAtomic(path, "stale"); });
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        BackgroundWork::supersedeWrites(path);
        QVERIFY(Documents::writeFileAtomic(path, "{}"));
        probe.release();
        BackgroundWork::waitForDone();
        QCOMPARE(Documents::readFile(path).value_or(QByteArray()), "{}");
        QVERIFY(probe.offMain(BackgroundWork::kWriteLabel) >= 21);
        QFile::remove(path);
    }

    // The UI thread never waits for a write under way: with the writer held in the middle of
    // a write (its bytes written, its file not yet in place), superseding it and writing the
    // file at once get through; the held write is dropped at its rename and leaves nothing.
    void supersedingNeverWaitsForAWriteUnderWay()
    {
        WorkProbe probe;
        const QString path = Documents::path(u"held.json"_s);
        probe.holdAtMost(BackgroundWork::kCommitLabel, std::chrono::seconds(10));
        BackgroundWork::queueWrite(path, [path] { Documents::writeFileAtomic(path, "stale"); });
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        BackgroundWork::supersedeWrites(path);
        QVERIFY(Documents::writeFileAtomic(path, "{}"));
        QCOMPARE(probe.waiting(), 1); // still held: the main thread went on without the writer
        probe.release();
        BackgroundWork::waitForDone();
        QVERIFY(!probe.gaveUp());
        QCOMPARE(Documents::readFile(path).value_or(QByteArray()), "{}");
        QCOMPARE(QDir(Documents::dir()).entryList({u"held.json*"_s}, QDir::Files), QStringList{u"held.json"_s});
        QFile::remove(path);
    }

private:
    std::unique_ptr<TestEnv> m_env;
};

KORVANE_TEST_MAIN(TestBackgroundWork)
#include "tst_backgroundwork.moc"
