/*
 * Exercises step queries against the base Pedometer, which refuses them, and SimulatedPedometer,
 * which walks at a fixed pace. A query returns at once and its answer arrives later on the thread
 * that asked, so the tests spin the event loop with the QTRY macros before they look at a result.
 * The context object handed to a query decides whether its answer is still wanted. Where a step
 * count is checked, the clock is pinned first, because the simulation counts no steps past the
 * present moment.
 */
#include "platform/config.h"
#include "support/manualclock.h"
#include "platform/pedometer.h"
#include "platform/sensors/simulatedpedometer.h"
#include "support/testmain.h"

#include <QTest>
#include <QThread>

class TestPedometer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configurationPicksTheBackend_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("available");
        QTest::newRow("none by default") << QString() << false;
        QTest::newRow("none") << QStringLiteral("none") << false;
        QTest::newRow("simulated") << QStringLiteral("simulated") << true;
        QTest::newRow("unknown falls back to none") << QStringLiteral("phone") << false;
    }
    void configurationPicksTheBackend()
    {
        QFETCH(QString, kind);
        QFETCH(bool, available);
        Config config;
        // A null kind leaves the key out of the configuration altogether, so the first row tests
        // the default and not a stored value.
        if (!kind.isNull())
            config.setValue(QStringLiteral("sensors/pedometer"), kind);
        QCOMPARE(Pedometer::fromConfig(config)->isStepCountingAvailable(), available);
    }

    void answersArriveOnTheMainThreadLater_data()
    {
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<qint64>("steps");
        // 08:00 to 10:00 of a day walked at 10 steps a minute from 07:00.
        QTest::newRow("simulated") << true << false << qint64(1200);
        QTest::newRow("none refuses") << false << true << qint64(0);
    }
    void answersArriveOnTheMainThreadLater()
    {
        QFETCH(bool, simulated);
        QFETCH(bool, failed);
        QFETCH(qint64, steps);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(12, 0)));
        std::unique_ptr<Pedometer> pedometer = simulated ? std::make_unique<SimulatedPedometer>() : std::make_unique<Pedometer>();
        QObject context;
        std::optional<PedometerAnswer> answer;
        QThread *thread = nullptr;
        const QDateTime day(QDate(2026, 12, 14), QTime(8, 0), clock->timeZone());
        pedometer->queryPedometerData(day, day.addSecs(7200), &context, [&](const PedometerAnswer &a) {
            answer = a;
            thread = QThread::currentThread();
        });
        // Nothing has spun the event loop yet, so an answer here would mean the callback ran
        // inside the query call.
        QVERIFY(!answer);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(thread, QThread::currentThread());
        QCOMPARE(answer->failed, failed);
        QCOMPARE(answer->numberOfSteps, steps);
    }

    void simulatedKnowsNothingBeyondNow()
    {
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(7, 30)));
        SimulatedPedometer pedometer;
        QObject context;
        // Starts at -1 so that a missing answer can't pass for a count of zero.
        qint64 steps = -1;
        const QDateTime midnight(QDate(2026, 12, 14), QTime(0, 0), clock->timeZone());
        pedometer.queryPedometerData(midnight, midnight.addSecs(86400), &context, [&](const PedometerAnswer &a) { steps = a.numberOfSteps; });
        // The query runs to the next midnight but the clock stands at 07:30: 30 minutes since
        // 07:00 at 10 steps a minute make 300.
        QTRY_COMPARE(steps, 300);
        QCOMPARE(SimulatedPedometer::stepsOfDayUntil(clock->now()), 300);
    }

    void aGoneCallerIsNotAnswered()
    {
        SimulatedPedometer pedometer;
        auto context = std::make_unique<QObject>();
        bool called = false;
        const QDateTime now = QDateTime::currentDateTime();
        pedometer.queryPedometerData(now.addSecs(-60), now, context.get(), [&](const PedometerAnswer &) { called = true; });
        context.reset();
        // A query behind it on the pedometer's one worker is answered after it would have been.
        QObject later;
        bool laterCalled = false;
        pedometer.queryPedometerData(now.addSecs(-60), now, &later, [&](const PedometerAnswer &) { laterCalled = true; });
        QTRY_VERIFY(laterCalled);
        QVERIFY(!called);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestPedometer)
#include "tst_pedometer.moc"
