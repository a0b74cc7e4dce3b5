#include "platform/config.h"
#include "platform/manualclock.h"
#include "platform/sensors/deviceaccelerometer.h"
#include "platform/sensors/replayaccelerometer.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QAccelerometer>
#include <QSensorBackend>
#include <QSensorBackendFactory>
#include <QSensorManager>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const QByteArray kTestBackend = "korvane.test.accelerometer";

/// A QtSensors backend the test drives: each push() is one reading in m/s².
class ScriptedBackend final : public QSensorBackend
{
public:
    explicit ScriptedBackend(QSensor *sensor)
        : QSensorBackend(sensor)
        , m_reading(setReading<QAccelerometerReading>(nullptr))
    {
        addDataRate(1, 400);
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

    static inline ScriptedBackend *s_current = nullptr;

private:
    QAccelerometerReading *m_reading;
};

class ScriptedFactory final : public QSensorBackendFactory
{
public:
    QSensorBackend *createBackend(QSensor *sensor) override { return new ScriptedBackend(sensor); }
};

QList<double> times(const QSignalSpy &spy)
{
    QList<double> result;
    for (const auto &args : spy)
        result << args.first().value<AccelerationSample>().timestamp;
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
        QTest::newRow("time going back") << QByteArray("1,0,0,1\n0.5,0,0,1\n1,0,0,2\n2,0,0,1") << 3 << 1;
        QTest::newRow("empty") << QByteArray() << 0 << 0;
    }
    void replayLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, samples);
        QFETCH(int, skipped);
        int refused = -1;
        QCOMPARE(ReplayAccelerometer::parse(text, &refused).size(), samples);
        QCOMPARE(refused, skipped);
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
        ScopedManualClock clock;
        const double t0 = clock->nowSeconds();
        ReplayAccelerometer replay(ReplayAccelerometer::parse("10,0,0,1\n10.5,0,0,1\n11,0,0,2"), loop);
        // Read every 100 ms, the replay delivers each sample at the first reading from its time.
        replay.setUpdateInterval(100ms);
        QSignalSpy spy(&replay, &Accelerometer::sampled);
        replay.start();
        QCOMPARE(spy.size(), 1); // the first sample is due at once
        clock->advance(499ms);
        QCOMPARE(spy.size(), 1);
        clock->advance(1ms);
        QCOMPARE(spy.size(), 2);
        clock->advance(450ms);
        QCOMPARE(spy.size(), 2);
        clock->advance(100ms);
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy.last().first().value<AccelerationSample>().z, 2.0);
        QCOMPARE(replay.isActive(), loop);
        clock->advance(1s);
        if (loop) {
            // The next pass starts one mean gap after the last sample.
            QCOMPARE(times(spy), (QList<double>{t0, t0 + 0.5, t0 + 1, t0 + 1.5, t0 + 2}));
            replay.stop();
        } else {
            QCOMPARE(spy.size(), 3);
        }
        clock->advance(5s);
        QCOMPARE(spy.size(), loop ? 5 : 3);
    }

    void missingReplayFileLogsOnceAndPlaysNothing()
    {
        ScopedManualClock clock;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no replay file at .*nowhere\\.csv"));
        ReplayAccelerometer replay(QStringLiteral("/nonexistent/nowhere.csv"), true);
        QSignalSpy spy(&replay, &Accelerometer::sampled);
        QVERIFY(!replay.isAvailable());
        replay.start();
        clock->advance(2s);
        QCOMPARE(spy.size(), 0);
        QVERIFY(!replay.isActive());
    }

    void configurationPicksTheBackend()
    {
        QTemporaryFile walk;
        QVERIFY(walk.open());
        walk.write("0,0,0,1\n0.1,0,0,1\nbad\n");
        walk.flush();
        Config config;
        config.setValue(QStringLiteral("sensors/accelerometer"), QStringLiteral("replay"));
        config.setValue(QStringLiteral("sensors/replayFile"), walk.fileName());
        auto replay = Accelerometer::fromConfig(config);
        auto *asReplay = qobject_cast<ReplayAccelerometer *>(replay.get());
        QVERIFY(asReplay);
        QCOMPARE(asReplay->samples().size(), 2);
        QCOMPARE(asReplay->skippedLines(), 1);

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
        const auto sample = spy.first().first().value<AccelerationSample>();
        QCOMPARE(sample.x, 1.0);
        QCOMPARE(sample.y, -0.5);
        QCOMPARE(sample.timestamp, 1.0);
        // A 240 Hz feed for one second comes through as 60 samples.
        for (int i = 1; i < 240; ++i)
            backend->push(1'000'000 + quint64(i) * 1'000'000 / 240, 0, 0, 9.80665);
        QCOMPARE(spy.size(), 60);
        sensor.stop();
        QVERIFY(!sensor.isActive());
    }
};

} // namespace

KORVANE_TEST_GUILESS_MAIN(TestAccelerometer)
#include "tst_accelerometer.moc"
