#pragma once

#include "crestdetector.h"
#include "lowpassfilter.h"
#include "platform/sensors/accelerometer.h"
#include "platform/ui/weakdelegate.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class FQStepCounter;
class LoopingSound;

/// What the crest counter tells its owner; both methods are optional.
class FQStepCounterDelegate
{
public:
    virtual ~FQStepCounterDelegate() = default;
    /// The filtered acceleration of each sample, in g.
    virtual void stepCounterAppendXYZ(FQStepCounter *counter, double x, double y, double z)
    {
        Q_UNUSED(counter) Q_UNUSED(x) Q_UNUSED(y) Q_UNUSED(z)
    }
    /// A crest was counted; @p crestCount is the new count.
    virtual void stepCounterCrestChanged(FQStepCounter *counter, int crestCount)
    {
        Q_UNUSED(counter) Q_UNUSED(crestCount)
    }
};

/// The accelerometer crest counter: samples at the given rate, low-pass filters them and
/// counts crests of the squared magnitude (CrestDetector), each one a candidate step. On a
/// phone without a motion coprocessor it keeps a silent sound looping while it counts, so
/// that the app is not suspended in the background.
///
/// Samples reach it a batch at a time; a batch queued behind another (see receiveSamples())
/// and still queued when pause() runs is dropped.
class FQStepCounter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQStepCounter)
public:
    /// The bundled sound of the keep-alive, played at volume 0.
    static QString silentSound();
    /// How long the sensor may hold its readings before it hands them over together.
    static constexpr std::chrono::milliseconds kBatchLatency{250};

    /// @p sampleRate and @p cutOffFrequency in Hz. The sensor is Accelerometer::instance() at
    /// each start().
    FQStepCounter(double sampleRate, double cutOffFrequency, QObject *parent = nullptr);
    ~FQStepCounter() override;

    void setDelegate(FQStepCounterDelegate *delegate) { m_delegate.set(delegate); }
    /// Starts (or restarts) the sensor, and the silent sound without a motion coprocessor.
    void start();
    /// Stops the sound and the sensor; the audio session stays active.
    void pause();

    bool isCounting() const { return m_state == 1; }
    bool isPlaying() const { return m_playing; }
    int crestCount() const { return m_crestCount; }
    /// The time of the sample being handled (seconds on the sensor's steady time line): a
    /// crest reported to the delegate was found at this time, however late its batch came.
    double sampleTime() const { return m_sampleTime; }
    double updateFrequency() const { return m_updateFrequency; }
    double cutOffFrequency() const { return m_cutOffFrequency; }
    const LowpassFilter &filter() const { return m_filter; }

    /// One sample on the main thread (the benchmark feeds these directly).
    void handleSample(const AccelerationSample &sample);

private:
    void receiveSamples(const AccelerationSamples &samples);
    /// Handles @p samples in order, up to a pause or restart made while they are handled.
    void handleSamples(const AccelerationSamples &samples);
    void startSilentSound();
    void onInterruption(bool began);
    void countCrest();

    double m_updateFrequency;
    double m_cutOffFrequency;
    int m_crestCount = 0;
    int m_state = 0;
    int m_queuedBatches = 0; // batches handed to the main queue and not yet processed
    quint64 m_runs = 0; // starts and pauses: a batch taken before one is not handled after it
    bool m_starting = false;
    double m_level = 0;
    double m_sampleTime = 0;
    double m_average = 0;
    bool m_interruptedOnPlayback = false;
    bool m_playing = false;
    const bool m_shouldRectifyShaking = true;
    ShakeRectifier m_levelArray;
    LowpassFilter m_filter;
    QPointer<Accelerometer> m_source;
    QMetaObject::Connection m_sampleConnection;
    QMetaObject::Connection m_interruptionConnection;
    WeakDelegate<FQStepCounterDelegate> m_delegate;
    std::unique_ptr<LoopingSound> m_player;
};
