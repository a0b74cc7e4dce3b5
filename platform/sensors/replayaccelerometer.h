#pragma once

#include "accelerometer.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>

class Timer;

/// An accelerometer that plays a recorded walk: CSV lines "seconds,x,y,z" (g), paced by
/// Timer in the clock's time, optionally looping. For machines without a sensor and for tests.
/// Like a sensor it is read at the update interval, or at the batch latency when that is
/// longer: a sample comes at the first reading at or after its time, with its own time, and
/// one reading hands over at most one pass of the recording.
///
/// Blank lines and lines starting with '#' are ignored; any other line that is not four
/// finite numbers, or whose time does not rise by at least kMinimumGap over the sample
/// before, is skipped and counted. A time short of that gap by less than a tenth of it (a
/// decimal's rounding) counts as rising by the gap.
///
/// A file is read and parsed on a worker thread; loaded() tells when that is over. A file
/// that cannot be read, or holds no sample, plays nothing: one log line, and a notice to the
/// member as counting is asked to start.
class ReplayAccelerometer final : public Accelerometer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplayAccelerometer)
public:
    /// BackgroundWork's label of the file's reading.
    static constexpr QLatin1StringView kReadLabel{"reading the replay file"};

    /// The least rise of a sample's time over the one before, in seconds: no sensor reads
    /// faster, and a pass of samples closer than the clock can tell apart would take no time.
    static constexpr double kMinimumGap = 1e-4;
    /// What the member is told when the file is refused.
    static QString refusalNotice();

    /// Reads @p filePath off the UI thread; start() before that is over begins the replay
    /// once it is.
    ReplayAccelerometer(const QString &filePath, bool loop, QObject *parent = nullptr);
    /// Plays samples given in memory.
    ReplayAccelerometer(QList<AccelerationSample> samples, bool loop, QObject *parent = nullptr);
    ~ReplayAccelerometer() override;

    /// The samples of a CSV text; @p skipped (optional) counts the refused lines.
    static QList<AccelerationSample> parse(const QByteArray &text, int *skipped = nullptr);

    bool isAvailable() const override { return !m_samples.isEmpty(); }
    void start() override;
    void stop() override;
    bool isActive() const override { return m_active; }

    /// Whether the file is still being read.
    bool isLoading() const { return m_loading; }
    const QList<AccelerationSample> &samples() const { return m_samples; }
    int skippedLines() const { return m_skipped; }

Q_SIGNALS:
    /// The file has been read: its samples are in place, or it was refused.
    void loaded();

private:
    struct Recording;
    static Recording read(const QString &filePath);
    void take(Recording recording);
    /// Shows the refusal notice, once, when there is a window to show it on.
    void tellRefusal();
    void deliverDue();
    void armTimer();

    QList<AccelerationSample> m_samples;
    int m_skipped = 0;
    bool m_loop = false;
    bool m_active = false;
    bool m_loading = false;
    // start() was called while the file was read.
    bool m_startAsked = false;
    bool m_refused = false;
    bool m_refusalTold = false;
    Timer *m_timer = nullptr;
    /// Counts the starts and stops: a batch's receiver may have done either meanwhile.
    quint64 m_runs = 0;
    /// Empty, with the room of the batch handed over last.
    AccelerationSamples m_spare;
    qsizetype m_next = 0;
    double m_offset = 0; // steady-clock seconds minus file seconds for the current pass
};
