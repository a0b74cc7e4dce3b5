#include "support/manualclock.h"
#include "platform/timer.h"
#include "support/testmain.h"
#include "support/wallclocksteps.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

class TestClock : public QObject
{
    Q_OBJECT

    /// Whether a QTimer of @p timer's runs: on the system clock, what would fire it.
    static bool qtimerRuns(const Timer &timer)
    {
        const auto qtimers = timer.findChildren<QTimer *>();
        return std::any_of(qtimers.cbegin(), qtimers.cend(), [](const QTimer *qtimer) { return qtimer->isActive(); });
    }

private Q_SLOTS:
    void repeatingTimerFiresEachInterval()
    {
        ScopedManualClock clock;
        Timer timer;
        QSignalSpy spy(&timer, &Timer::timeout);
        timer.start(600s, true);
        clock->advance(599s);
        QCOMPARE(spy.count(), 0);
        clock->advance(1s);
        QCOMPARE(spy.count(), 1);
        clock->advance(1800s);
        QCOMPARE(spy.count(), 4);
    }

    void pauseParksAndFireDateNowResumes()
    {
        ScopedManualClock clock;
        Timer timer;
        QSignalSpy spy(&timer, &Timer::timeout);
        timer.start(600s, true);
        timer.pause();
        QVERIFY(timer.isPaused());
        clock->advance(std::chrono::hours(24 * 365));
        QCOMPARE(spy.count(), 0);
        timer.fireDateNow();
        clock->advance(0ms);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!timer.isPaused());
        clock->advance(600s);
        QCOMPARE(spy.count(), 2);
    }

    void oneShotEndsAndFireKeepsSchedule()
    {
        ScopedManualClock clock;
        Timer once;
        QSignalSpy onceSpy(&once, &Timer::timeout);
        once.start(10s, false);
        clock->advance(30s);
        QCOMPARE(onceSpy.count(), 1);
        QVERIFY(!once.isValid());

        Timer repeating;
        QSignalSpy spy(&repeating, &Timer::timeout);
        repeating.start(60s, true);
        clock->advance(30s);
        repeating.fire();
        QCOMPARE(spy.count(), 1);
        clock->advance(30s);
        QCOMPARE(spy.count(), 2);
    }

    void timersFireInDueOrderAndNowMovesWithThem()
    {
        ScopedManualClock clock;
        const QDateTime start = clock->now();
        QStringList order;
        QList<qint64> at;
        Timer a, b;
        connect(&a, &Timer::timeout, this, [&] { order << QStringLiteral("a"); at << start.secsTo(clock->now()); });
        connect(&b, &Timer::timeout, this, [&] { order << QStringLiteral("b"); at << start.secsTo(clock->now()); });
        b.start(70s, false);
        a.start(10s, false);
        clock->advance(100s);
        QCOMPARE(order, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(at, (QList<qint64>{10, 70}));
        QCOMPARE(start.secsTo(clock->now()), 100);
    }

    // Waits run on the steady clock: the wall clock set back or forward an hour while a
    // one-shot and a repeating timer wait moves neither.
    void wallClockStepsMoveNoWait_data()
    {
        addWallClockStepRows();
    }

    void wallClockStepsMoveNoWait()
    {
        QFETCH(int, stepSeconds);
        ScopedManualClock clock;
        Timer once, repeating;
        QSignalSpy onceSpy(&once, &Timer::timeout);
        QSignalSpy repeatingSpy(&repeating, &Timer::timeout);
        once.start(3s, false);
        repeating.start(10s, true);
        clock->advance(1s);
        clock->stepWallClock(std::chrono::seconds(stepSeconds));
        clock->advance(1999ms);
        QCOMPARE(onceSpy.count(), 0);
        clock->advance(1ms);
        QCOMPARE(onceSpy.count(), 1);
        clock->advance(7s);
        QCOMPARE(repeatingSpy.count(), 1);
        clock->stepWallClock(std::chrono::seconds(-stepSeconds));
        clock->advance(10s);
        QCOMPARE(repeatingSpy.count(), 2);
        QCOMPARE(onceSpy.count(), 1);
    }

    // A timer for a time of day (midnight, at 23:30 in Shanghai) follows the wall clock: it is
    // worked out again when the clock is set or the zone changes, and fires once.
    void timeOfDayFollowsTheWallClock_data()
    {
        QTest::addColumn<int>("stepSeconds"); // the wall clock set by this much at once
        QTest::addColumn<QByteArray>("zone"); // then the device moved to this zone, if any
        QTest::addColumn<int>("firesAfter");  // seconds of real time from the start
        QTest::addColumn<QTime>("firesAt");   // on the wall clock
        QTest::newRow("nothing changes") << 0 << QByteArray() << 1800 << QTime(0, 0);
        QTest::newRow("set back an hour") << -3600 << QByteArray() << 5400 << QTime(0, 0);
        QTest::newRow("set forward an hour: past it") << 3600 << QByteArray() << 0 << QTime(0, 30);
        QTest::newRow("set back a day: the day's own midnight") << -86400 << QByteArray() << 1800 << QTime(0, 0);
        QTest::newRow("an hour east: past it") << 0 << QByteArray("Asia/Tokyo") << 0 << QTime(0, 30);
        QTest::newRow("an hour west") << 0 << QByteArray("Asia/Bangkok") << 5400 << QTime(0, 0);
    }

    void timeOfDayFollowsTheWallClock()
    {
        QFETCH(int, stepSeconds);
        QFETCH(QByteArray, zone);
        QFETCH(int, firesAfter);
        QFETCH(QTime, firesAt);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 30)));
        Timer midnight;
        QList<qint64> after;
        QList<QTime> at;
        connect(&midnight, &Timer::timeout, this, [&] {
            after << clock->monotonicMSecs() / 1000;
            at << clock->now().toTimeZone(clock->timeZone()).time();
        });
        midnight.startAtTimeOfDay(QTime(0, 0));
        clock->stepWallClock(std::chrono::seconds(stepSeconds));
        if (!zone.isEmpty())
            clock->setTimeZone(QTimeZone(zone));
        clock->advance(std::chrono::hours(48));
        QCOMPARE(after, QList<qint64>{firesAfter});
        QCOMPARE(at, QList<QTime>{firesAt});
        QVERIFY(!midnight.isValid());
    }

    void singleShotSkipsDeadContext()
    {
        ScopedManualClock clock;
        int calls = 0;
        auto *context = new QObject;
        Timer::singleShot(5s, context, [&] { ++calls; });
        auto *gone = new QObject;
        Timer::singleShot(5s, gone, [&] { calls += 100; });
        delete gone;
        clock->advance(5s);
        QCOMPARE(calls, 1);
        // The spent timer is gone, not left to pile up outside an event loop.
        QCOMPARE(context->findChildren<Timer *>().size(), 0);
        delete context;
    }

    void destroyedTimerIsDisarmed()
    {
        ScopedManualClock clock;
        {
            Timer t;
            t.start(1s, true);
            QCOMPARE(clock->armedCount(), 1);
        }
        QCOMPARE(clock->armedCount(), 0);
        clock->advance(10s);
    }

    void zoneIsTheDevicesZone()
    {
        ScopedManualClock clock(QDateTime(QDate(2026, 3, 8), QTime(1, 30)), QTimeZone("America/New_York"));
        QCOMPARE(clock->now().time(), QTime(1, 30));
        clock->advance(std::chrono::hours(1));
        // The spring-forward gap: 01:30 + 1 h is 03:30 wall-clock time.
        QCOMPARE(clock->now().toTimeZone(clock->timeZone()).time(), QTime(3, 30));
        QCOMPARE(clock->startOfToday().time(), QTime(0, 0));
    }

    void handlersMayDeleteStopOrRestartTimers()
    {
        ScopedManualClock clock;
        auto victim = std::make_unique<Timer>();
        Timer killer, restarter, repeating;
        int victimCalls = 0, restarts = 0, repeats = 0;
        connect(victim.get(), &Timer::timeout, this, [&] { ++victimCalls; });
        connect(&killer, &Timer::timeout, this, [&] { victim.reset(); });
        connect(&restarter, &Timer::timeout, this, [&] {
            if (++restarts < 3)
                restarter.start(10s, false); // a one-shot timer re-armed from its own handler
        });
        connect(&repeating, &Timer::timeout, this, [&] {
            if (++repeats == 2)
                repeating.stop();
        });
        killer.start(5s, false);
        victim->start(6s, false);
        restarter.start(10s, false);
        repeating.start(7s, true);
        clock->advance(100s);
        QCOMPARE(victimCalls, 0);
        QCOMPARE(restarts, 3);
        QCOMPARE(repeats, 2);
        QCOMPARE(clock->armedCount(), 0);
    }

    void wallClockReadingMatchesTheZone()
    {
        SystemClock system;
        const QDateTime local = QDateTime::currentDateTime();
        const qint64 expected = local.toMSecsSinceEpoch() + qint64(local.offsetFromUtc()) * 1000;
        QVERIFY(qAbs(system.wallClockMSecs() - expected) < 5000);
        QCOMPARE(system.timeZone(), QTimeZone::systemTimeZone());
        QCOMPARE(system.timeZone(), QTimeZone::systemTimeZone()); // the second look is the kept zone

        ScopedManualClock clock(QDateTime(QDate(2026, 7, 1), QTime(12, 0)), QTimeZone("America/New_York"));
        QCOMPARE(clock->wallClockMSecs(), QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    }

    void systemClockTimerRuns()
    {
        Timer timer;
        QSignalSpy spy(&timer, &Timer::timeout);
        timer.start(5ms, false);
        QVERIFY(spy.wait(int(TestWait::kTimeout.count())));

        // A time of day a moment from now (just past midnight, when now is just before it).
        Timer soon;
        QSignalSpy soonSpy(&soon, &Timer::timeout);
        soon.startAtTimeOfDay(QTime::currentTime().addMSecs(300));
        QVERIFY(soonSpy.wait(int(TestWait::kTimeout.count())));
        QVERIFY(!soon.isValid());
    }

    // The kernel's word that the wall clock was set works a time-of-day timer out again at
    // once, not at its next look a minute on; timers of a duration hear nothing of it.
    void systemClockWorksTimesOfDayOutAgainWhenTheClockIsSet()
    {
        auto *system = dynamic_cast<SystemClock *>(Clock::current());
        QVERIFY(system);
        Timer midnight;
        QSignalSpy checked(&midnight, &Timer::wallClockChecked);
        midnight.startAtTimeOfDay(QTime::currentTime().addSecs(3600));
        Timer duration;
        QSignalSpy durationChecked(&duration, &Timer::wallClockChecked);
        duration.start(1h, false);
        system->wallClockWasSet();
        QCOMPARE(checked.size(), 1);
        QVERIFY(midnight.isValid());
        QCOMPARE(durationChecked.size(), 0);
        midnight.stop();
        system->wallClockWasSet();
        QCOMPARE(checked.size(), 1);
    }

    // On the system clock a repeating timer runs on one repeating QTimer, left running from
    // period to period; a handler that changes the schedule still gets what it asked for.
    void systemClockRepeatsAndTakesChangesFromItsHandler()
    {
        Timer timer;
        int fired = 0;
        int afterChange = 0;
        bool repeatingQTimer = false;
        connect(&timer, &Timer::timeout, &timer, [&] {
            if (++fired == 2) {
                const auto *qtimer = timer.findChild<QTimer *>();
                repeatingQTimer = qtimer && qtimer->isActive() && !qtimer->isSingleShot();
            }
            if (fired == 3)
                timer.start(20ms, false); // from now on: once more, then done
            else if (fired > 3)
                ++afterChange;
        });
        timer.start(5ms, true);
        QTRY_VERIFY(fired >= 2);
        QVERIFY(repeatingQTimer);
        QTRY_COMPARE(afterChange, 1);
        // Done: no QTimer of it runs that could fire it again.
        QVERIFY(!timer.isValid());
        QVERIFY(!qtimerRuns(timer));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(afterChange, 1);

        // Paused and resumed, it repeats again.
        timer.start(5ms, true);
        timer.pause();
        const int paused = fired;
        QVERIFY(!qtimerRuns(timer));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(fired, paused);
        timer.fireDateNow();
        QTRY_VERIFY(fired >= paused + 3);
    }

    // On the system clock a timer with slack fires at the first wake after its due time that
    // the thread has for something else, long before its slack runs out; with no such wake,
    // when it runs out. Stopped or re-armed without slack, it waits for no wake.
    void systemClockFiresATimerWithSlackAtAnotherWake_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("slack");
        QTest::addColumn<bool>("otherWake");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("fires");
        QTest::newRow("another wake") << std::chrono::milliseconds(1h) << true << false << true;
        QTest::newRow("no other wake: at its slack's end") << std::chrono::milliseconds(30ms) << false << false << true;
        QTest::newRow("stopped") << std::chrono::milliseconds(1h) << true << true << false;
    }
    void systemClockFiresATimerWithSlackAtAnotherWake()
    {
        QFETCH(std::chrono::milliseconds, slack);
        QFETCH(bool, otherWake);
        QFETCH(bool, stopped);
        QFETCH(bool, fires);
        Timer lenient;
        lenient.setSlack(slack);
        QSignalSpy lenientSpy(&lenient, &Timer::timeout);
        lenient.start(5ms, false);
        Timer other;
        if (otherWake)
            other.start(40ms, false);
        if (stopped)
            lenient.stop();
        // Each wait below runs an event loop that waits again after every wake.
        if (fires) {
            QVERIFY(lenientSpy.wait(int(TestWait::kTimeout.count())));
            QCOMPARE(lenientSpy.size(), 1);
            QVERIFY(!lenient.isValid());
            QVERIFY(!qtimerRuns(lenient));
        } else {
            Timer later;
            QSignalSpy laterSpy(&later, &Timer::timeout);
            later.start(80ms, false);
            QVERIFY(laterSpy.wait(int(TestWait::kTimeout.count())));
            QCOMPARE(lenientSpy.size(), 0);
        }

        // Started again, it fires again; with its slack taken away, at its time.
        lenient.setSlack(0ms);
        lenient.start(5ms, false);
        QVERIFY(lenientSpy.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(lenientSpy.size(), fires ? 2 : 1);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
