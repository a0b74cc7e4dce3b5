#pragma once

#include "accelerometer.h"

#include <QByteArray>

#include <memory>

class AccelerometerBackend;

/// The device's own accelerometer, through the sensors plugin (QtSensors), which is loaded
/// when the sensor is first asked for: whether it is there, or its readings. Without the
/// plugin there is no sensor.
class DeviceAccelerometer final : public Accelerometer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceAccelerometer)
public:
    /// @p backend names a QtSensors backend; empty takes the platform's default.
    explicit DeviceAccelerometer(const QByteArray &backend = {}, QObject *parent = nullptr);
    ~DeviceAccelerometer() override;

    bool isAvailable() const override;
    void start() override;
    void stop() override;
    bool isActive() const override;

private:
    AccelerometerBackend *sensor() const;

    QByteArray m_backend;
    mutable std::unique_ptr<AccelerometerBackend> m_sensor;
    mutable bool m_loaded = false;
};
