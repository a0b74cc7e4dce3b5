#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimeZone>

#include <QtGlobal>

#include <chrono>
#include <limits>

class Clock;
class QObject;
class QTimer;

/// A timer as the clock that arms it sees it: how it waits, and what the clock tells it.
/// Timer is the one kind; clocks know it only through this.
class ClockTimer
{
public:
    /// How a timer waits.
    struct Arming {
        /// The monotonic reading (Clock::monotonicMSecs()) at which it is due; kParked: never.
        qint64 due = kParked;
        /// A repeating timer's period (0 for a one-shot one).
        std::chrono::milliseconds period{0};
        /// It waits for a time of the wall clock: its due time is worked out again when the
        /// wall clock or the zone is set (wallClockSet()).
        bool timeOfDay = false;
        /// How late a one-shot timer of a duration may fire: from its due time on, it fires
        /// when the clock's thread wakes for something else, and at the latest this long after
        /// it. A wait whose exact end no member or service sees (a write gap) then costs the
        /// app no wake of its own. 0: it fires at its time.
        std::chrono::milliseconds slack{0};
    };
    static constexpr qint64 kParked = std::numeric_limits<qint64>::max();

    /// Its due time has come. The clock has disarmed it first, so it may arm itself again.
    virtual void reached() = 0;
    /// The wall clock or the zone was set: a time-of-day timer works its due time out again.
    virtual void wallClockSet() = 0;
    /// It is armed on @p clock now, due at @p due on that clock's monotonic reading: the clock
    /// that armed it handed it over, or ended (nullptr: it is armed nowhere).
    virtual void movedTo(Clock *clock, qint64 due) = 0;
    /// The object whose thread and life what the clock keeps for it follows.
    virtual QObject *context() = 0;

protected:
    ~ClockTimer() = default;
};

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
    /// The caller keeps ownership. The timers the clock it replaces had armed move to it with
    /// the time they had left, when that clock hands them over (the system clock does; a
    /// virtual one ends its timers with it).
    static void setCurrent(Clock *clock);

    /// Arms @p timer as @p arming says (replacing any earlier arming); a parked due time
    /// leaves it armed but never due.
    virtual void arm(ClockTimer *timer, const ClockTimer::Arming &arming) = 0;
    /// Disarms @p timer; nothing happens if it was not armed.
    virtual void disarm(ClockTimer *timer) = 0;
    /// Disarms @p timer for good: it is going.
    virtual void forget(ClockTimer *timer) { disarm(timer); }

protected:
    /// Hands the timers armed here over to @p next (Clock::arm() and ClockTimer::movedTo()),
    /// each with the time it had left, and keeps none. By default a clock keeps its timers.
    virtual void handOver(Clock *next) { Q_UNUSED(next) }
};

/// The real clock: QDateTime::currentDateTime(), std::chrono::steady_clock and QTimer.
///
/// While a time-of-day timer is armed, the kernel tells the clock when the wall clock is set
/// (a timer file cancelled on a set), and every time-of-day timer is worked out again at once.
/// A change of zone has no such word: a time-of-day timer also looks at the wall clock at
/// least once a minute (kWallClockLook) and is worked out again then.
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

    void arm(ClockTimer *timer, const ClockTimer::Arming &arming) override;
    void disarm(ClockTimer *timer) override;
    void forget(ClockTimer *timer) override;

    /// Works every armed time-of-day timer out again: the wall clock was set. The kernel's
    /// word comes here.
    void wallClockWasSet();

protected:
    void handOver(Clock *next) override;

private:
    /// Begins listening for the kernel's word that the wall clock was set; false where it
    /// cannot (the minute's look stays).
    bool listenForClockSets();

    struct Armed {
        QTimer *qtimer = nullptr;
        ClockTimer::Arming arming;
    };
    void start(ClockTimer *timer, Armed &armed);
    /// Watches @p timer, which has slack, for the waits of the main thread; false when it
    /// cannot be (it then fires at its time).
    bool watchForWaits(ClockTimer *timer);
    /// Its QTimer (or the wait of a timer with slack) has run out.
    void expire(ClockTimer *timer);
    /// Fires the timers with slack that are due: the main thread is about to wait.
    void fireDueWithSlack();

    /// Every timer armed here since it was first armed, until forgotten.
    QHash<ClockTimer *, Armed> m_armed;
    /// The armed timers with slack, looked at each time the main thread is about to wait
    /// (some may have been disarmed since).
    QList<ClockTimer *> m_withSlack;
    QMetaObject::Connection m_beforeWaits;
    /// The timer whose timeout is being handled, while it is.
    ClockTimer *m_expiring = nullptr;
    /// The timer file the kernel cancels when the wall clock is set (-1: none yet, -2: none to be had).
    int m_clockSetFile = -1;
};
