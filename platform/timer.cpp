#include "timer.h"

#include "clock.h"

#include <QPointer>

namespace {
/// @p ms from now, in UTC: a sensor's timer is armed 60 times a second, and a fire date in
/// local time would consult the zone file at each arming and each comparison.
QDateTime fromNow(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(Clock::current()->nowMSecsSinceEpoch() + ms, Qt::UTC);
}
} // namespace

Timer::Timer(QObject *parent)
    : QObject(parent)
{
}

Timer::~Timer()
{
    if (m_clock)
        m_clock->disarm(this);
}

void Timer::start(std::chrono::milliseconds interval, bool repeating)
{
    m_interval = interval;
    m_repeating = repeating;
    m_valid = true;
    m_fireDate = fromNow(interval.count());
    rearm();
}

void Timer::stop()
{
    m_valid = false;
    if (m_clock)
        m_clock->disarm(this);
    m_clock = nullptr;
}

void Timer::pause()
{
    setFireDate(distantFuture());
}

bool Timer::isPaused() const
{
    return m_valid && m_fireDate >= distantFuture();
}

void Timer::fireDateNow()
{
    setFireDate(fromNow(0));
}

void Timer::setFireDate(const QDateTime &when)
{
    if (!m_valid)
        return;
    m_fireDate = when;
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
        m_clock->disarm(this);
    m_clock = clock;
    m_clock->arm(this, m_fireDate);
}

void Timer::expire()
{
    if (!m_valid)
        return;
    if (m_repeating) {
        m_fireDate = fromNow(std::max<qint64>(1, m_interval.count()));
        rearm();
    } else {
        m_valid = false;
        if (m_clock)
            m_clock->disarm(this);
        m_clock = nullptr;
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

QDateTime Timer::distantFuture()
{
    static const QDateTime far(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
    return far;
}
