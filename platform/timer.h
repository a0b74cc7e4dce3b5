#pragma once

#include "clock.h"

#include <QDateTime>
#include <QObject>
#include <QTime>

#include <chrono>
#include <functional>

/// A one-shot or repeating timer armed through Clock::current().
///
/// Its waits run on the steady (monotonic) clock, so setting the device's clock moves no
/// timeout, debounce or backoff. A timer for a time of day (startAtTimeOfDay()) waits for
/// the wall clock instead, and is worked out again when the wall clock or the zone changes.
/// pause() parks it, fireDateNow() makes it due at once, fire() runs it now without
/// changing the schedule.
class Timer final : public QObject, private ClockTimer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Timer)
public:
    explicit Timer(QObject *parent = nullptr);
    ~Timer() override;

    /// Starts the timer: first firing after @p interval, then every @p interval when repeating.
    void start(std::chrono::milliseconds interval, bool repeating);
    /// Starts a one-shot timer that fires the next time the device's wall clock shows @p time
    /// (in the device's zone). Set forward past it, the clock fires it at once; set back or
    /// into another zone, the next such moment is worked out again.
    void startAtTimeOfDay(QTime time);
    /// Stops it for good (until start() again).
    void stop();
    /// Parks the timer until fireDateNow(); it stays valid.
    void pause();
    /// Makes the timer due at once (it fires on the next event-loop pass or clock step).
    void fireDateNow();
    /// Runs the timeout now; a repeating timer keeps its schedule, a one-shot one ends.
    void fire();

    /// Lets a one-shot timer of a duration fire up to @p slack late, at a moment its thread
    /// wakes anyway (on the system clock; a virtual clock fires it at its time). For a wait
    /// whose exact end nobody sees, such as a gap between writes: it then costs no wake of
    /// its own. Applies from the next start().
    void setSlack(std::chrono::milliseconds slack) { m_slack = slack; }

    bool isValid() const { return m_valid; }
    bool isPaused() const { return m_valid && m_due == kParked; }
    bool isRepeating() const { return m_repeating; }
    std::chrono::milliseconds interval() const { return m_interval; }

    /// Calls @p fn once after @p delay, unless @p context is gone by then.
    static void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn);

Q_SIGNALS:
    void timeout();
    /// A time-of-day timer was worked out again because the wall clock or the zone may have
    /// been set: what depends on the day on the clock looks again at once, not at the next
    /// midnight. (A manual clock tells at every change, the system's clock when it looks.)
    void wallClockChecked();

private:
    // ClockTimer: what the clock tells it.
    void reached() override;
    void wallClockSet() override;
    void movedTo(Clock *clock, qint64 due) override;
    QObject *context() override { return this; }

    /// For a time-of-day timer: whether the wall clock has reached its time; if not, the
    /// moment is worked out again from the wall clock and zone of now and m_due set to it.
    bool timeOfDayReached();
    /// Arms it on the current clock as it now stands.
    void rearm();
    /// Disarms it and ends it.
    void end();

    std::chrono::milliseconds m_interval{0};
    std::chrono::milliseconds m_slack{0};
    qint64 m_due = kParked;     // monotonic milliseconds (Clock::monotonicMSecs()) when it fires
    QTime m_timeOfDay;          // valid for a time-of-day timer
    qint64 m_wallTarget = 0;    // its wall-clock reading to reach (Clock::wallClockMSecs())
    bool m_repeating = false;
    bool m_valid = false;
    Clock *m_clock = nullptr;   // the clock this timer is armed with
};
