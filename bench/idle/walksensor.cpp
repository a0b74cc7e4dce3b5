// A QtSensors plugin for the idle benchmark: the phone's own accelerometer as its sensor hub
// gives it, playing a recorded walk (the file KORVANE_BENCH_WALK names, "seconds,x,y,z" lines
// in g) at the rate asked for, each reading with its own time stamp. Asked to hold readings
// (QSensor::bufferSize), it wakes the app once a batch and hands the batch over at once, as a
// hub that batches does; asked for none, it wakes the app at every reading. The app then runs
// its real sensor path: the sensors plugin, QtSensors and the step counter's batching.
#include <QAccelerometer>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QSensorBackend>
#include <QSensorBackendFactory>
#include <QSensorManager>
#include <QSensorPluginInterface>
#include <QTimer>

#include <algorithm>
#include <array>

#ifdef Q_MOC_RUN
// moc reads the project's own headers only: the interface QtSensors declares is told it here.
Q_DECLARE_INTERFACE(QSensorPluginInterface, "com.qt-project.Qt.QSensorPluginInterface/1.0")
#endif

namespace {

constexpr double kGravity = 9.80665;
constexpr int kMaxBatch = 64;

QList<std::array<double, 3>> readWalk()
{
    QList<std::array<double, 3>> samples;
    QFile file(qEnvironmentVariable("KORVANE_BENCH_WALK"));
    if (!file.open(QIODevice::ReadOnly))
        return samples;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (line.startsWith('#') || fields.size() != 4)
            continue;
        samples.append({fields.at(1).trimmed().toDouble() * kGravity, fields.at(2).trimmed().toDouble() * kGravity,
                        fields.at(3).trimmed().toDouble() * kGravity});
    }
    return samples;
}

class WalkBackend final : public QSensorBackend
{
public:
    explicit WalkBackend(QSensor *sensor)
        : QSensorBackend(sensor)
        , m_reading(setReading<QAccelerometerReading>(nullptr))
        , m_samples(readWalk())
    {
        addDataRate(1, 200);
        sensor->setMaxBufferSize(kMaxBatch);
        setDescription(QStringLiteral("a recorded walk, played as a sensor hub delivers it"));
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { deliverDue(); });
    }

    void start() override
    {
        if (m_samples.isEmpty()) {
            sensorError(-1);
            return;
        }
        const int rate = sensor()->dataRate() > 0 ? sensor()->dataRate() : 60;
        m_periodNs = 1'000'000'000 / rate;
        const int batch = std::clamp(sensor()->bufferSize(), 1, kMaxBatch);
        m_clock.start();
        m_delivered = 0;
        m_timer.start(int(m_periodNs * batch / 1'000'000));
    }
    void stop() override { m_timer.stop(); }

private:
    void deliverDue()
    {
        const qint64 now = m_clock.nsecsElapsed();
        for (; (m_delivered + 1) * m_periodNs <= now; ++m_delivered) {
            const auto &sample = m_samples.at(m_delivered % m_samples.size());
            m_reading->setTimestamp(quint64((m_delivered + 1) * m_periodNs / 1000));
            m_reading->setX(sample[0]);
            m_reading->setY(sample[1]);
            m_reading->setZ(sample[2]);
            newReadingAvailable();
        }
    }

    QAccelerometerReading *m_reading;
    const QList<std::array<double, 3>> m_samples;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_periodNs = 0;
    qint64 m_delivered = 0;
};

class WalkSensorPlugin final : public QObject, public QSensorPluginInterface, public QSensorBackendFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.qt-project.Qt.QSensorPluginInterface/1.0")
    Q_INTERFACES(QSensorPluginInterface)
public:
    void registerSensors() override
    {
        QSensorManager::registerBackend(QAccelerometer::sensorType, "korvane.bench.walk", this);
    }
    QSensorBackend *createBackend(QSensor *sensor) override { return new WalkBackend(sensor); }
};

} // namespace

#include "walksensor.moc"
