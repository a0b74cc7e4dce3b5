/*
 * Forwards the accelerometer interface to a sensor created by a plugin on first need. Asking for
 * availability or starting triggers the load, while stopping and asking for activity look only at
 * a sensor that already exists. Readings come back through a callback that emits sampled().
 */
#include "deviceaccelerometer.h"

#include "accelerometerplugin.h"
#include "platform/pluginloader.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcDeviceAccelerometer, "korvane.accelerometer")

AccelerometerPlugin *sensorsPlugin()
{
    // Loaded once per process and shared by all instances; a failed load is remembered as null
    // too.
    static AccelerometerPlugin *const plugin =
        qobject_cast<AccelerometerPlugin *>(AppPlugins::load(QStringLiteral("korvanesensors")));
    return plugin;
}
} // namespace

DeviceAccelerometer::DeviceAccelerometer(const QByteArray &backend, QObject *parent)
    : Accelerometer(parent)
    , m_backend(backend)
{
}

// Defined here because the header only forward-declares AccelerometerBackend, and destroying
// m_sensor needs the full type.
DeviceAccelerometer::~DeviceAccelerometer() = default;

AccelerometerBackend *DeviceAccelerometer::sensor() const
{
    if (!m_loaded) {
        // Set before the attempt, so a missing plugin is warned about once per object and not
        // tried again.
        m_loaded = true;
        if (AccelerometerPlugin *plugin = sensorsPlugin()) {
            // The sensor lives no longer than this object, which the callback points to.
            auto *self = const_cast<DeviceAccelerometer *>(this);
            m_sensor = plugin->createAccelerometer(m_backend, [self](const AccelerationSamples &samples) {
                Q_EMIT self->sampled(samples);
            });
        } else {
            qCWarning(lcDeviceAccelerometer) << "no sensors plugin: the device's accelerometer is not read";
        }
    }
    return m_sensor.get();
}

bool DeviceAccelerometer::isAvailable() const
{
    AccelerometerBackend *s = sensor();
    return s && s->isAvailable();
}

void DeviceAccelerometer::start()
{
    if (AccelerometerBackend *s = sensor())
        s->start(updateInterval(), batchLatency());
}

void DeviceAccelerometer::stop()
{
    // Never started when never loaded: nothing to stop.
    if (m_sensor)
        m_sensor->stop();
}

bool DeviceAccelerometer::isActive() const
{
    return m_sensor && m_sensor->isActive();
}

#include "moc_deviceaccelerometer.cpp"
