#include "platform/documents.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/sensors/replayaccelerometer.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "steps/counter/activityfigures.h"
#include "steps/counter/crestdetector.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"
#include "support/fakebackgroundaudio.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/wallclocksteps.h"

#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

namespace {
/// A fresh store and data folder, a virtual clock and a manager of its own.
struct ManagerRig
{
    explicit ManagerRig(const QDateTime &start
                        = QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")))
        : clock(start)
    {
        UtilDevice::sharedUtilDevice().initPedometerData();
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notification_step_change"),
                                                        [this](const Notification &) { posted << QStringLiteral("step"); });
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notification_date_change"),
                                                        [this](const Notification &) { posted << QStringLiteral("date"); });
    }
    ~ManagerRig() { UtilDevice::sharedUtilDevice().deletePedometerDataFile(); }

    /// @p count crests, @p gap apart (the first after @p gap too).
    void crests(int count, std::chrono::milliseconds gap = 1s)
    {
        for (int i = 0; i < count; ++i) {
            clock->advance(gap);
            manager.addStepCount();
        }
    }
    qint64 stored() const
    {
        PedometerStore file;
        file.load();
        return file.todayTotal();
    }
    qint64 booked() const { return UtilDevice::sharedUtilDevice().getTodayTotalNumber(); }

    TestEnv env;
    ScopedManualClock clock;
    QObject observer;
    QStringList posted;
    StepManager manager;
};

std::shared_ptr<UserInfo> walker(float height, float weight)
{
    auto member = std::make_shared<UserInfo>();
    member->setUserId(7);
    member->setSex(1);
    member->setHeight(height);
    member->setWeight(weight);
    return member;
}
} // namespace

class TestStepManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aRunBooksFromItsTenthCrest()
    {
        ManagerRig rig;
        rig.crests(9);
        QCOMPARE(rig.booked(), 0);
        QVERIFY(rig.posted.isEmpty());
        rig.crests(1);
        QCOMPARE(rig.booked(), 10);
        QCOMPARE(rig.stored(), 10); // the run's first ten are written at once
        QCOMPARE(rig.manager.todayStep(), 10);
        rig.crests(1);
        QCOMPARE(rig.booked(), 11);
        QCOMPARE(rig.stored(), 10); // single steps wait for the next write
        QCOMPARE(rig.posted, (QStringList{"step", "step"}));
        QCOMPARE(UtilDevice::sharedUtilDevice().getDataSourceByDate(rig.clock->now()), StepManager::sourceTag());
    }

    void aLongerPauseOpensANewRun()
    {
        ManagerRig rig;
        rig.crests(30);
        QCOMPARE(rig.booked(), 30);
        rig.crests(1, 2500ms);
        QCOMPARE(rig.manager.tempStep(), 1);
        rig.crests(8);
        QCOMPARE(rig.booked(), 30);
        rig.crests(1);
        QCOMPARE(rig.booked(), 40);
        rig.crests(1, 2000ms); // exactly 2 s still continues the run
        QCOMPARE(rig.booked(), 41);
    }

    // The sensor stamps its crests on a time line of its own, which starts again when the
    // sensor does: a crest stamped before the last one is no continuation of the run, however
    // close the two stamps are.
    void aCrestStampedBeforeTheLastOneStartsANewRun_data()
    {
        QTest::addColumn<qint64>("backMs");
        QTest::newRow("1 ms before the last crest") << qint64(1);
        QTest::newRow("the sensor's line begun again, 40 s back") << qint64(40000);
    }
    void aCrestStampedBeforeTheLastOneStartsANewRun()
    {
        QFETCH(qint64, backMs);
        ManagerRig rig;
        qint64 stamp = 100000;
        for (int i = 0; i < 30; ++i)
            rig.manager.addStepCount(stamp += 500);
        QCOMPARE(rig.booked(), 30);
        rig.manager.addStepCount(stamp - backMs);
        QCOMPARE(rig.manager.tempStep(), 1);
        stamp -= backMs;
        for (int i = 0; i < 8; ++i)
            rig.manager.addStepCount(stamp += 500);
        QCOMPARE(rig.booked(), 30); // nine crests of the new run book nothing yet
        rig.manager.addStepCount(stamp += 500);
        QCOMPARE(rig.booked(), 40);
    }

    void aClockSetDuringAWalkBreaksNoRun_data() { addWallClockStepRows(); }
    void aClockSetDuringAWalkBreaksNoRun()
    {
        QFETCH(int, stepSeconds);
        ManagerRig rig;
        rig.crests(5);
        rig.clock->stepWallClock(std::chrono::seconds(stepSeconds));
        rig.crests(5);
        QCOMPARE(rig.booked(), 10);
    }

    void everyHundredthStepIsWritten()
    {
        ManagerRig rig;
        rig.crests(199);
        QCOMPARE(rig.booked(), 199);
        QCOMPARE(rig.stored(), 100);
        rig.crests(1);
        QCOMPARE(rig.booked(), 200);
        QCOMPARE(rig.stored(), 200);
    }

    // The first run after a quiet midnight books its first ten crests on the new day too.
    void aQuietMidnightLosesNoSteps()
    {
        ManagerRig rig;
        rig.crests(30);
        rig.clock->advance(23h);
        rig.posted.clear();
        rig.crests(30);
        QCOMPARE(rig.manager.todayDate(), QStringLiteral("2026-12-15"));
        QCOMPARE(rig.booked(), 30);
        QCOMPARE(rig.manager.todayStep(), 30);
        QCOMPARE(rig.posted.mid(0, 3), (QStringList{"step", "date", "step"}));
        QCOMPARE(rig.posted.count(QStringLiteral("date")), 1);
        QCOMPARE(UtilDevice::sharedUtilDevice().getDateCurrentNumber(rig.clock->now().addDays(-1)), 30);
    }

    void aRunAcrossMidnightKeepsEachStepOnItsDay_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<int>("crests");
        QTest::addColumn<int>("dayBefore");
        QTest::addColumn<int>("newDay");
        // Crests one second apart, the first a second after the start.
        QTest::newRow("its first ten straddle midnight") << QTime(23, 59, 50) << 15 << 9 << 6;
        QTest::newRow("a booking run goes on past midnight") << QTime(23, 59, 30) << 40 << 29 << 11;
    }
    void aRunAcrossMidnightKeepsEachStepOnItsDay()
    {
        QFETCH(QTime, start);
        QFETCH(int, crests);
        QFETCH(int, dayBefore);
        QFETCH(int, newDay);
        ManagerRig rig(QDateTime(QDate(2026, 12, 14), start, QTimeZone("Asia/Shanghai")));
        rig.crests(crests);
        QCOMPARE(rig.manager.todayDate(), QStringLiteral("2026-12-15"));
        QCOMPARE(rig.booked(), newDay);
        QCOMPARE(rig.manager.todayStep(), newDay);
        const QDateTime yesterday = rig.clock->now().addDays(-1);
        QCOMPARE(UtilDevice::sharedUtilDevice().getDateCurrentNumber(yesterday), dayBefore);
        PedometerStore file;
        file.load();
        QCOMPARE(file.totalForDate(yesterday), dayBefore); // the day before is written once the new day begins
        QCOMPARE(rig.posted.count(QStringLiteral("date")), 1);
    }

    // Crests book at the time of day in the device's zone as it is at each crest: a zone
    // changed in the middle of a minute moves the very next crest to its new day.
    void aZoneChangeMidWalkBooksOnTheNewZonesDay()
    {
        ManagerRig rig(QDateTime(QDate(2026, 12, 14), QTime(20, 0, 10), QTimeZone::utc()));
        rig.clock->setTimeZone(QTimeZone::utc());
        rig.crests(20);
        QCOMPARE(rig.booked(), 20);
        rig.posted.clear();
        rig.clock->setTimeZone(QTimeZone("Asia/Shanghai")); // 04:00:30 on the 15th there
        rig.crests(5);
        QCOMPARE(rig.manager.todayDate(), QStringLiteral("2026-12-15"));
        QCOMPARE(rig.posted.count(QStringLiteral("date")), 1);
        QCOMPARE(UtilDevice::sharedUtilDevice().getDateCurrentNumber(rig.clock->now()), 5);
        QCOMPARE(UtilDevice::sharedUtilDevice().getDateCurrentNumber(rig.clock->now().addDays(-1)), 20);
    }

    void replayedWalkIsBooked()
    {
        ManagerRig rig;
        FakeBackgroundAudio audio;
        ReplayAccelerometer walk(QStringLiteral(KORVANE_SOURCE_DIR "/resources/walks/sample-walk.csv"), false);
        QTRY_VERIFY(!walk.isLoading());
        Accelerometer::setInstance(&walk);
        CrestDetector::resetForTests();
        rig.manager.startCounting();
        QVERIFY(rig.manager.isCounting());
        rig.clock->advance(30s);
        rig.manager.stopCounting();
        Accelerometer::setInstance(nullptr);
        QCOMPARE(rig.booked(), 40);
        QCOMPARE(rig.stored(), 40);
        QVERIFY(!rig.manager.isCounting());
    }

    // A sensor may hold its readings and hand them over together, the clock standing at the
    // batch's end: a pause of more than 2 s inside one batch still ends the run, so the few
    // crests after it book nothing.
    void aPauseInsideOneBatchEndsTheRun()
    {
        ManagerRig rig;
        FakeBackgroundAudio audio;
        CrestDetector::resetForTests();
        rig.manager.startCounting(); // the default sensor reads nothing: the batch comes below
        FQStepCounter &counter = rig.manager.stepCounter();
        // Steps at 2 Hz for the seconds [from, to) of the walk, then standing still up to @p still.
        const auto walk = [&counter](double from, double to, double still) {
            for (double t = from; t < still; t += 1.0 / 60)
                counter.handleSample({t, 0, 0, t < to ? 1 + 0.55 * std::sin(M_PI * 4 * t) : 1.0});
        };
        walk(0, 6, 9);
        const int before = counter.crestCount();
        QVERIFY(before >= StepManager::kRunLength);
        walk(9, 11, 12);
        const int after = counter.crestCount() - before;
        rig.manager.stopCounting();
        QVERIFY(after > 0 && after < StepManager::kRunLength);
        QCOMPARE(rig.booked(), before);
    }

    void liveFigures_data()
    {
        QTest::addColumn<bool>("member");
        QTest::addColumn<int>("steps");
        QTest::addColumn<float>("stepSize");
        QTest::addColumn<float>("totalLength");
        QTest::addColumn<float>("burnCalarie");
        QTest::addColumn<QString>("time");
        QTest::newRow("nobody signed in") << false << 1000 << 70.0f << 70000.0f << float(1000 * 0.031997) << "0时0分";
        // 170 cm, sex 1: 70 cm a step. 70 × (2000 × 2.9 / 66.67) = 6089.7 s.
        QTest::newRow("a member, weight kept whole") << true << 10000 << 70.0f << 700000.0f
                                                     << float(float(70 * 60.5f) * 6.53e-6 * 10000) << "1时41分";
        QTest::newRow("under an hour") << true << 500 << 70.0f << 35000.0f << float(float(70 * 60.5f) * 6.53e-6 * 500)
                                       << "0时5分";
    }
    void liveFigures()
    {
        QFETCH(bool, member);
        QFETCH(int, steps);
        QFETCH(float, stepSize);
        QFETCH(float, totalLength);
        QFETCH(float, burnCalarie);
        QFETCH(QString, time);
        ManagerRig rig;
        AppDelegate::instance().setUserInfo(member ? walker(170, 60.5f) : nullptr);
        rig.manager.setTodayStep(steps);
        QCOMPARE(rig.manager.stepSize(), stepSize);
        QCOMPARE(rig.manager.totalLength(), totalLength);
        QCOMPARE(rig.manager.burnCalarie(), burnCalarie);
        QCOMPARE(rig.manager.formatedTotalTime(), time);
        AppDelegate::instance().setUserInfo(nullptr);
    }

    void dayFiguresTruncateTheWeight()
    {
        const auto member = walker(170, 60.9f);
        const ActivityFigures::Figures day = ActivityFigures::forDay(10000, member.get());
        QCOMPARE(day.distanceCm, 700000.0);
        QCOMPARE(day.calories, 70 * 60 * 6.53e-6 * 10000);
        QVERIFY(qAbs(day.activeSeconds - 6089.7) < 0.05);
        const ActivityFigures::Figures visitor = ActivityFigures::forDay(10000, nullptr);
        QCOMPARE(visitor.distanceCm, 0.0);
        QCOMPARE(visitor.calories, 0.0);
        QCOMPARE(visitor.activeSeconds, 0.0);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestStepManager)
#include "tst_stepmanager.moc"
