#pragma once

#include "clock.h"

#include <QList>

/// A virtual clock for tests: time stands still until advance() moves it, and
/// every Timer due on the way fires in order of its due time. setNow() sets the device's
/// clock as a member may: now() jumps, the monotonic reading does not.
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
    void setTimeZone(const QTimeZone &zone);

    /// Moves time forward by @p ms, firing every timer that comes due on the way
    /// (and processing posted events between firings, so queued calls run too).
    void advance(std::chrono::milliseconds ms);
    void advanceSeconds(double seconds);
    /// Number of armed timers (paused ones included).
    int armedCount() const;

protected:
    void arm(Timer *timer, const QDateTime &due) override;
    void disarm(Timer *timer) override;

private:
    struct Entry {
        Timer *timer;
        QDateTime due;
        quint64 order;
    };
    // Moves now() forward to @p to, and the monotonic reading with it.
    void moveTo(const QDateTime &to);

    QDateTime m_now;
    qint64 m_monotonic = 0;
    QTimeZone m_zone;
    QList<Entry> m_entries;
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
