#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>

class Clock;
class QTimer;

/// A one-shot or repeating timer armed through Clock::current().
///
/// Like the phone's timers it has a fire date: pause() moves it to the far
/// future, fireDateNow() makes it due at once, fire() runs it now without
/// changing the schedule.
class Timer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Timer)
public:
    explicit Timer(QObject *parent = nullptr);
    ~Timer() override;

    /// Starts the timer: first firing after @p interval, then every @p interval when repeating.
    void start(std::chrono::milliseconds interval, bool repeating);
    /// Stops it for good (until start() again).
    void stop();
    /// Parks the fire date in the far future; the timer stays valid.
    void pause();
    /// Makes the timer due at once (it fires on the next event-loop pass or clock step).
    void fireDateNow();
    /// Sets the next fire date.
    void setFireDate(const QDateTime &when);
    /// Runs the timeout now; a repeating timer keeps its schedule, a one-shot one ends.
    void fire();

    bool isValid() const { return m_valid; }
    bool isPaused() const;
    bool isRepeating() const { return m_repeating; }
    std::chrono::milliseconds interval() const { return m_interval; }
    QDateTime fireDate() const { return m_fireDate; }

    /// Calls @p fn once after @p delay, unless @p context is gone by then.
    static void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn);

    /// The fire date that pause() sets.
    static QDateTime distantFuture();

Q_SIGNALS:
    void timeout();

private:
    friend class SystemClock;
    friend class ManualClock;
    /// Called by the clock when the fire date is reached.
    void expire();
    void rearm();

    std::chrono::milliseconds m_interval{0};
    QDateTime m_fireDate;
    bool m_repeating = false;
    bool m_valid = false;
    Clock *m_clock = nullptr;   // the clock this timer is armed with
    QTimer *m_qtimer = nullptr; // used by SystemClock only
};
