#include "servicedays.h"

#include "platform/clock.h"

namespace {
constexpr qint64 kDay = 86400;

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

QString todayDate(const QDateTime &now)
{
    return dayKey(now);
}

QString yesterdayYMDdate(const QDateTime &now)
{
    return dayKey(now.addSecs(-kDay));
}

QString bfYesterdayYMDdate(const QDateTime &now)
{
    return dayKey(now.addSecs(-2 * kDay));
}

QString yesterdayDate(const QDateTime &now)
{
    return deviceMonthDay(now.addSecs(-kDay));
}

QString bfYesterdayDate(const QDateTime &now)
{
    return deviceMonthDay(now.addSecs(-2 * kDay));
}

} // namespace ServiceDays
