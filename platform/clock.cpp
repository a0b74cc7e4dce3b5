#include "clock.h"

#include "timer.h"

#include <QTimer>

#include <limits>

namespace {
SystemClock s_systemClock;
Clock *s_current = nullptr;
} // namespace

Clock::~Clock() = default;

double Clock::nowSeconds() const
{
    return now().toMSecsSinceEpoch() / 1000.0;
}

QDateTime Clock::startOfToday() const
{
    return now().toTimeZone(timeZone()).date().startOfDay(timeZone());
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
    return QTimeZone::systemTimeZone();
}

void SystemClock::arm(Timer *timer, const QDateTime &due)
{
    if (!timer->m_qtimer) {
        timer->m_qtimer = new QTimer(timer);
        timer->m_qtimer->setSingleShot(true);
        timer->m_qtimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer->m_qtimer, &QTimer::timeout, timer, [this, timer] {
            // A QTimer reaches only about 24.8 days: a later fire date is reached in steps.
            if (QDateTime::currentDateTime() < timer->m_fireDate)
                arm(timer, timer->m_fireDate);
            else
                timer->expire();
        });
    }
    if (due >= Timer::distantFuture()) {
        timer->m_qtimer->stop(); // parked
        return;
    }
    const qint64 ms = std::max<qint64>(0, QDateTime::currentDateTime().msecsTo(due));
    timer->m_qtimer->start(static_cast<int>(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

void SystemClock::disarm(Timer *timer)
{
    if (timer->m_qtimer)
        timer->m_qtimer->stop();
}
