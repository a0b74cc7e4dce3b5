#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

/// The member's day: the calendar day of the device's own zone, the one the step store keeps
/// its totals by and the uploads name. Home's pages, the sport history and the service's day
/// and month keys all name a moment's day this way, so that they agree in every zone.
namespace ServiceDays {

/// The calendar day of @p moment in the device's zone.
QDate memberDay(const QDateTime &moment);
/// The day key ("yyyy-MM-dd") of @p moment.
QString dayKey(const QDateTime &moment);
/// The month key ("yyyy-MM") of @p moment.
QString monthKey(const QDateTime &moment);

/// The noon of the calendar day @p days before @p now's: a moment that stays in its day
/// across a clock change, where now − 86,400 s may fall two days back or on today.
QDateTime dayBefore(const QDateTime &now, int days);
/// The moment to hand the store's getTotalNumberByDate() for that day: the store reads the
/// day of the moment less 28,800 s.
QDateTime storeMomentOfDayBefore(const QDateTime &now, int days);

/// Today's key; also the text of today's date label.
QString todayDate(const QDateTime &now);
/// The keys of the day before today and the one before it.
QString yesterdayYMDdate(const QDateTime &now);
QString bfYesterdayYMDdate(const QDateTime &now);
/// "MM-dd" of those two days: the two earlier pages' date labels, the days whose totals the
/// pages read from the store.
QString yesterdayDate(const QDateTime &now);
QString bfYesterdayDate(const QDateTime &now);

} // namespace ServiceDays
