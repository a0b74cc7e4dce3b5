#include "platform/config.h"
#include "platform/documents.h"
#include "support/manualclock.h"
#include "platform/sensors/deviceaccelerometer.h"
#include "platform/sensors/replayaccelerometer.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include <QAccelerometer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSensorBackend>
#include <QSensorBackendFactory>
#include <QSensorManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

namespace {
const QByteArray kTestBackend = "korvane.test.accelerometer";

/// A recording of @p count samples 0.1 ms apart from @p start seconds, written as a recorder
/// writes times: in decimals, four places.
QByteArray tenthMillisecondSteps(qint64 start, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(start + i / 10000) + '.' + QByteArray::number(i % 10000).rightJustified(4, '0')
                + ",0,0,1\n";
    return text;
}

/// A QtSensors backend the test drives: each push() is one reading in m/s².
class ScriptedBackend final : public QSensorBackend
{
public:
    explicit ScriptedBackend(QSensor *sensor)
        : QSensorBackend(sensor)
        , m_reading(setReading<QAccelerometerReading>(nullptr))
    {
        addDataRate(1, 400);
        // A sensor hub that can hold readings: it is asked to hold a batch's worth.
        sensor->setMaxBufferSize(64);
        s_current = this;
    }
    ~ScriptedBackend() override
    {
        if (s_current == this)
            s_current = nullptr;
    }
    void start() override {}
    void stop() override {}
    void push(quint64 microseconds, qreal x, qreal y, qreal z)
    {
        m_reading->setTimestamp(microseconds);
        m_reading->setX(x);
        m_reading->setY(y);
        m_reading->setZ(z);
        newReadingAvailable();
    }
    int askedRate() const { return sensor()->dataRate(); }
    int askedBuffer() const { return sensor()->bufferSize(); }

    static inline ScriptedBackend *s_current = nullptr;

private:
    QAccelerometerReading *m_reading;
};

class ScriptedFactory final : public QSensorBackendFactory
{
public:
    QSensorBackend *createBackend(QSensor *sensor) override { return new ScriptedBackend(sensor); }
};

/// Every sample @p spy saw, one batch after another.
AccelerationSamples samplesOf(const QSignalSpy &spy)
{
    AccelerationSamples all;
    for (const auto &args : spy)
        all += args.first().value<AccelerationSamples>();
    return all;
}

/// A replay of @p text started on a manual clock, read every @p update, and what it delivers.
struct StartedReplay
{
    ScopedManualClock clock;
    const double t0 = double(clock->monotonicMSecs()) / 1000.0;
    ReplayAccelerometer replay;
    QSignalSpy spy{&replay, &Accelerometer::sampled};

    StartedReplay(const QByteArray &text, bool loop, std::chrono::milliseconds update,
                  std::chrono::milliseconds batchLatency = {})
        : replay(ReplayAccelerometer::parse(text), loop)
    {
        replay.setUpdateInterval(update);
        replay.setBatchLatency(batchLatency);
        replay.start();
    }
};

/// The times @p replay delivers when started and read every 100 ms for a second (stopped
/// after a thousand, should it never stop delivering).
QList<double> playedForASecond(ReplayAccelerometer &replay, ScopedManualClock &clock)
{
    QList<double> delivered;
    QObject::connect(&replay, &Accelerometer::sampled, &replay, [&replay, &delivered](const AccelerationSamples &samples) {
        for (const AccelerationSample &sample : samples)
            delivered << sample.timestamp;
        if (delivered.size() >= 1000)
            replay.stop();
    });
    replay.setUpdateInterval(100ms);
    replay.start();
    clock->advance(1s);
    replay.stop();
    QObject::disconnect(&replay, &Accelerometer::sampled, &replay, nullptr);
    return delivered;
}

QList<double> times(const QSignalSpy &spy)
{
    QList<double> result;
    for (const AccelerationSample &sample : samplesOf(spy))
        result << sample.timestamp;
    return result;
}

class TestAccelerometer : public QObject
{
    Q_OBJECT
private:
    ScriptedFactory m_factory;

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<AccelerationSample>();
        QSensorManager::registerBackend(QAccelerometer::sensorType, kTestBackend, &m_factory);
    }

