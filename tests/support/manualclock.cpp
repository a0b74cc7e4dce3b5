/*
 * Keeps a virtual time: a monotonic count that advance() alone moves, and a wall clock that moves
 * with it but can also be set. Armed timers wait on the count, so advance() steps from one due
 * time to the next, firing each, then goes on to its target. Setting the wall clock or the zone
 * leaves the due times alone and tells the armed timers.
 */
#include "manualclock.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <utility>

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
    // The set is emptied before the loop, so a timer that calls back into forget() or arm()
    // changes m_known and not the set being walked.
    for (ClockTimer *timer : std::exchange(m_known, {}))
        timer->movedTo(nullptr, ClockTimer::kParked);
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
    wallClockChanged();
}

void ManualClock::stepWallClock(std::chrono::milliseconds step)
{
    setNow(m_now.addMSecs(step.count()));
}

void ManualClock::setTimeZone(const QTimeZone &zone)
{
    m_zone = zone;
    m_now = m_now.toTimeZone(zone);
    wallClockChanged();
}

void ManualClock::wallClockChanged()
{
    // A timer told may disarm or re-arm others: each armed one is told once, if still armed.
    QList<ClockTimer *> timers;
    for (const Entry &e : std::as_const(m_entries))
        timers.append(e.timer);
    for (ClockTimer *timer : std::as_const(timers)) {
        if (std::any_of(m_entries.cbegin(), m_entries.cend(), [timer](const Entry &e) { return e.timer == timer; }))
            timer->wallClockSet();
    }
}

void ManualClock::arm(ClockTimer *timer, const ClockTimer::Arming &arming)
{
    // Leaves at most one entry per timer. Arming again takes a new order number, so the timer goes
    // behind others due at the same moment.
    disarm(timer);
    m_known.insert(timer);
    m_entries.append({timer, arming.due, m_nextOrder++});
}

void ManualClock::disarm(ClockTimer *timer)
{
    m_entries.removeIf([timer](const Entry &e) { return e.timer == timer; });
}

void ManualClock::forget(ClockTimer *timer)
{
    disarm(timer);
    m_known.remove(timer);
}

int ManualClock::armedCount() const
{
    return int(m_entries.size());
}

void ManualClock::advance(std::chrono::milliseconds ms)
{
    const qint64 target = m_monotonic + std::max<qint64>(0, ms.count());
    QCoreApplication::sendPostedEvents();
    for (;;) {
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_entries.end() || next->due > target)
            break;
        ClockTimer *timer = next->timer;
        // Time moves first so the timer reads its own due time, and the entry goes before
        // reached(), which may change the list. A timer first due at 100 that arms itself 100 ms
        // ahead each time fires at 100 and 200 in an advance(250) from 0.
        moveTo(next->due);
        m_entries.erase(next);
        timer->reached();
        QCoreApplication::sendPostedEvents();
    }
    moveTo(target);
    // Objects left for deletion (finished one-shot timers among them) go now, as they
    // would on the event loop's next pass; long virtual runs would pile them up otherwise.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ManualClock::moveTo(qint64 to)
{
    // A timer whose due time had already passed fires without taking time back.
    if (to <= m_monotonic)
        return;
    m_now = m_now.addMSecs(to - m_monotonic);
    m_monotonic = to;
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
    // Runs before m_clock is destroyed, so the former clock is current again when the timers known
    // to this one are told.
    Clock::setCurrent(m_previous);
}
