#include "timer.h"

#include <QDateTime>

#include <algorithm>

namespace {
constexpr qint64 kDayMs = 24 * 3600 * 1000;
} // namespace

Timer::Timer(QObject *parent)
    : QObject(parent)
{
}

Timer::~Timer()
{
    if (m_clock)
        m_clock->forget(this);
}

void Timer::start(std::chrono::milliseconds interval, bool repeating)
{
    m_interval = interval;
    m_repeating = repeating;
    m_timeOfDay = QTime();
    m_valid = true;
    m_due = Clock::current()->monotonicMSecs() + std::max<qint64>(0, interval.count());
    rearm();
}

void Timer::startAtTimeOfDay(QTime time)
{
    m_interval = std::chrono::milliseconds(0);
    m_repeating = false;
    m_timeOfDay = time.isValid() ? time : QTime(0, 0);
    m_wallTarget = std::numeric_limits<qint64>::max();
    m_valid = true;
    timeOfDayReached();
    rearm();
}

void Timer::stop()
{
    m_valid = false;
    end();
}

void Timer::end()
{
    m_due = kParked;
    if (m_clock)
        m_clock->disarm(this);
}

void Timer::pause()
{
    if (!m_valid)
        return;
    m_due = kParked;
    rearm();
}

void Timer::fireDateNow()
{
    if (!m_valid)
        return;
    m_due = Clock::current()->monotonicMSecs();
    // Made due on purpose: a time-of-day timer fires without waiting for its time.
    m_wallTarget = std::numeric_limits<qint64>::min();
    rearm();
}

void Timer::fire()
{
    if (!m_valid)
        return;
    if (!m_repeating)
        stop();
    Q_EMIT timeout();
}

void Timer::rearm()
{
    Clock *clock = Clock::current();
    if (m_clock && m_clock != clock)
        m_clock->forget(this);
    m_clock = clock;
    m_clock->arm(this, {m_due, m_repeating ? m_interval : std::chrono::milliseconds(0), m_timeOfDay.isValid(), m_slack});
}

void Timer::movedTo(Clock *clock, qint64 due)
{
    m_clock = clock;
    m_due = due;
    if (!clock)
        m_valid = false;
}

bool Timer::timeOfDayReached()
{
    Clock *clock = Clock::current();
    const qint64 wall = clock->wallClockMSecs();
    if (wall >= m_wallTarget)
        return true;
    // The next time the wall clock shows the time of day, from what it shows now: after the
    // clock was set back a day, that is a day sooner than what was worked out before.
    qint64 target = wall - (wall % kDayMs + kDayMs) % kDayMs + m_timeOfDay.msecsSinceStartOfDay();
    if (target <= wall)
        target += kDayMs;
    m_wallTarget = target;
    // How long that is in real time: a change of the zone's offset on the way (daylight
    // saving) counts. The wait is checked against the wall clock again when it ends.
    const QDateTime reading = QDateTime::fromMSecsSinceEpoch(target, Qt::UTC);
    const QDateTime at(reading.date(), reading.time(), clock->timeZone());
    const qint64 wait = at.isValid() ? at.toMSecsSinceEpoch() - clock->nowMSecsSinceEpoch() : target - wall;
    m_due = clock->monotonicMSecs() + std::max<qint64>(0, wait);
    return false;
}

void Timer::wallClockSet()
{
    if (!m_valid || !m_timeOfDay.isValid() || m_due == kParked)
        return;
    if (timeOfDayReached())
        m_due = Clock::current()->monotonicMSecs();
    rearm();
    Q_EMIT wallClockChecked();
}

void Timer::reached()
{
    if (!m_valid)
        return;
    if (m_timeOfDay.isValid() && !timeOfDayReached()) {
        rearm(); // the wall clock was set back, or moves slower than the steady clock
        return;
    }
    if (m_repeating) {
        m_due = Clock::current()->monotonicMSecs() + std::max<qint64>(1, m_interval.count());
        rearm();
    } else {
        m_valid = false;
        end();
    }
    Q_EMIT timeout();
}

void Timer::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)
{
    auto *timer = new Timer(context);
    QObject::connect(timer, &Timer::timeout, timer, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->start(delay, false);
}