    void replayLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("skipped");
        QTest::newRow("good lines, blanks and comments") << QByteArray("# walk\n0,0,0,1\n\n 0.5 , 0.1, -0.2 ,1e0\r\n1,0,0,1") << 3 << 0;
        QTest::newRow("three or five fields") << QByteArray("0,0,0\n0,0,0,1,2\n0,0,0,1") << 1 << 2;
        QTest::newRow("not numbers or not finite") << QByteArray("0,a,0,1\n0,nan,0,1\n0,inf,0,1\n0,,0,1\n0,0,0,1") << 1 << 4;
        QTest::newRow("time going back or standing") << QByteArray("1,0,0,1\n0.5,0,0,1\n1,0,0,2\n2,0,0,1") << 2 << 2;
        QTest::newRow("a gap no sensor reads at") << QByteArray("0,0,0,1\n1e-12,0,0,1\n0.00008,0,0,1\n0.0001,0,0,1") << 2 << 2;
        // A decimal's rounding: within a tenth of the least gap, a time rises by that gap.
        QTest::newRow("a gap a rounding short") << QByteArray("0,0,0,1\n0.000095,0,0,1\n0.00019,0,0,1") << 3 << 0;
        QTest::newRow("0.1 ms steps") << tenthMillisecondSteps(0, 5000) << 5000 << 0;
        QTest::newRow("0.1 ms steps at a time of day") << tenthMillisecondSteps(86399, 5000) << 5000 << 0;
        QTest::newRow("0.1 ms steps at a time since 1970") << tenthMillisecondSteps(1700000000, 5000) << 5000 << 0;
        QTest::newRow("empty") << QByteArray() << 0 << 0;
    }
    void replayLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, samples);
        QFETCH(int, skipped);
        int refused = -1;
        const QList<AccelerationSample> parsed = ReplayAccelerometer::parse(text, &refused);
        QCOMPARE(parsed.size(), samples);
        QCOMPARE(refused, skipped);
        // What is kept rises by the least gap, give or take a decimal's rounding.
        for (qsizetype i = 1; i < parsed.size(); ++i)
            QVERIFY2(parsed.at(i).timestamp - parsed.at(i - 1).timestamp >= ReplayAccelerometer::kMinimumGap * 0.9,
                     qPrintable(QString::number(i)));
    }

    void replayIsPacedInVirtualTime_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::newRow("once") << false;
        QTest::newRow("looping") << true;
    }
    void replayIsPacedInVirtualTime()
    {
        QFETCH(bool, loop);
        // Read every 100 ms, the replay delivers each sample at the first reading from its time.
        StartedReplay started("10,0,0,1\n10.5,0,0,1\n11,0,0,2", loop, 100ms);
        auto &[clock, t0, replay, spy] = started;
        QCOMPARE(samplesOf(spy).size(), 1); // the first sample is due at once
        clock->stepWallClock(-1h); // the steady clock paces it: nothing stalls
        clock->advance(499ms);
        QCOMPARE(samplesOf(spy).size(), 1);
        clock->advance(1ms);
        QCOMPARE(samplesOf(spy).size(), 2);
        clock->advance(450ms);
        QCOMPARE(samplesOf(spy).size(), 2);
        clock->advance(100ms);
        QCOMPARE(samplesOf(spy).size(), 3);
        QCOMPARE(samplesOf(spy).last().z, 2.0);
        QCOMPARE(replay.isActive(), loop);
        clock->advance(1s);
        if (loop) {
            // The next pass starts one mean gap after the last sample.
            QCOMPARE(times(spy), (QList<double>{t0, t0 + 0.5, t0 + 1, t0 + 1.5, t0 + 2}));
            replay.stop();
        } else {
            QCOMPARE(samplesOf(spy).size(), 3);
        }
        clock->advance(5s);
        QCOMPARE(samplesOf(spy).size(), loop ? 5 : 3);
    }

    // Allowed to hold its readings, the replay hands them over a batch at a time: fewer
    // wake-ups, every sample all the same, each with its own time.
    void replayDeliversABatchAtATime()
    {
        QByteArray text;
        for (int i = 0; i < 12; ++i)
            text += QByteArray::number(10 + i / 10.0) + ",0,0,1\n";
        StartedReplay started(text, false, 100ms, 500ms);
        const auto deliveredAfter = [&started](std::chrono::milliseconds wait) {
            started.clock->advance(wait);
            return samplesOf(started.spy).size();
        };
        QCOMPARE(deliveredAfter(0ms), 1); // the first sample is due at once
        QCOMPARE(deliveredAfter(499ms), 1);
        QCOMPARE(deliveredAfter(1ms), 6);
        QCOMPARE(started.spy.size(), 2); // the five of the batch in one call
        QCOMPARE(deliveredAfter(1s), 12);
        QCOMPARE(started.spy.size(), 4);
        const QList<double> delivered = times(started.spy);
        for (int i = 0; i < 12; ++i)
            QVERIFY(qAbs(delivered.at(i) - (started.t0 + i / 10.0)) < 1e-6);
    }

    // The replay file is the member's own: a missing one, one over the cap, or one with no
    // sample in it plays nothing, is left where and as it is, and the member is told once
    // counting is asked for, as for a sensor that is missing (not only the log).
    void aRefusedReplayFilePlaysNothingStaysAsItIsAndIsTold_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("No such file");
        QTest::newRow("over its cap") << QByteArray("sparse") << QStringLiteral("larger than its cap");
        QTest::newRow("no sample in it") << QByteArray("time,x,y,z\n1,2,3\n") << QStringLiteral("no sample in it");
    }
    void aRefusedReplayFilePlaysNothingStaysAsItIsAndIsTold()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        ScopedManualClock clock;
        Window window;
        window.makeKeyAndVisible();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("nowhere.csv"));
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (content == "sparse")
                QVERIFY(file.resize(Documents::kMaxFileSize + 1)); // no disk taken
            else
                file.write(content);
        }
        const QFileInfo before(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("replay file .*nowhere\\.csv refused: " + why));
        ReplayAccelerometer replay(path, true);
        QSignalSpy spy(&replay, &Accelerometer::sampled);
        replay.start(); // asked before the file has been read
        QVERIFY(!Toast::current());
        QTRY_VERIFY(!replay.isLoading());
        QVERIFY(!replay.isAvailable());
        QVERIFY(Toast::current());
        QCOMPARE(Toast::current()->text(), ReplayAccelerometer::refusalNotice());
        clock->advance(5s); // the notice goes; a second start does not bring it back
        QVERIFY(!Toast::current());
        replay.start();
        QVERIFY(!Toast::current());
        clock->advance(2s);
        QCOMPARE(spy.size(), 0);
        QVERIFY(!replay.isActive());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), content.isEmpty() ? QStringList() : QStringList{QStringLiteral("nowhere.csv")});
        QCOMPARE(QFileInfo(path).size(), before.size());
    }

    // Files whose samples come closer than any sensor reads: each reading hands over a pass
    // at most, in rising times, and the app goes on (a 1e-12 s gap once froze it for good,
    // and samples sharing one time came a whole file at an instant).
    void aRecordingWithoutRisingTimesNeverHoldsTheApp_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("samples");
        QTest::newRow("two samples 1e-12 s apart") << QByteArray("0,0,0,1\n1e-12,0,0,2\n") << 1;
        QByteArray sameTime;
        for (int i = 0; i < 1000; ++i)
            sameTime += "5,0,0," + QByteArray::number(i) + '\n';
        QTest::newRow("a thousand samples of one time") << sameTime << 1;
    }
    void aRecordingWithoutRisingTimesNeverHoldsTheApp()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, samples);
        ScopedManualClock clock;
        QTemporaryFile walk;
        QVERIFY(walk.open());
        walk.write(text);
        walk.flush();
        ReplayAccelerometer replay(walk.fileName(), true);
        QTRY_VERIFY(!replay.isLoading());
        QCOMPARE(replay.samples().size(), samples);
        QCOMPARE(replay.skippedLines(), int(text.count('\n')) - samples);
        const QList<double> delivered = playedForASecond(replay, clock);
        QVERIFY2(delivered.size() <= 2, qPrintable(QString::number(delivered.size())));
        QVERIFY(std::is_sorted(delivered.cbegin(), delivered.cend(), std::less_equal<double>()));
        QVERIFY(std::adjacent_find(delivered.cbegin(), delivered.cend()) == delivered.cend());
    }

    // Samples given in memory are not checked as a file's are: still, a reading hands over
    // one pass of them at most, so a pass that takes no time never holds the UI thread.
    void aReadingHandsOverOnePassAtMost()
    {
        ScopedManualClock clock;
        ReplayAccelerometer replay({{0, 0, 0, 1}, {1e-12, 0, 0, 2}}, true);
        // Read every 100 ms for a second: the start and ten readings, two samples each.
        QCOMPARE(playedForASecond(replay, clock).size(), 22);
    }

    // The configured file is read and parsed off the UI thread; a start asked meanwhile
    // begins once it has been.
    void configurationPicksTheBackend()
    {
        ScopedManualClock clock;
        QTemporaryFile walk;
        QVERIFY(walk.open());
        walk.write("0,0,0,1\n0.1,0,0,1\nbad\n");
        walk.flush();
        Config config;
        config.setValue(QStringLiteral("sensors/accelerometer"), QStringLiteral("replay"));
        config.setValue(QStringLiteral("sensors/replayFile"), walk.fileName());
        WorkProbe probe;
        auto replay = Accelerometer::fromConfig(config);
        auto *asReplay = qobject_cast<ReplayAccelerometer *>(replay.get());
        QVERIFY(asReplay);
        QSignalSpy spy(asReplay, &Accelerometer::sampled);
        asReplay->setUpdateInterval(100ms);
        asReplay->start();
        QVERIFY(asReplay->isLoading());
        QTRY_COMPARE(samplesOf(spy).size(), 1);
        QCOMPARE(probe.offMain(ReplayAccelerometer::kReadLabel), 1);
        QCOMPARE(probe.onMain(ReplayAccelerometer::kReadLabel), 0);
        QCOMPARE(asReplay->samples().size(), 2);
        QCOMPARE(asReplay->skippedLines(), 1);
        clock->advance(100ms);
        QCOMPARE(samplesOf(spy).size(), 2);

        config.setValue(QStringLiteral("sensors/accelerometer"), QStringLiteral("qtsensors"));
        QVERIFY(qobject_cast<DeviceAccelerometer *>(Accelerometer::fromConfig(config).get()));
        Config empty;
        QVERIFY(qobject_cast<DeviceAccelerometer *>(Accelerometer::fromConfig(empty).get()));
    }

    // The device's sensor comes through the sensors plugin, loaded when it is first asked for.
    void theDeviceSensorReadsInGAtTheAskedRate()
    {
        DeviceAccelerometer sensor(kTestBackend);
        QSignalSpy spy(&sensor, &Accelerometer::sampled);
        QVERIFY(!sensor.isActive());
        sensor.stop(); // never started: nothing to stop, and nothing loaded for it
        QVERIFY(!ScriptedBackend::s_current);
        QVERIFY(sensor.isAvailable());
        sensor.setUpdateInterval(16667us);
        sensor.start();
        ScriptedBackend *backend = ScriptedBackend::s_current;
        QVERIFY(backend);
        QCOMPARE(backend->askedRate(), 60);
        backend->push(1'000'000, 9.80665, -4.903325, 0);
        QCOMPARE(spy.size(), 1);
        const AccelerationSample sample = samplesOf(spy).first();
        QCOMPARE(sample.x, 1.0);
        QCOMPARE(sample.y, -0.5);
        QCOMPARE(sample.timestamp, 1.0);
        // A 240 Hz feed for one second comes through as 60 samples.
        for (int i = 1; i < 240; ++i)
            backend->push(1'000'000 + quint64(i) * 1'000'000 / 240, 0, 0, 9.80665);
        QCOMPARE(samplesOf(spy).size(), 60);
        sensor.stop();
        QVERIFY(!sensor.isActive());
    }

    // Allowed to hold its readings, the device's sensor hands them over a batch at a time,
    // each with its own time: the counter's work comes four times a second, not sixty.
    void theDeviceSensorHandsReadingsOverABatchAtATime()
    {
        DeviceAccelerometer sensor(kTestBackend);
        QSignalSpy spy(&sensor, &Accelerometer::sampled);
        sensor.setUpdateInterval(16667us);
        sensor.setBatchLatency(250ms);
        sensor.start();
        ScriptedBackend *backend = ScriptedBackend::s_current;
        QVERIFY(backend);
        QCOMPARE(backend->askedBuffer(), 15);
        const auto stamp = [](int i) { return 5'000'000 + quint64(i) * 16'667; };
        // Readings 0-15 span 250 ms: the sixteenth ends the first batch.
        QList<qsizetype> deliveredAfterEach;
        for (int i = 0; i < 32; ++i) {
            backend->push(stamp(i), 0, 0, 9.80665 * (1 + i / 100.0));
            deliveredAfterEach << samplesOf(spy).size();
        }
        QCOMPARE(deliveredAfterEach.count(0), 15);
        QCOMPARE(deliveredAfterEach.at(15), 16);
        QCOMPARE(deliveredAfterEach.count(16), 16); // the sixteenth and the next fifteen
        QCOMPARE(deliveredAfterEach.at(31), 32);
        QCOMPARE(spy.size(), 2); // each batch in one call
        const AccelerationSamples samples = samplesOf(spy);
        for (int i = 0; i < 32; ++i) {
            const AccelerationSample &sample = samples.at(i);
            QCOMPARE(sample.timestamp, double(stamp(i)) / 1e6);
            QCOMPARE(sample.z, 1 + i / 100.0);
        }
        // What is held when the sensor stops is dropped, not handed over after it.
        backend->push(stamp(32), 0, 0, 9.80665);
        sensor.stop();
        sensor.setBatchLatency(0ms);
        sensor.start();
        backend->push(stamp(40), 0, 0, 9.80665);
        QCOMPARE(samplesOf(spy).size(), 33);
        QCOMPARE(samplesOf(spy).last().timestamp, double(stamp(40)) / 1e6);
        sensor.stop();
    }
};

} // namespace

KORVANE_TEST_MAIN(TestAccelerometer)
#include "tst_accelerometer.moc"
