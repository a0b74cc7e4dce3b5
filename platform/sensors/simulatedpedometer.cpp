#include "simulatedpedometer.h"

#include "platform/clock.h"
#include "platform/tsanhandoff.h"

#include <algorithm>

namespace {
constexpr int kStartMinute = 7 * 60;
constexpr int kEndMinute = 22 * 60;
constexpr qint64 kStepsPerMinute = 10;

/// Steps walked from the start of the Unix day count of @p moment, across whole days.
qint64 stepsUntil(const QDateTime &moment)
{
    const QDate day = moment.date();
    const qint64 perDay = (kEndMinute - kStartMinute) * kStepsPerMinute;
    const int minute = std::clamp(moment.time().msecsSinceStartOfDay() / 60000, kStartMinute, kEndMinute);
    return day.toJulianDay() * perDay + (minute - kStartMinute) * kStepsPerMinute;
}
} // namespace

SimulatedPedometer::SimulatedPedometer(QObject *parent)
    : Pedometer(parent)
{
    m_pool.setMaxThreadCount(1);
}

SimulatedPedometer::~SimulatedPedometer()
{
    m_pool.waitForDone();
    TsanHandoff::acquire(&m_pool); // each query releases on the pool as it ends
}

qint64 SimulatedPedometer::stepsOfDayUntil(const QDateTime &moment)
{
    QDateTime midnight = moment;
    midnight.setTime(QTime(0, 0));
    return stepsUntil(moment) - stepsUntil(midnight);
}

void SimulatedPedometer::startQuery(const QDateTime &from, const QDateTime &to, std::function<void(PedometerAnswer)> reply)
{
    // Like the phone's coprocessor: nothing is known beyond now.
    const QDateTime now = Clock::current()->now();
    const QDateTime start = std::min(from, now).toTimeZone(now.timeZone());
    const QDateTime end = std::min(to, now).toTimeZone(now.timeZone());
    m_pool.start(TsanHandoff::handed([this, start, end, reply = std::move(reply)] {
        reply(PedometerAnswer{std::max<qint64>(0, stepsUntil(end) - stepsUntil(start)), false});
        TsanHandoff::release(&m_pool);
    }));
}

#include "moc_simulatedpedometer.cpp"
