/*
 * Turns moments into calendar days and months of a given zone, and back into moments, for the
 * history's buttons, titles and keys. Arithmetic is done on local dates or local times, not by
 * adding seconds, and the moments made are handed on in UTC. A moment therefore names a day only
 * together with its zone, and a caller has to pass the same zone to the functions that make and
 * read it. Nothing is stored; the current time is an argument.
 */
#include "sporthistorydates.h"

#include <QTimeZone>

namespace SportHistoryDates {

namespace {

QDate dateIn(const QDateTime &moment, const QTimeZone &zone)
{
    return moment.toTimeZone(zone).date();
}

QDateTime noonOf(const QDate &date, const QTimeZone &zone)
{
    // Noon is far from the usual clock changes near midnight, so the hour exists and stays on its
    // date. In a zone 13 hours ahead it is 23:00 UTC of the day before, so the UTC date must not
    // be read directly.
    return QDateTime(date, QTime(12, 0), zone).toUTC();
}

// The year in front only when it is not the current one.
QString titled(const QDateTime &local, const QDateTime &now, const QTimeZone &zone, const QString &shortFormat,
               const QString &longFormat)
{
    const bool thisYear = local.date().year() == dateIn(now, zone).year();
    return local.toString(thisYear ? shortFormat : longFormat);
}

QDateTime monthStep(const QDateTime &moment, const QTimeZone &zone, int months)
{
    // QDateTime::addMonths keeps the day, or takes the month's last day when it has none.
    return moment.toTimeZone(zone).addMonths(months).toUTC();
}

} // namespace

QDateTime dayOf(const QDateTime &moment, const QTimeZone &zone)
{
    return noonOf(dateIn(moment, zone), zone);
}

QList<QDateTime> weekEnding(const QDateTime &day, const QTimeZone &zone)
{
    const QDate last = dateIn(day, zone);
    QList<QDateTime> week;
    week.reserve(kWeekDays);
    // The offset runs from -(kWeekDays - 1) up to 0, so the oldest day comes first and the given
    // day last.
    for (int j = 0; j < kWeekDays; ++j)
        week << noonOf(last.addDays(j - (kWeekDays - 1)), zone);
    return week;
}

QList<QDateTime> moved(const QList<QDateTime> &week, int days, const QTimeZone &zone)
{
    QList<QDateTime> out;
    out.reserve(week.size());
    // Days are added to the date, so a day of 23 or 25 hours still counts as one.
    for (const QDateTime &day : week)
        out << noonOf(dateIn(day, zone).addDays(days), zone);
    return out;
}

QStringList dayButtonTitles(const QList<QDateTime> &week, const QTimeZone &zone)
{
    QStringList titles;
    for (const QDateTime &day : week)
        titles << dateIn(day, zone).toString(QStringLiteral("dd"));
    return titles;
}

QString dayKey(const QDateTime &moment, const QTimeZone &zone)
{
    return dateIn(moment, zone).toString(QStringLiteral("yyyy-MM-dd"));
}

QString monthKey(const QDateTime &moment, const QTimeZone &zone)
{
    return dateIn(moment, zone).toString(QStringLiteral("yyyy-MM"));
}

QString dayTitle(const QDateTime &moment, const QDateTime &now, const QTimeZone &zone)
{
    return titled(moment.toTimeZone(zone), now, zone, QStringLiteral("MM月dd日"), QStringLiteral("yyyy年MM月dd日"));
}

QString monthTitle(const QDateTime &moment, const QDateTime &now, const QTimeZone &zone)
{
    return titled(moment.toTimeZone(zone), now, zone, QStringLiteral("MM月"), QStringLiteral("yyyy年MM月"));
}

QDateTime previousMonth(const QDateTime &moment, const QTimeZone &zone)
{
    return monthStep(moment, zone, -1);
}

QDateTime nextMonth(const QDateTime &moment, const QTimeZone &zone)
{
    return monthStep(moment, zone, 1);
}

QList<QDateTime> monthsEndingWith(const QDateTime &moment, const QTimeZone &zone)
{
    QList<QDateTime> months{moment.toUTC()};
    // Each step starts from the month before it in the chain, so 31 March gives 28 February and
    // then 28 January in a common year: the month is right, but the day is not kept.
    while (months.size() < kWindowMonths)
        months.prepend(previousMonth(months.first(), zone));
    return months;
}

QList<QDateTime> monthsAfter(const QDateTime &moment, const QTimeZone &zone)
{
    QList<QDateTime> months;
    QDateTime month = moment;
    while (months.size() < kWindowMonths) {
        // Stepping before appending leaves the given month out, so this window follows
        // monthsEndingWith() without overlap.
        month = nextMonth(month, zone);
        months << month;
    }
    return months;
}

QStringList monthButtonTitles(const QList<QDateTime> &months, const QTimeZone &zone)
{
    QStringList titles;
    for (const QDateTime &moment : months)
        titles << dateIn(moment, zone).toString(QStringLiteral("MM"));
    return titles;
}

int monthDays(const QDateTime &moment, const QTimeZone &zone)
{
    return dateIn(moment, zone).daysInMonth();
}

bool isNewestWeek(const QList<QDateTime> &week, const QDateTime &now, const QTimeZone &zone)
{
    // Local days are compared, so the times of day do not matter; an empty week is not the newest.
    return !week.isEmpty() && dayKey(week.last(), zone) == dayKey(now, zone);
}

bool isNewestMonths(const QList<QDateTime> &months, const QDateTime &now, const QTimeZone &zone)
{
    return !months.isEmpty() && isNowMonth(months.last(), now, zone);
}

bool isNowMonth(const QDateTime &month, const QDateTime &now, const QTimeZone &zone)
{
    return monthKey(month, zone) == monthKey(now, zone);
}

bool isAfterToday(const QDateTime &day, const QDateTime &now, const QTimeZone &zone)
{
    // Dates are compared, so a later hour of today is not after today.
    return dateIn(day, zone) > dateIn(now, zone);
}

int dayInNowMonth(const QDateTime &now, const QTimeZone &zone)
{
    return dateIn(now, zone).day();
}

} // namespace SportHistoryDates
