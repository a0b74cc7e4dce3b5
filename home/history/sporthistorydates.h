#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>

class QTimeZone;

/// The dates behind the sport history's pages: the seven-day and six-month windows,
/// their keys, titles and button texts.
///
/// A day is the member's day, the calendar day of the device's zone (as the step store and
/// home's pages count it). A day stands here as the noon of that day: moved by whole days
/// through the calendar, it stays in its day across a clock change.
namespace SportHistoryDates {

constexpr int kWeekDays = 7;
constexpr int kWindowMonths = 6;

/// The noon of @p moment's day in @p zone.
QDateTime dayOf(const QDateTime &moment, const QTimeZone &zone);

/// The seven days ending with @p day's, oldest first.
QList<QDateTime> weekEnding(const QDateTime &day, const QTimeZone &zone);
/// Every day of @p week moved by @p days.
QList<QDateTime> moved(const QList<QDateTime> &week, int days, const QTimeZone &zone);
/// The two-digit day of month of each day.
QStringList dayButtonTitles(const QList<QDateTime> &week, const QTimeZone &zone);

/// The day key "yyyy-MM-dd" and month key "yyyy-MM" of a moment in @p zone.
QString dayKey(const QDateTime &moment, const QTimeZone &zone);
QString monthKey(const QDateTime &moment, const QTimeZone &zone);

/// "MM月dd日" of the moment in @p zone, with the year in front ("yyyy年MM月dd日") when it
/// is not the year of @p now.
QString dayTitle(const QDateTime &moment, const QDateTime &now, const QTimeZone &zone);
/// "MM月" of the moment in @p zone, "yyyy年MM月" when not in the year of @p now.
QString monthTitle(const QDateTime &moment, const QDateTime &now, const QTimeZone &zone);

/// A moment in the month before (after) the moment's month in @p zone: the same day and
/// time, or the month's last day when it has no such day.
QDateTime previousMonth(const QDateTime &moment, const QTimeZone &zone);
QDateTime nextMonth(const QDateTime &moment, const QTimeZone &zone);
/// The six months ending with @p moment, oldest first.
QList<QDateTime> monthsEndingWith(const QDateTime &moment, const QTimeZone &zone);
/// The six months after @p moment, oldest first.
QList<QDateTime> monthsAfter(const QDateTime &moment, const QTimeZone &zone);
/// The two-digit month of each moment in @p zone.
QStringList monthButtonTitles(const QList<QDateTime> &months, const QTimeZone &zone);
/// The number of days of the moment's month in @p zone (a leap February has 29).
int monthDays(const QDateTime &moment, const QTimeZone &zone);

/// Whether @p week ends today at @p now.
bool isNewestWeek(const QList<QDateTime> &week, const QDateTime &now, const QTimeZone &zone);
/// Whether @p months ends with the current month at @p now.
bool isNewestMonths(const QList<QDateTime> &months, const QDateTime &now, const QTimeZone &zone);
/// Whether @p month is the month of @p now.
bool isNowMonth(const QDateTime &month, const QDateTime &now, const QTimeZone &zone);
/// Whether @p day is a day after today at @p now.
bool isAfterToday(const QDateTime &day, const QDateTime &now, const QTimeZone &zone);
/// Today's day of month.
int dayInNowMonth(const QDateTime &now, const QTimeZone &zone);

} // namespace SportHistoryDates
