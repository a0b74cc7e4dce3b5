/*
 * Names days by the current clock's time zone, as keys, labels or moments. Every text goes through
 * memberDay(), and earlier days are first stepped to by dayBefore(), so keys and labels for the
 * same moment cannot disagree.
 */
#include "servicedays.h"

#include "platform/clock.h"

#include <QTimeZone>

namespace {
// The store reads a moment's day after taking this off it.
constexpr qint64 kStoreShift = 28800;

QString deviceMonthDay(const QDateTime &moment)
{
    return ServiceDays::memberDay(moment).toString(QStringLiteral("MM-dd"));
}
} // namespace

namespace ServiceDays {

QDate memberDay(const QDateTime &moment)
{
    return moment.toTimeZone(Clock::current()->timeZone()).date();
}

QString dayKey(const QDateTime &moment)
{
    return memberDay(moment).toString(QStringLiteral("yyyy-MM-dd"));
}

QString monthKey(const QDateTime &moment)
{
    return memberDay(moment).toString(QStringLiteral("yyyy-MM"));
}

QDateTime dayBefore(const QDateTime &now, int days)
{
    const QTimeZone zone = Clock::current()->timeZone();
    // The days are taken off the date, not the moment, so a day of 23 or 25 hours still counts as
    // one.
    return QDateTime(now.toTimeZone(zone).date().addDays(-days), QTime(12, 0), zone);
}

QDateTime storeMomentOfDayBefore(const QDateTime &now, int days)
{
    // Noon plus 28,800 s is normally 20:00; the store's subtraction brings it back to noon of the
    // intended day.
    return dayBefore(now, days).addSecs(kStoreShift);
}

QString todayDate(const QDateTime &now)
{
    return dayKey(now);
}

QString yesterdayYMDdate(const QDateTime &now)
{
    return dayKey(dayBefore(now, 1));
}

QString bfYesterdayYMDdate(const QDateTime &now)
{
    return dayKey(dayBefore(now, 2));
}

QString yesterdayDate(const QDateTime &now)
{
    return deviceMonthDay(dayBefore(now, 1));
}

QString bfYesterdayDate(const QDateTime &now)
{
    return deviceMonthDay(dayBefore(now, 2));
}

} // namespace ServiceDays
