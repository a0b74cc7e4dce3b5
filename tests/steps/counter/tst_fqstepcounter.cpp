#include "platform/audiosession.h"
#include "support/manualclock.h"
#include "platform/pedometer.h"
#include "platform/sensors/replayaccelerometer.h"
#include "steps/counter/crestdetector.h"
#include "steps/counter/fqstepcounter.h"
#include "support/fakebackgroundaudio.h"
#include "support/testmain.h"

#include <QFile>
#include <QTest>

using namespace std::chrono_literals;

namespace {
using Levels = QList<double>;

/// Feeds levels to a fresh detector at 60 Hz; the number of crests found.
int crestsOf(const Levels &levels)
{
    CrestDetector::resetForTests();
    int crests = 0;
    for (double level : levels)
        crests += CrestDetector::addLevel(level, 60).has_value();
    return crests;
}

/// @p count samples of @p level.
Levels repeat(double level, int count)
{
    return Levels(count, level);
}

/// Counts what the counter reports; can pause or restart it at a crest, as an owner may.
class Recorder final : public FQStepCounterDelegate
{
public:
    enum class AtCrest { GoOn, Pause, Restart };

    void stepCounterAppendXYZ(FQStepCounter *, double, double, double) override { ++appended; }
    void stepCounterCrestChanged(FQStepCounter *counter, int crestCount) override
    {
        counts << crestCount;
        crestTimes << counter->sampleTime();
        if (atCrest == AtCrest::Pause)
            counter->pause();
        else if (atCrest == AtCrest::Restart)
            counter->start();
    }
    int appended = 0;
    QList<int> counts;
    QList<double> crestTimes;
    AtCrest atCrest = AtCrest::GoOn;
};

/// The samples of the recorded sample walk.
AccelerationSamples sampleWalk()
{
    QFile file(QStringLiteral(KORVANE_SOURCE_DIR "/resources/walks/sample-walk.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReplayAccelerometer::parse(file.readAll());
}

/// What a fresh counter reports of @p walk handed over @p batch samples at a time.
struct CountedWalk
{
    int appended = 0;
    QList<int> counts;
    QList<double> crestTimes;
};
CountedWalk countInBatches(const AccelerationSamples &walk, qsizetype batch, Recorder::AtCrest atCrest);

/// A counter with a replay source in virtual time and a recording keep-alive.
struct Rig
{
    explicit Rig(QList<AccelerationSample> samples = {{0, 0, 0, 1}})
        : source(std::move(samples), false)
    {
        CrestDetector::resetForTests();
        Accelerometer::setInstance(&source);
        AudioSession::setInstance(&session);
        counter.setDelegate(&recorder);
    }
    ~Rig()
    {
        counter.pause();
        Accelerometer::setInstance(nullptr);
        AudioSession::setInstance(nullptr);
    }
    ScopedManualClock clock;
    FakeBackgroundAudio audio;
    AudioSession session;
    ReplayAccelerometer source;
    Recorder recorder;
    FQStepCounter counter{60, 10};
};
CountedWalk countInBatches(const AccelerationSamples &walk, qsizetype batch, Recorder::AtCrest atCrest)
{
    // The rig's own replay has one sample, handed over inside start() and queued: it is
    // taken first, and then nothing more comes from the replay.
    Rig rig;
    rig.counter.start();
    QCoreApplication::processEvents();
    rig.recorder.atCrest = atCrest;
    for (qsizetype from = 0; from < walk.size(); from += batch) {
        Q_EMIT rig.source.sampled(walk.mid(from, batch));
        if (atCrest != Recorder::AtCrest::GoOn && !rig.recorder.counts.isEmpty())
            break;
    }
    return {rig.recorder.appended, rig.recorder.counts, rig.recorder.crestTimes};
}
} // namespace

class TestFQStepCounter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lowpassFilter()
    {
        LowpassFilter filter(60, 10);
        QCOMPARE(filter.filterConstant(), 1.0 / 7);
        filter.addXYZ(7, 0, -7);
        QCOMPARE(filter.x(), 1.0);
        filter.addXYZ(7, 0, -7);
        QCOMPARE(filter.x(), 1.0 / 7 * 7 + 6.0 / 7);
        QCOMPARE(filter.z(), -filter.x());
    }

    void crestDetector_data()
    {
        QTest::addColumn<Levels>("levels");
        QTest::addColumn<int>("crests");
        // After a settled second at 1.0, a swing to 1.5 and a dip to 0.5 is a clear crest.
        const Levels settled = repeat(1.0, 60);
        const auto swing = [](int gap) { return repeat(1.0, gap - 2) << 1.5 << 0.5; };
        QTest::newRow("a phone lying still") << repeat(1.0, 600) << 0;
        QTest::newRow("the first second's low average: levels rising from zero") << Levels{0.2, 0.4, 0.8, 1.0, 1.0} << 0;
        QTest::newRow("one swing") << settled + swing(20) << 1;
        QTest::newRow("dips 15 samples apart count once") << settled + swing(20) + swing(15) << 1;
        QTest::newRow("dips 16 samples apart count twice") << settled + swing(20) + swing(16) << 2;
        // At an average of exactly 0.25, a peak of 0.45 lies exactly 0.2 above it.
        QTest::newRow("a peak exactly 0.2 above the average") << repeat(0.25, 60) + Levels{0.45, 0.05} << 0;
        QTest::newRow("a peak just over 0.2 above the average") << repeat(0.25, 60) + Levels{0.46, 0.04} << 1;
    }
    void crestDetector()
    {
        QFETCH(Levels, levels);
        QFETCH(int, crests);
        QCOMPARE(crestsOf(levels), crests);
    }

    void detectorStateOutlivesACounter()
    {
        crestsOf(repeat(1.0, 60) << 1.5); // a peak is pending
        const auto crest = CrestDetector::addLevel(0.5, 60);
        QVERIFY(crest);
        QCOMPARE(crest->peak, 1.5);
        QCOMPARE(crest->samples, 62);
    }

    void shakeRectification_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("peak");
        QTest::addColumn<double>("average");
        QTest::addColumn<bool>("twice");
        // The crest before had a peak of 1.875.
        QTest::newRow("slow firm steps") << 54 << 1.9 << 1.0 << true;
        QTest::newRow("less than 0.9 s apart") << 53 << 1.9 << 1.0 << false;
        QTest::newRow("peaks more than 10 % apart") << 60 << 2.1 << 1.0 << false;
        QTest::newRow("the higher peak under 1.5 times the average") << 60 << 1.875 << 1.26 << false;
        QTest::newRow("exactly 1.5 times the average") << 60 << 1.875 << 1.25 << true;
    }
    void shakeRectification()
    {
        QFETCH(int, samples);
        QFETCH(double, peak);
        QFETCH(double, average);
        QFETCH(bool, twice);
        ShakeRectifier rectifier;
        QVERIFY(!rectifier.addCrest({200, 1.875}, 1.0, 60)); // one crest alone never counts twice
        QCOMPARE(rectifier.addCrest({samples, peak}, average, 60), twice);
        QCOMPARE(rectifier.size(), 2);
    }

