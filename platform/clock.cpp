#include "clock.h"

#include "timer.h"

#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {
SystemClock s_systemClock;
Clock *s_current = nullptr;
} // namespace

Clock::~Clock() = default;

qint64 Clock::nowMSecsSinceEpoch() const
{
    return now().toMSecsSinceEpoch();
}

double Clock::nowSeconds() const
{
    return nowMSecsSinceEpoch() / 1000.0;
}

QDateTime Clock::startOfToday() const
{
    return now().toTimeZone(timeZone()).date().startOfDay(timeZone());
}

qint64 Clock::wallClockMSecs() const
{
    const QDateTime local = now().toTimeZone(timeZone());
    return local.toMSecsSinceEpoch() + qint64(local.offsetFromUtc()) * 1000;
}

Clock *Clock::current()
{
    return s_current ? s_current : &s_systemClock;
}

void Clock::setCurrent(Clock *clock)
{
    s_current = clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QTimeZone SystemClock::timeZone() const
{
    // Each look-up of the system's zone reads its files: a counted step asks for the zone
    // several times, so it is looked up once a minute, as wallClockMSecs() does its offset.
    thread_local qint64 cachedMinute = std::numeric_limits<qint64>::min();
    thread_local QTimeZone cachedZone;
    const qint64 minute = QDateTime::currentMSecsSinceEpoch() / 60000;
    if (minute != cachedMinute) {
        cachedZone = QTimeZone::systemTimeZone();
        cachedMinute = minute;
    }
    return cachedZone;
}

qint64 SystemClock::nowMSecsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::wallClockMSecs() const
{
    thread_local qint64 cachedMinute = std::numeric_limits<qint64>::min();
    thread_local qint64 cachedOffsetMs = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    const qint64 minute = utc / 60000;
    if (minute != cachedMinute) {
        cachedOffsetMs = qint64(QDateTime::fromMSecsSinceEpoch(minute * 60000, Qt::LocalTime).offsetFromUtc()) * 1000;
        cachedMinute = minute;
    }
    return utc + cachedOffsetMs;
}

qint64 SystemClock::monotonicMSecs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SystemClock::arm(Timer *timer, qint64 due)
{
    if (!timer->m_qtimer) {
        timer->m_qtimer = new QTimer(timer);
        timer->m_qtimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer->m_qtimer, &QTimer::timeout, timer, [this, timer] {
            Timer *outer = std::exchange(m_expiring, timer);
            // A QTimer reaches only about 24.8 days, and a time-of-day timer looks at the wall
            // clock each minute: a later due time is reached in steps. A repeating QTimer keeps
            // its timer's period itself, on the monotonic clock.
            if (timer->m_qtimer->isSingleShot() && timer->m_due > monotonicMSecs()) {
                if (timer->m_timeOfDay.isValid())
                    timer->wallClockChanged(); // it may have been set: the time is worked out again
                else
                    arm(timer, timer->m_due);
            } else {
                timer->expire(); // may delete the timer
            }
            m_expiring = outer;
        });
    }
    QTimer *qtimer = timer->m_qtimer;
    if (due == Timer::kParked) {
        qtimer->stop();
        return;
    }
    qint64 ms = std::max<qint64>(0, due - monotonicMSecs());
    if (timer->m_timeOfDay.isValid())
        ms = std::min<qint64>(ms, std::chrono::milliseconds(kWallClockLook).count());
    const qint64 period = timer->m_interval.count();
    // A repeating timer due one period from now runs on a repeating QTimer. Re-armed for its
    // next period from its own timeout, that QTimer is left running: stopping a QTimer and
    // starting it again gives its timer up to the event loop and registers it anew, at every
    // period of a timer that may run sixty times a second.
    const bool periodic = timer->m_repeating && period > 0 && std::abs(ms - period) <= 1;
    if (periodic && m_expiring == timer && qtimer->isActive() && !qtimer->isSingleShot() && qtimer->interval() == period)
        return;
    qtimer->setSingleShot(!periodic);
    qtimer->start(static_cast<int>(std::min<qint64>(periodic ? period : ms, std::numeric_limits<int>::max())));
}

void SystemClock::disarm(Timer *timer)
{
    if (timer->m_qtimer)
        timer->m_qtimer->stop();
}
