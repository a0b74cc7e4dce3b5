#pragma once

#include "accelerometer.h"

#include <QtPlugin>

#include <chrono>
#include <functional>
#include <memory>

/// The device's accelerometer as the sensors plugin gives it. The plugin holds QtSensors,
/// which the app then loads only when the sensor is first asked for. Everything here is
/// inline or pure, so the plugin needs none of the app's own code.
class AccelerometerBackend
{
public:
    virtual ~AccelerometerBackend() = default;
    virtual bool isAvailable() const = 0;
    /// Starts readings (again: a running sensor restarts), one per @p interval at most,
    /// handed over a batch at a time once they span @p batchLatency (0: each at once).
    virtual void start(std::chrono::microseconds interval, std::chrono::microseconds batchLatency) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class AccelerometerPlugin
{
public:
    using Deliver = std::function<void(const AccelerationSamples &)>;

    virtual ~AccelerometerPlugin() = default;
    /// The sensor of QtSensors backend @p backend (empty: the platform's default). Its readings,
    /// in g, go to @p deliver on the main thread, a batch in one call.
    virtual std::unique_ptr<AccelerometerBackend> createAccelerometer(const QByteArray &backend, Deliver deliver) = 0;
};

#define KorvaneAccelerometerPlugin_iid "com.tessaly.korvane.AccelerometerPlugin/3"
Q_DECLARE_INTERFACE(AccelerometerPlugin, KorvaneAccelerometerPlugin_iid)
