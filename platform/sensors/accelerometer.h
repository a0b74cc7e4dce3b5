#pragma once

#include "platform/replaceableinstance.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <memory>

class Config;

/// One accelerometer reading: the acceleration in g per axis and when it was taken
/// (seconds on the source's own time line).
struct AccelerationSample
{
    double timestamp = 0;
    double x = 0;
    double y = 0;
    double z = 0;
};
Q_DECLARE_TYPEINFO(AccelerationSample, Q_PRIMITIVE_TYPE);
/// Readings handed over together, in the order they were taken.
using AccelerationSamples = QList<AccelerationSample>;

/// The phone's accelerometer. Readings arrive through sampled() on the main thread, at
/// about the rate asked for, each batch in one call. The default instance has no sensor
/// and never reads.
class Accelerometer : public QObject, public ReplaceableInstance<Accelerometer>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Accelerometer)
public:
    explicit Accelerometer(QObject *parent = nullptr);
    ~Accelerometer() override;

    /// The backend named by the configuration's [sensors] section: "accelerometer" is
    /// "qtsensors" (the default) or "replay", which plays "replayFile" (looping when
    /// "replayLoop" is true).
    static std::unique_ptr<Accelerometer> fromConfig(const Config &config);

    virtual bool isAvailable() const { return false; }
    /// The time between two readings; applies from the next start().
    void setUpdateInterval(std::chrono::microseconds interval) { m_interval = interval; }
    std::chrono::microseconds updateInterval() const { return m_interval; }
    /// How long a reading may be held before it is delivered (0: none): a source that can,
    /// as a phone's sensor hub does, then delivers the readings of that time together, each
    /// with its own time, and wakes the app that much less often. Applies from the next start().
    void setBatchLatency(std::chrono::microseconds latency) { m_batchLatency = latency; }
    std::chrono::microseconds batchLatency() const { return m_batchLatency; }
    /// Starts readings (again: a running source restarts).
    virtual void start() {}
    virtual void stop() {}
    virtual bool isActive() const { return false; }

Q_SIGNALS:
    /// The readings taken since the last call (one or more), in the order taken: a batch
    /// costs its receiver one call, not one per reading.
    void sampled(const AccelerationSamples &samples);

private:
    std::chrono::microseconds m_interval{16667};
    std::chrono::microseconds m_batchLatency{0};
};
