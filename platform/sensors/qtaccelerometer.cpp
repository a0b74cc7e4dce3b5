#include "qtaccelerometer.h"

#include <QAccelerometer>
#include <QSensor>

#include <algorithm>
#include <cmath>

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

void QtAccelerometer::start(std::chrono::microseconds interval)
{
    m_sensor->stop();
    m_interval = interval;
    const double rate = 1e6 / double(std::max<qint64>(1, m_interval.count()));
    m_sensor->setDataRate(int(std::lround(rate)));
    m_firstStamp = -1;
    m_lastSlot = -1;
    m_sensor->start();
}

void QtAccelerometer::stop()
{
    m_sensor->stop();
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
    m_deliver({double(stamp) / 1e6, reading->x() / kGravity, reading->y() / kGravity, reading->z() / kGravity});
}

std::unique_ptr<AccelerometerBackend> SensorsPlugin::createAccelerometer(const QByteArray &backend, Deliver deliver)
{
    return std::make_unique<QtAccelerometer>(backend, std::move(deliver));
}

#include "moc_qtaccelerometer.cpp"
