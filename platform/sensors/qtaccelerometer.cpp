#include "qtaccelerometer.h"

#include <QAccelerometer>
#include <QSensor>

#include <cmath>

QtAccelerometer::QtAccelerometer(const QByteArray &backend, QObject *parent)
    : Accelerometer(parent)
    , m_sensor(new QAccelerometer(this))
{
    if (!backend.isEmpty())
        m_sensor->setIdentifier(backend);
    connect(m_sensor, &QAccelerometer::readingChanged, this, &QtAccelerometer::onReading);
}

QtAccelerometer::~QtAccelerometer() = default;

bool QtAccelerometer::isAvailable() const
{
    return m_sensor->isConnectedToBackend() || m_sensor->connectToBackend();
}

void QtAccelerometer::start()
{
    m_sensor->stop();
    const double rate = 1e6 / double(std::max<qint64>(1, updateInterval().count()));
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
    const qint64 slot = (stamp - m_firstStamp) / std::max<qint64>(1, updateInterval().count());
    if (slot <= m_lastSlot)
        return;
    m_lastSlot = slot;
    Q_EMIT sampled({double(stamp) / 1e6, reading->x() / kGravity, reading->y() / kGravity, reading->z() / kGravity});
}

#include "moc_qtaccelerometer.cpp"
