#pragma once

#include <QDateTime>
#include <QString>

// Calendar steps and the app's date text, in the device's time zone (Clock).

/// Six calendar months before @p date (a day that does not exist becomes the month's last).
QDateTime sixMonthsAgo(const QDateTime &date);
/// One calendar year before @p date (29 February becomes 28 February).
QDateTime oneYearAgo(const QDateTime &date);
/// "yyyy-MM-dd HH:mm:ss" of @p seconds since 1970 (fraction dropped) in the device's
/// zone; the empty text for a value that is not a representable moment.
QString formatedDateStringWithTimeInterval(double seconds);
/// A moment of a list row, @p seconds since 1970, in the device's zone: "HH:mm" on
/// today's calendar day, "MM-dd" in the current year, else "yyyy-MM-dd".
QString relativeTimeLabel(qint64 seconds);
/// The shorter form: "HH:mm" on today's calendar day, "MM-dd" on any other day.
QString dayOrTimeLabel(qint64 seconds);