    void aSlowFirmWalkReportsEachSecondCrestTwice()
    {
        // Swings a second apart through the real filter: from the second crest on, each counts twice.
        QList<AccelerationSample> walk;
        for (int i = 0; i < 60 * 6; ++i) {
            const double t = i / 60.0;
            const double z = t < 1 ? 1.0 : 1.0 + 0.6 * std::sin(2 * M_PI * (t - 1));
            walk.append({t, 0, 0, z});
        }
        Rig rig(walk);
        rig.counter.start();
        rig.clock->advance(6s);
        QVERIFY(rig.recorder.counts.size() >= 5);
        QCOMPARE(rig.recorder.counts.size(), rig.counter.crestCount());
        QCOMPARE(rig.recorder.counts.last(), rig.counter.crestCount());
        QCOMPARE(rig.recorder.counts.size() % 2, 1); // one single crest, then pairs
    }

    void theSampleWalkGivesItsKnownCrests()
    {
        Rig rig;
        ReplayAccelerometer walk(QStringLiteral(KORVANE_SOURCE_DIR "/resources/walks/sample-walk.csv"), false);
        QTRY_VERIFY(!walk.isLoading());
        QCOMPARE(walk.skippedLines(), 0);
        Accelerometer::setInstance(&walk);
        rig.counter.start();
        rig.clock->advance(30s);
        QCOMPARE(rig.counter.crestCount(), 40);
        QCOMPARE(rig.recorder.appended, walk.samples().size());
    }

    // A sensor hands its readings over a batch at a time: however they are grouped, the
    // counter finds the same crests at the same sample times; and a pause or restart made at
    // a crest leaves the rest of that batch unhandled, as it does the readings after it.
    void aBatchCountsAsItsReadingsOneByOne_data()
    {
        QTest::addColumn<qsizetype>("batch");
        QTest::addColumn<Recorder::AtCrest>("atCrest");
        const std::pair<const char *, Recorder::AtCrest> owners[] = {{"counting on", Recorder::AtCrest::GoOn},
                                                                     {"paused at the first crest", Recorder::AtCrest::Pause},
                                                                     {"restarted at the first crest", Recorder::AtCrest::Restart}};
        for (const auto &[name, atCrest] : owners) {
            // A quarter second at 60 Hz, the most a sensor hub holds here, and the whole walk.
            for (const qsizetype batch : {qsizetype(15), qsizetype(64), qsizetype(100000)})
                QTest::addRow("%s, %lld a batch", name, qlonglong(batch)) << batch << atCrest;
        }
    }
    void aBatchCountsAsItsReadingsOneByOne()
    {
        QFETCH(qsizetype, batch);
        QFETCH(Recorder::AtCrest, atCrest);
        const AccelerationSamples walk = sampleWalk();
        QVERIFY(walk.size() > 1000);
        const CountedWalk oneByOne = countInBatches(walk, 1, atCrest);
        QVERIFY(!oneByOne.counts.isEmpty());
        const CountedWalk batched = countInBatches(walk, batch, atCrest);
        QCOMPARE(batched.counts, oneByOne.counts);
        QCOMPARE(batched.crestTimes, oneByOne.crestTimes);
        QCOMPARE(batched.appended, oneByOne.appended);
        if (atCrest == Recorder::AtCrest::GoOn)
            QCOMPARE(oneByOne.appended, walk.size() + 1); // the rig's own sample too
        else
            QVERIFY(oneByOne.appended < walk.size());
    }

