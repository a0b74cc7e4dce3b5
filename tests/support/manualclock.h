#pragma once

#include "platform/clock.h"

#include <QList>
#include <QSet>

/// A virtual clock for tests: time stands still until advance() moves it, and
/// every Timer due on the way fires in order of its due time. Installed, it takes over the
/// timers the system clock had armed (a shared object's, armed by an earlier test) with the
/// time they had left; its own timers end with it. setNow(), stepWallClock()
/// and setTimeZone() set the device's clock as a member or the network may: now() jumps,
/// the monotonic reading and the timers waiting on it do not; a time-of-day timer is
/// worked out again at once (and fires on the next advance() when its time was passed).
class ManualClock final : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime(QDate(2026, 12, 14), QTime(9, 0)),
                         const QTimeZone &zone = QTimeZone("Asia/Shanghai"));
    ~ManualClock() override;

    QDateTime now() const override;
    QTimeZone timeZone() const override;
    qint64 monotonicMSecs() const override { return m_monotonic; }

    void setNow(const QDateTime &now);
    /// Sets the wall clock forward (or back, for a negative @p step) by @p step.
    void stepWallClock(std::chrono::milliseconds step);
    void setTimeZone(const QTimeZone &zone);

    /// Moves time forward by @p ms, firing every timer that comes due on the way
    /// (and processing posted events between firings, so queued calls run too).
    void advance(std::chrono::milliseconds ms);
    void advanceSeconds(double seconds);
    /// Number of armed timers (paused ones included).
    int armedCount() const;

    void arm(ClockTimer *timer, const ClockTimer::Arming &arming) override;
    void disarm(ClockTimer *timer) override;
    void forget(ClockTimer *timer) override;

private:
    struct Entry {
        ClockTimer *timer;
        qint64 due; // monotonic
        quint64 order;
    };
    // Moves the monotonic reading forward to @p to, and now() with it.
    void moveTo(qint64 to);
    // Tells the time-of-day timers that the wall clock or the zone changed.
    void wallClockChanged();

    QDateTime m_now;
    qint64 m_monotonic = 0;
    QTimeZone m_zone;
    QList<Entry> m_entries;
    /// Every timer armed here and not forgotten, armed now or not: told when this clock ends.
    QSet<ClockTimer *> m_known;
    quint64 m_nextOrder = 0;
};

/// Installs a ManualClock for the life of a test and restores the system clock after.
class ScopedManualClock
{
public:
    explicit ScopedManualClock(const QDateTime &start = QDateTime(QDate(2026, 12, 14), QTime(9, 0)),
                               const QTimeZone &zone = QTimeZone("Asia/Shanghai"));
    ~ScopedManualClock();
    ManualClock *operator->() { return &m_clock; }
    ManualClock &clock() { return m_clock; }

private:
    ManualClock m_clock;
    Clock *m_previous;
};
