#pragma once

#include <QDateTime>
#include <QString>

/// The service names a day by the calendar of UTC+8, whatever the device's time zone;
/// the home screen's own date labels use the device's zone.
namespace ServiceDays {

/// The service's shift: 8 hours.
inline constexpr qint64 kShiftSeconds = 28800;

/// The service day key ("yyyy-MM-dd") of @p moment.
QString dayKey(const QDateTime &moment);
/// The service month key ("yyyy-MM") of @p moment.
QString monthKey(const QDateTime &moment);
/// The first 10 characters of @p shifted's UTC text, for a moment that already carries the shift.
QString getDateStringWithDate(const QDateTime &shifted);

/// Today's service key; also the text of today's date label.
QString todayDate(const QDateTime &now);
/// The service keys of now − 1 day and now − 2 days.
QString yesterdayYMDdate(const QDateTime &now);
QString bfYesterdayYMDdate(const QDateTime &now);
/// "MM-dd" of now − 1 day and now − 2 days in the device's zone: the two earlier pages' date labels.
QString yesterdayDate(const QDateTime &now);
QString bfYesterdayDate(const QDateTime &now);

} // namespace ServiceDays
