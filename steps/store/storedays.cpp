#include "storedays.h"

#include "stepdayfile.h"

#include "platform/clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace StoreDays {
int dayOf(const QDateTime &moment)
{
    return StepDayFile::dayValue(moment.toTimeZone(Clock::current()->timeZone()).date());
}

int today()
{
    // Per thread, as the clock is read from any thread; the day follows from the moment and
    // the zone alone, so whichever clock is current, a kept day stays right for its span.
    struct Kept
    {
        QTimeZone zone;
        qint64 from = 0;  // ms since the epoch, the day's first moment
        qint64 until = 0; // ms since the epoch, the next day's first moment
        int day = 0;
    };
    thread_local Kept kept;
    const Clock *clock = Clock::current();
    const qint64 now = clock->nowMSecsSinceEpoch();
    const QTimeZone zone = clock->timeZone();
    if (now >= kept.from && now < kept.until && kept.zone == zone)
        return kept.day;
    const QDate date = QDateTime::fromMSecsSinceEpoch(now, zone).date();
    kept = {zone, date.startOfDay(zone).toMSecsSinceEpoch(), date.addDays(1).startOfDay(zone).toMSecsSinceEpoch(),
            StepDayFile::dayValue(date)};
    return kept.day;
}

int dayBefore(int day, int days)
{
    const QDate date(day / 10000, day / 100 % 100, day % 100);
    return date.isValid() ? StepDayFile::dayValue(date.addDays(-days)) : day;
}

int daysBack(int days)
{
    return dayBefore(today(), days);
}

QString dashedDay(const QString &day)
{
    return day.mid(0, 4) + QLatin1Char('-') + day.mid(4, 2) + QLatin1Char('-') + day.mid(6, 2);
}

qint64 periodSum(const StepDay &day)
{
    qint64 sum = 0;
    for (const StepPeriod &period : day.periods)
        sum += std::max<qint64>(period.number, 0);
    return sum;
}

void keepWithinAWalk(StepDay &day, const StepDay &held, const StepDay &other)
{
    if (StepDayFile::withinWalkingBound(day.periods))
        return;
    const std::optional<qint64> floor = day.serviceSteps;
    const std::optional<QMap<int, qint64>> figures = day.serviceHours;
    const QStringList carried = day.carried;
    if (periodSum(other) > periodSum(held)) {
        day = other;
        day.uploadTime.reset();
    } else {
        day = held;
    }
    day.serviceSteps = floor;
    day.serviceHours = figures;
    day.carried = carried;
}

} // namespace StoreDays