    void aSampleQueuedBeforePauseIsDropped()
    {
        Rig rig;
        rig.counter.start(); // the replay's first sample is handed off at once
        rig.counter.pause();
        QCoreApplication::processEvents();
        QCOMPARE(rig.recorder.appended, 0);
        QCOMPARE(rig.counter.filter().z(), 0.0);
        rig.counter.start();
        QCoreApplication::processEvents();
        QCOMPARE(rig.recorder.appended, 1);
    }

    void aReadingIsProcessedAtOnceButNeverInsideStartOrOutOfOrder()
    {
        Rig rig({{0, 0, 0, 7}});
        rig.counter.start(); // the replay's first reading comes inside start(): queued
        QCOMPARE(rig.recorder.appended, 0);
        // A reading while the first still waits goes behind it.
        Q_EMIT rig.source.sampled({{0.01, 0, 0, 0}});
        QCOMPARE(rig.recorder.appended, 0);
        QCoreApplication::processEvents();
        QCOMPARE(rig.recorder.appended, 2);
        QCOMPARE(rig.counter.filter().z(), 6.0 / 7); // 7 first, then 0
        // With nothing waiting, a reading from the sensor's own event is processed at once.
        Q_EMIT rig.source.sampled({{0.02, 0, 0, 7}});
        QCOMPARE(rig.recorder.appended, 3);
        QCOMPARE(rig.counter.filter().z(), 1.0 / 7 * 7 + 6.0 / 7 * (6.0 / 7));
    }

    void keepAlivePlaysWhileCounting()
    {
        Rig rig;
        rig.counter.start();
        QCOMPARE(rig.audio.log, (QStringList{"make :/sounds/ringtone_long.wav", "volume 0", "loops -1", "play"}));
        QCOMPARE(rig.session.category(), QStringLiteral("playback"));
        QVERIFY(rig.session.isActive());
        QVERIFY(rig.session.mixesWithOthers());
        QVERIFY(rig.counter.isPlaying());

        QCoreApplication::processEvents();
        rig.recorder.appended = 0;
        rig.counter.start(); // again: one player, one hand-off
        QCOMPARE(rig.audio.livePlayers, 1);
        QCOMPARE(rig.audio.playing, 1);
        QCoreApplication::processEvents();
        QCOMPARE(rig.recorder.appended, 1);

        rig.audio.log.clear();
        rig.audio.interrupt(true);
        QVERIFY(!rig.counter.isPlaying());
        rig.audio.interrupt(false);
        QVERIFY(rig.counter.isPlaying());
        QCOMPARE(rig.audio.log, (QStringList{"pause", "play"}));

        rig.counter.pause();
        QCOMPARE(rig.audio.livePlayers, 0);
        QVERIFY(rig.session.isActive()); // the session stays
        rig.audio.interrupt(true);
        rig.audio.interrupt(false);
        QCOMPARE(rig.audio.playing, 0);
        QCOMPARE(rig.audio.log, (QStringList{"pause", "play", "stop"}));
    }

    void anInterruptedSoundStaysOffAfterPause()
    {
        Rig rig;
        rig.counter.start();
        rig.audio.interrupt(true);
        rig.counter.pause();
        rig.audio.interrupt(false);
        QCOMPARE(rig.audio.livePlayers, 0);
        QVERIFY(!rig.counter.isPlaying());
    }

    void keepAliveFailures_data()
    {
        QTest::addColumn<bool>("coprocessor");
        QTest::addColumn<int>("failingMakes");
        QTest::addColumn<int>("makes");
        QTest::addColumn<bool>("playing");
        QTest::newRow("a motion coprocessor needs no sound") << true << 0 << 0 << false;
        QTest::newRow("a player made the second time") << false << 1 << 2 << true;
        QTest::newRow("no player: counting without the sound") << false << 2 << 2 << false;
    }
    void keepAliveFailures()
    {
        QFETCH(bool, coprocessor);
        QFETCH(int, failingMakes);
        QFETCH(int, makes);
        QFETCH(bool, playing);
        Rig rig;
        Pedometer pedometer;
        pedometer.setStepCountingAvailable(coprocessor);
        Pedometer::setInstance(&pedometer);
        rig.audio.failingMakes = failingMakes;
        rig.counter.start();
        Pedometer::setInstance(nullptr);
        QCOMPARE(rig.audio.log.filter(QStringLiteral("make")).size(), makes);
        QCOMPARE(rig.counter.isPlaying(), playing);
        QCOMPARE(rig.audio.playing, playing ? 1 : 0);
        QVERIFY(rig.counter.isCounting());
    }
};

KORVANE_TEST_GUILESS_MAIN(TestFQStepCounter)
#include "tst_fqstepcounter.moc"
