#pragma once

#include "accelerometer.h"

#include <QList>
#include <QString>

class Timer;

/// An accelerometer that plays a recorded walk: CSV lines "seconds,x,y,z" (g), paced by
/// Timer in the clock's time, optionally looping. For machines without a sensor and for tests.
/// Like a sensor it is read at the update interval, or at the batch latency when that is
/// longer: a sample comes at the first reading at or after its time, with its own time.
///
/// Blank lines and lines starting with '#' are ignored; any other line that is not four
/// finite numbers, or whose time goes back, is skipped and counted.
class ReplayAccelerometer final : public Accelerometer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplayAccelerometer)
public:
    /// Reads @p filePath at once; a missing or unreadable file logs one line and plays nothing.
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

    const QList<AccelerationSample> &samples() const { return m_samples; }
    int skippedLines() const { return m_skipped; }

private:
    void deliverDue();

    QList<AccelerationSample> m_samples;
    int m_skipped = 0;
    bool m_loop = false;
    bool m_active = false;
    Timer *m_timer = nullptr;
    qsizetype m_next = 0;
    double m_offset = 0; // steady-clock seconds minus file seconds for the current pass
};
