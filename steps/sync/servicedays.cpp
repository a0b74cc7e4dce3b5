#include "servicedays.h"

#include "platform/clock.h"

namespace {
constexpr qint64 kDay = 86400;

QString utcText(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString deviceMonthDay(const QDateTime &moment)
{
    return moment.toTimeZone(Clock::current()->timeZone()).toString(QStringLiteral("MM-dd"));
}
} // namespace

namespace ServiceDays {

QString dayKey(const QDateTime &moment)
{
    return getDateStringWithDate(moment.addSecs(kShiftSeconds));
}

QString monthKey(const QDateTime &moment)
{
    return utcText(moment.addSecs(kShiftSeconds)).left(7);
}

QString getDateStringWithDate(const QDateTime &shifted)
{
    return utcText(shifted).left(10);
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
