/*
 * Steps through the calendar and formats moments, taking both the zone and the present from Clock.
 * The labels choose their format by calendar date, not by the time elapsed.
 */
#include "dateextensions.h"

#include "platform/clock.h"

#include <cmath>

namespace {

QDateTime inDeviceZone(const QDateTime &date)
{
    return date.toTimeZone(Clock::current()->timeZone());
}

} // namespace

QDateTime sixMonthsAgo(const QDateTime &date)
{
    // The zone is changed before the step, because the calendar day that is stepped from depends
    // on it.
    return inDeviceZone(date).addMonths(-6);
}

QDateTime oneYearAgo(const QDateTime &date)
{
    return inDeviceZone(date).addYears(-1);
}

QString formatedDateStringWithTimeInterval(double seconds)
{
    // Years 1 to 9999 keep the four-digit form; anything outside (or NaN) is no date.
    constexpr double kFirst = -62135596800.0; // 0001-01-01 00:00:00 UTC
    constexpr double kLast = 253402300799.0;  // 9999-12-31 23:59:59 UTC
    // This must precede the cast below: converting NaN or a double too large for the integer type
    // is undefined.
    if (!std::isfinite(seconds) || seconds < kFirst || seconds > kLast)
        return {};
    // Floor also goes back in time before 1970: -0.5 becomes -1, the last second of 1969 in UTC,
    // where a plain cast would give 0.
    const auto whole = static_cast<qint64>(std::floor(seconds));
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(whole, Clock::current()->timeZone());
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

QDateTime momentInDeviceZone(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Clock::current()->timeZone());
}

} // namespace

QString relativeTimeLabel(qint64 seconds)
{
    const QDateTime moment = momentInDeviceZone(seconds);
    const QDate today = Clock::current()->now().toTimeZone(Clock::current()->timeZone()).date();
    // At 00:10 a moment from 23:50 the evening before already gets a date, though only twenty
    // minutes have passed.
    if (moment.date() == today)
        return moment.toString(QStringLiteral("HH:mm"));
    if (moment.date().year() == today.year())
        return moment.toString(QStringLiteral("MM-dd"));
    return moment.toString(QStringLiteral("yyyy-MM-dd"));
}

QString dayOrTimeLabel(qint64 seconds)
{
    const QDateTime moment = momentInDeviceZone(seconds);
    const QDate today = Clock::current()->now().toTimeZone(Clock::current()->timeZone()).date();
    return moment.toString(moment.date() == today ? QStringLiteral("HH:mm") : QStringLiteral("MM-dd"));
}
