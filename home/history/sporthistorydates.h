#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>

class QTimeZone;

/// The dates behind the sport history's pages: the seven-day and six-month windows,
/// their service keys, titles and button texts.
///
/// Every moment here already carries the +28800 s shift of the service keys, so its
/// UTC reading is the UTC+8 calendar. Day titles take the shift off again; month titles,
/// month buttons, month steps and month lengths read the shifted moment itself in the
/// device's zone.
namespace SportHistoryDates {

/// The shift from a real moment to the moment whose UTC reading is the UTC+8 calendar.
constexpr qint64 kShiftSeconds = 28800;
constexpr qint64 kWeekSeconds = 7 * 86400;
constexpr int kWeekDays = 7;
constexpr int kWindowMonths = 6;

/// @p now moved by the shift.
QDateTime shifted(const QDateTime &now);

/// The seven days ending with @p shiftedNow, oldest first, all at its time of day.
QList<QDateTime> weekEnding(const QDateTime &shiftedNow);
/// Every moment of @p week moved by @p seconds.
QList<QDateTime> moved(const QList<QDateTime> &week, qint64 seconds);
/// The two-digit day of month of each moment (UTC+8 calendar).
QStringList dayButtonTitles(const QList<QDateTime> &week);

/// The service day key "yyyy-MM-dd" and month key "yyyy-MM" of a shifted moment.
QString dayKey(const QDateTime &moment);
QString monthKey(const QDateTime &moment);

/// "MM月dd日" of the real moment in @p zone, with the year in front ("yyyy年MM月dd日")
/// when it is not the year of @p now.
QString dayTitle(const QDateTime &moment, const QDateTime &now, const QTimeZone &zone);
/// "MM月" of the moment itself in @p zone, "yyyy年MM月" when not in the year of @p now.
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

/// Whether @p week ends today (UTC+8 calendar) at @p now.
bool isNewestWeek(const QList<QDateTime> &week, const QDateTime &now, const QTimeZone &zone);
/// Whether @p months ends with the current month at @p now.
bool isNewestMonths(const QList<QDateTime> &months, const QDateTime &now, const QTimeZone &zone);
/// Whether @p month is titled like the real moment @p now (the month page of the current month).
bool isNowMonth(const QDateTime &month, const QDateTime &now, const QTimeZone &zone);
/// Today's day of month in the UTC+8 calendar.
int dayInNowMonth(const QDateTime &now);

} // namespace SportHistoryDates
