#pragma once

#include "accelerometerplugin.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class QAccelerometer;

/// The accelerometer through QtSensors, in the sensors plugin: asks for the update rate,
/// converts m/s² to g, thins a faster feed to the asked rate by the readings' time stamps,
/// and holds readings until they span the batch latency, then hands them over together,
/// each with its own time (a sensor hub that can batch is asked to as well). A reading held
/// when the sensor stops or restarts is dropped, as one not yet taken would be.
class QtAccelerometer final : public AccelerometerBackend
{
    Q_DISABLE_COPY_MOVE(QtAccelerometer)
public:
    /// Standard gravity: QtSensors reads m/s², the counter works in g.
    static constexpr double kGravity = 9.80665;

    /// @p backend names a QtSensors backend; empty takes the platform's default.
    QtAccelerometer(const QByteArray &backend, AccelerometerPlugin::Deliver deliver);
    ~QtAccelerometer() override;

    bool isAvailable() const override;
    void start(std::chrono::microseconds interval, std::chrono::microseconds batchLatency) override;
    void stop() override;
    bool isActive() const override;

private:
    void onReading();

    std::unique_ptr<QAccelerometer> m_sensor;
    AccelerometerPlugin::Deliver m_deliver;
    std::chrono::microseconds m_interval{16667};
    std::chrono::microseconds m_batchLatency{0};
    QList<AccelerationSample> m_held;  // taken, not yet handed over
    QList<AccelerationSample> m_spare; // empty, with the room of the batch handed over last
    qint64 m_heldSince = -1;          // µs, the first held reading's time stamp
    qint64 m_firstStamp = -1; // µs, the time line's origin for thinning
    qint64 m_lastSlot = -1;
};

/// The sensors plugin's root object.
class SensorsPlugin final : public QObject, public AccelerometerPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KorvaneAccelerometerPlugin_iid)
    Q_INTERFACES(AccelerometerPlugin)
public:
    std::unique_ptr<AccelerometerBackend> createAccelerometer(const QByteArray &backend, Deliver deliver) override;
};
