#include "sporthistorydates.h"

#include <QTimeZone>

namespace SportHistoryDates {

namespace {

QString utcText(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
}

// The year in front only when it is not the current one.
QString titled(const QDateTime &local, const QDateTime &now, const QTimeZone &zone, const QString &shortFormat,
               const QString &longFormat)
{
    const bool thisYear = local.date().year() == now.toTimeZone(zone).date().year();
    return local.toString(thisYear ? shortFormat : longFormat);
}

QDateTime monthStep(const QDateTime &moment, const QTimeZone &zone, int months)
{
    // QDateTime::addMonths keeps the day, or takes the month's last day when it has none.
    return moment.toTimeZone(zone).addMonths(months).toUTC();
}

} // namespace

QDateTime shifted(const QDateTime &now)
{
    return now.toUTC().addSecs(kShiftSeconds);
}

QList<QDateTime> weekEnding(const QDateTime &shiftedNow)
{
    QList<QDateTime> week;
    week.reserve(kWeekDays);
    for (int j = 0; j < kWeekDays; ++j)
        week << shiftedNow.toUTC().addSecs(-qint64(kWeekDays - 1 - j) * 86400);
    return week;
}

QList<QDateTime> moved(const QList<QDateTime> &week, qint64 seconds)
{
    QList<QDateTime> out;
    out.reserve(week.size());
    for (const QDateTime &moment : week)
        out << moment.addSecs(seconds);
    return out;
}

QStringList dayButtonTitles(const QList<QDateTime> &week)
{
    QStringList titles;
    for (const QDateTime &moment : week)
        titles << utcText(moment).mid(8, 2);
    return titles;
}

QString dayKey(const QDateTime &moment)
{
    return utcText(moment);
}

QString monthKey(const QDateTime &moment)
{
    return utcText(moment).left(7);
}

QString dayTitle(const QDateTime &moment, const QDateTime &now, const QTimeZone &zone)
{
    return titled(moment.addSecs(-kShiftSeconds).toTimeZone(zone), now, zone, QStringLiteral("MM月dd日"),
                  QStringLiteral("yyyy年MM月dd日"));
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
    while (months.size() < kWindowMonths)
        months.prepend(previousMonth(months.first(), zone));
    return months;
}

QList<QDateTime> monthsAfter(const QDateTime &moment, const QTimeZone &zone)
{
    QList<QDateTime> months;
    QDateTime month = moment;
    while (months.size() < kWindowMonths) {
        month = nextMonth(month, zone);
        months << month;
    }
    return months;
}

QStringList monthButtonTitles(const QList<QDateTime> &months, const QTimeZone &zone)
{
    QStringList titles;
    for (const QDateTime &moment : months)
        titles << moment.toTimeZone(zone).toString(QStringLiteral("MM"));
    return titles;
}

int monthDays(const QDateTime &moment, const QTimeZone &zone)
{
    return moment.toTimeZone(zone).date().daysInMonth();
}

bool isNewestWeek(const QList<QDateTime> &week, const QDateTime &now, const QTimeZone &zone)
{
    return !week.isEmpty() && dayTitle(shifted(now), now, zone) == dayTitle(week.last(), now, zone);
}

bool isNewestMonths(const QList<QDateTime> &months, const QDateTime &now, const QTimeZone &zone)
{
    return !months.isEmpty() && monthTitle(shifted(now), now, zone) == monthTitle(months.last(), now, zone);
}

bool isNowMonth(const QDateTime &month, const QDateTime &now, const QTimeZone &zone)
{
    return monthTitle(month, now, zone) == monthTitle(now, now, zone);
}

int dayInNowMonth(const QDateTime &now)
{
    return utcText(shifted(now)).mid(8, 2).toInt();
}

} // namespace SportHistoryDates
