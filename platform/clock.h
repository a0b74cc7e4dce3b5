#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <chrono>

class Timer;

/// The one source of "now" and the device's time zone; also arms the Timers.
///
/// App code never reads the system clock or arms a QTimer itself: it asks
/// Clock::current(). Production uses SystemClock; tests install a ManualClock
/// and move virtual time.
class Clock
{
public:
    virtual ~Clock();

    /// The current moment, in the device's zone.
    virtual QDateTime now() const = 0;
    /// The device's time zone.
    virtual QTimeZone timeZone() const = 0;

    /// Milliseconds since 1970-01-01 UTC: now() without its zone.
    virtual qint64 nowMSecsSinceEpoch() const;
    /// Seconds since 1970-01-01 UTC, with milliseconds as a fraction.
    double nowSeconds() const;
    /// The start of today (00:00 in the device's zone).
    QDateTime startOfToday() const;
    /// Now as the device's wall-clock reading, counted in milliseconds since
    /// 1970-01-01 00:00 of that wall clock (UTC plus the zone's offset now).
    virtual qint64 wallClockMSecs() const;
    /// Milliseconds from an arbitrary start on a clock that moves only forward, at the pace of
    /// real time: for how long something lasted. Setting the device's clock moves now(), never this.
    virtual qint64 monotonicMSecs() const = 0;

    static Clock *current();
    /// Installs @p clock as the process-wide clock (nullptr restores the system clock).
    /// The caller keeps ownership.
    static void setCurrent(Clock *clock);

protected:
    friend class Timer;
    /// Arms @p timer to fire when monotonicMSecs() reaches @p due (replacing any earlier
    /// arming); Timer's parked value leaves it armed but never due.
    virtual void arm(Timer *timer, qint64 due) = 0;
    /// Disarms @p timer; nothing happens if it was not armed.
    virtual void disarm(Timer *timer) = 0;
};

/// The real clock: QDateTime::currentDateTime(), std::chrono::steady_clock and QTimer.
///
/// The system tells no one that its clock or zone was set: a time-of-day timer looks at
/// the wall clock at least once a minute (kWallClockLook) and is worked out again then.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    /// The system's zone, looked up once a minute.
    QTimeZone timeZone() const override;
    /// Cheap: no time zone is looked at (a local time consults the zone file every time).
    qint64 nowMSecsSinceEpoch() const override;
    /// Cheap: the zone's offset is looked up once a minute (zones change offset on whole minutes).
    qint64 wallClockMSecs() const override;
    /// The system's monotonic clock.
    qint64 monotonicMSecs() const override;

    /// The longest a time-of-day timer waits before it looks at the wall clock again.
    static constexpr std::chrono::minutes kWallClockLook{1};

protected:
    void arm(Timer *timer, qint64 due) override;
    void disarm(Timer *timer) override;

private:
    /// The timer whose timeout is being handled, while it is.
    Timer *m_expiring = nullptr;
};
