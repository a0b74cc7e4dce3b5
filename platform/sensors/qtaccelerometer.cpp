#include "qtaccelerometer.h"

#include <QAccelerometer>
#include <QSensor>

#include <algorithm>
#include <cmath>
#include <utility>

QtAccelerometer::QtAccelerometer(const QByteArray &backend, AccelerometerPlugin::Deliver deliver)
    : m_sensor(std::make_unique<QAccelerometer>())
    , m_deliver(std::move(deliver))
{
    if (!backend.isEmpty())
        m_sensor->setIdentifier(backend);
    QObject::connect(m_sensor.get(), &QAccelerometer::readingChanged, m_sensor.get(), [this] { onReading(); });
}

QtAccelerometer::~QtAccelerometer() = default;

bool QtAccelerometer::isAvailable() const
{
    return m_sensor->isConnectedToBackend() || m_sensor->connectToBackend();
}

void QtAccelerometer::start(std::chrono::microseconds interval, std::chrono::microseconds batchLatency)
{
    m_sensor->stop();
    m_interval = interval;
    m_batchLatency = std::max(batchLatency, std::chrono::microseconds(0));
    const qint64 step = std::max<qint64>(1, m_interval.count());
    const double rate = 1e6 / double(step);
    m_sensor->setDataRate(int(std::lround(rate)));
    // A backend that can hold readings wakes the app once a batch; one that cannot still
    // has its readings held here, so the counter's work comes once a batch.
    const int perBatch = int(std::max<qint64>(1, (m_batchLatency.count() + step / 2) / step));
    if (!m_sensor->isConnectedToBackend())
        m_sensor->connectToBackend();
    if (m_sensor->maxBufferSize() > 1)
        m_sensor->setBufferSize(std::min(perBatch, m_sensor->maxBufferSize()));
    m_firstStamp = -1;
    m_lastSlot = -1;
    m_held.clear();
    m_heldSince = -1;
    m_sensor->start();
}

void QtAccelerometer::stop()
{
    m_sensor->stop();
    m_held.clear();
    m_heldSince = -1;
}

bool QtAccelerometer::isActive() const
{
    return m_sensor->isActive();
}

void QtAccelerometer::onReading()
{
    const QAccelerometerReading *reading = m_sensor->reading();
    if (!reading)
        return;
    const qint64 stamp = qint64(reading->timestamp());
    if (m_firstStamp < 0 || stamp < m_firstStamp) { // the first reading, or the sensor's time line restarted
        m_firstStamp = stamp;
        m_lastSlot = -1;
    }
    // A sensor may run faster than asked: one reading per interval slot of its time line.
    const qint64 slot = (stamp - m_firstStamp) / std::max<qint64>(1, m_interval.count());
    if (slot <= m_lastSlot)
        return;
    m_lastSlot = slot;
    m_held.append({double(stamp) / 1e6, reading->x() / kGravity, reading->y() / kGravity, reading->z() / kGravity});
    if (m_heldSince < 0)
        m_heldSince = stamp;
    // The batch ends with the reading that makes it span the latency: the sensor keeps
    // reading while it runs, so no timer of its own is needed to end one.
    if (stamp - m_heldSince < m_batchLatency.count())
        return;
    // The next batch is held in the list the last one was handed over from: a walk takes
    // no allocation per reading. The receiver may stop or restart the sensor as it takes
    // the batch: that only empties m_held, never this list.
    QList<AccelerationSample> batch = std::exchange(m_held, std::move(m_spare));
    m_heldSince = -1;
    m_deliver(batch);
    batch.clear();
    m_spare = std::move(batch);
}

std::unique_ptr<AccelerometerBackend> SensorsPlugin::createAccelerometer(const QByteArray &backend, Deliver deliver)
{
    return std::make_unique<QtAccelerometer>(backend, std::move(deliver));
}

#include "moc_qtaccelerometer.cpp"
