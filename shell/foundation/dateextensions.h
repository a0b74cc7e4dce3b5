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
