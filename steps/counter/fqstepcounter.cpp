#include "fqstepcounter.h"

#include "crestdetector.h"
#include "platform/audio/backgroundaudio.h"
#include "platform/audiosession.h"
#include "platform/mainqueue.h"
#include "platform/pedometer.h"
#include "platform/sensors/accelerometer.h"

#include <chrono>
#include <cmath>

QString FQStepCounter::silentSound()
{
    return QStringLiteral(":/sounds/ringtone_long.wav");
}

FQStepCounter::FQStepCounter(double sampleRate, double cutOffFrequency, QObject *parent)
    : QObject(parent)
    , m_updateFrequency(sampleRate)
    , m_cutOffFrequency(cutOffFrequency)
    , m_filter(sampleRate, cutOffFrequency)
{
}

FQStepCounter::~FQStepCounter()
{
    pause();
}

void FQStepCounter::start()
{
    if (!Pedometer::instance().isStepCountingAvailable())
        startSilentSound();
    // A restart replaces the running hand-off rather than adding a second one.
    disconnect(m_sampleConnection);
    if (m_source)
        m_source->stop();
    ++m_runs;
    m_source = &Accelerometer::instance();
    m_source->setUpdateInterval(std::chrono::microseconds(std::llround(1e6 / m_updateFrequency)));
    // Crests are found from the samples alone, and a run breaks only after seconds without
    // one: readings may come a batch at a time, which spares most of the wake-ups.
    m_source->setBatchLatency(kBatchLatency);
    m_sampleConnection = connect(m_source, &Accelerometer::sampled, this, &FQStepCounter::receiveSamples);
    m_starting = true;
    m_source->start();
    m_starting = false;
    m_state = 1;
}

void FQStepCounter::receiveSamples(const AccelerationSamples &samples)
{
    // The sensor delivers on the main thread, each batch in an event of its own:
    // processing it there is what a hand-off to the main queue would do one pass of the
    // event loop later, and that extra pass at every wake was a large share of the app's
    // CPU at rest. A batch that comes inside start(), or while earlier ones still wait, is
    // queued, so none is processed inside start() and none out of order.
    if (m_starting || m_queuedBatches > 0) {
        ++m_queuedBatches;
        MainQueue::async(this, [this, samples] {
            --m_queuedBatches;
            handleSamples(samples);
        });
        return;
    }
    handleSamples(samples);
}

void FQStepCounter::handleSamples(const AccelerationSamples &samples)
{
    // A crest's delegate may pause or restart the counter: the rest of a batch taken
    // before that goes with it, as it would with the sensor stopped.
    const quint64 run = m_runs;
    for (const AccelerationSample &sample : samples) {
        if (run != m_runs)
            return;
        handleSample(sample);
    }
}

void FQStepCounter::pause()
{
    // Also a sound held by an interruption goes: its end must not bring it back.
    if (m_player) {
        m_player->stop();
        m_player.reset();
    }
    m_playing = false;
    m_interruptedOnPlayback = false;
    ++m_runs;
    disconnect(m_sampleConnection);
    if (m_source)
        m_source->stop();
    m_state = 0;
}

void FQStepCounter::startSilentSound()
{
    BackgroundAudio &audio = BackgroundAudio::instance();
    m_player.reset();
    m_playing = false;
    m_player = audio.makePlayer(silentSound());
    if (!m_player)
        m_player = audio.makePlayer(silentSound());
    if (!m_player)
        return; // counting goes on without the sound (the system may then suspend the app)
    m_player->setVolume(0.0);
    m_player->setNumberOfLoops(-1);
    disconnect(m_interruptionConnection);
    m_interruptionConnection = connect(&audio, &BackgroundAudio::interruption, this, &FQStepCounter::onInterruption);
    // Errors of the session are ignored, as the sound is only a keep-alive.
    AudioSession &session = AudioSession::instance();
    session.setActive(true);
    session.setCategory(QStringLiteral("playback"));
    session.setMixWithOthers(true);
    m_player->prepareAndPlay();
    m_playing = true;
}

void FQStepCounter::onInterruption(bool began)
{
    if (began) {
        if (m_playing) {
            m_player->pause();
            m_playing = false;
            m_interruptedOnPlayback = true;
        }
    } else if (m_interruptedOnPlayback && m_player) {
        m_player->prepareAndPlay();
        m_playing = true;
        m_interruptedOnPlayback = false;
    }
}

void FQStepCounter::handleSample(const AccelerationSample &sample)
{
    if (m_state != 1)
        return; // queued before counting stopped
    m_sampleTime = sample.timestamp;
    m_filter.addXYZ(sample.x, sample.y, sample.z);
    const double x = m_filter.x();
    const double y = m_filter.y();
    const double z = m_filter.z();
    m_level = x * x + y * y + z * z;
    if (const auto crest = CrestDetector::addLevel(m_level, m_updateFrequency, &m_average)) {
        if (m_shouldRectifyShaking && m_levelArray.addCrest(*crest, m_average, m_updateFrequency))
            countCrest();
        countCrest();
    }
    if (FQStepCounterDelegate *delegate = m_delegate.get())
        delegate->stepCounterAppendXYZ(this, x, y, z);
}

void FQStepCounter::countCrest()
{
    ++m_crestCount;
    if (FQStepCounterDelegate *delegate = m_delegate.get())
        delegate->stepCounterCrestChanged(this, m_crestCount);
}

#include "moc_fqstepcounter.cpp"
