#include "manualclock.h"

#include "timer.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

ManualClock::ManualClock(const QDateTime &start, const QTimeZone &zone)
    : m_now(start.isValid() ? start : QDateTime(QDate(2026, 12, 14), QTime(9, 0), zone))
    , m_zone(zone)
{
    // A start given without a zone is read as wall-clock time in the device's zone.
    if (m_now.timeSpec() == Qt::LocalTime)
        m_now = QDateTime(m_now.date(), m_now.time(), m_zone);
    m_now = m_now.toTimeZone(m_zone);
}

ManualClock::~ManualClock()
{
    for (const Entry &e : std::as_const(m_entries))
        e.timer->m_clock = nullptr;
}

QDateTime ManualClock::now() const
{
    return m_now;
}

QTimeZone ManualClock::timeZone() const
{
    return m_zone;
}

void ManualClock::setNow(const QDateTime &now)
{
    m_now = now.timeSpec() == Qt::LocalTime ? QDateTime(now.date(), now.time(), m_zone) : now.toTimeZone(m_zone);
}

void ManualClock::setTimeZone(const QTimeZone &zone)
{
    m_zone = zone;
    m_now = m_now.toTimeZone(zone);
}

void ManualClock::arm(Timer *timer, const QDateTime &due)
{
    disarm(timer);
    m_entries.append({timer, due, m_nextOrder++});
}

void ManualClock::disarm(Timer *timer)
{
    m_entries.removeIf([timer](const Entry &e) { return e.timer == timer; });
}

int ManualClock::armedCount() const
{
    return int(m_entries.size());
}

void ManualClock::advance(std::chrono::milliseconds ms)
{
    const QDateTime target = m_now.addMSecs(ms.count());
    QCoreApplication::sendPostedEvents();
    for (;;) {
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_entries.end() || next->due > target)
            break;
        Timer *timer = next->timer;
        if (next->due > m_now)
            moveTo(next->due);
        m_entries.erase(next);
        timer->m_clock = nullptr;
        timer->expire();
        QCoreApplication::sendPostedEvents();
    }
    moveTo(target);
    // Objects left for deletion (finished one-shot timers among them) go now, as they
    // would on the event loop's next pass; long virtual runs would pile them up otherwise.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ManualClock::moveTo(const QDateTime &to)
{
    // A timer that set the clock back on the way leaves the monotonic reading where it is.
    m_monotonic += std::max<qint64>(0, m_now.msecsTo(to));
    m_now = to.toTimeZone(m_zone);
}

void ManualClock::advanceSeconds(double seconds)
{
    advance(std::chrono::milliseconds(qRound64(seconds * 1000.0)));
}

ScopedManualClock::ScopedManualClock(const QDateTime &start, const QTimeZone &zone)
    : m_clock(start, zone)
    , m_previous(Clock::current())
{
    Clock::setCurrent(&m_clock);
}

ScopedManualClock::~ScopedManualClock()
{
    Clock::setCurrent(m_previous);
}
