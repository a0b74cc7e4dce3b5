#include "platform/ui/fontwarmup.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include <QFontDatabase>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>

#include <sched.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

class TestFontWarmUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Begun before the application object: the font configuration is read on a thread of idle
    // priority. The warm-up lists the fonts once it is read, rather than reading it again
    // beside it, and the warm-up's owner never waits for it. First in this program: the
    // reading is begun once per process.
    void readsTheConfigurationEarlyAtIdlePriority()
    {
        WorkProbe probe;
        std::promise<int> policy;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        FontWarmUp::readConfigurationEarly([&policy, released] {
            policy.set_value(sched_getscheduler(0));
            released.wait();
        });
        std::future<int> readingPolicy = policy.get_future();
        QCOMPARE(readingPolicy.wait_for(10s), std::future_status::ready);
        QCOMPARE(readingPolicy.get(), SCHED_IDLE);

        // Held before it reads: a warm-up waits for it, and goes with its owner all the same.
        // Its thread has ended when its owner has: had it not waited, it would have listed.
        std::jthread waiting = FontWarmUp::begin();
        waiting = {};
        QCOMPARE(probe.offMain(FontWarmUp::kLabel), 0);

        std::jthread warmUp = FontWarmUp::begin();
        release.set_value();
        warmUp.join();
        QCOMPARE(probe.offMain(FontWarmUp::kLabel), 1);
        QVERIFY(QFontDatabase::families().contains(u"DejaVu Sans"_s));
    }

    // Begun on the way to the first frame: the UI thread goes on building it while the font
    // database is read elsewhere, and the reading is over before its owner (the application
    // object) goes.
    void readsTheFontsOffTheUiThreadAndEndsWithItsOwner()
    {
        WorkProbe probe;
        probe.hold(FontWarmUp::kLabel);
        std::jthread warmUp = FontWarmUp::begin();
        // The UI thread is here while the reading is held where it runs.
        QTRY_COMPARE(probe.waiting(), 1);
        QCOMPARE(probe.offMain(FontWarmUp::kLabel), 1);
        QCOMPARE(probe.onMain(FontWarmUp::kLabel), 0);

        probe.release();
        warmUp.join();
        QVERIFY(QFontDatabase::families().contains(u"DejaVu Sans"_s));
    }
};

KORVANE_TEST_MAIN(TestFontWarmUp)

#include "tst_fontwarmup.moc"
