#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

/// The sport history's replies, made for the day or month a request names from the
/// fixture's one sample day ("hours") or month ("days" keyed "01" ... "31").
///
/// Each day's half hours are the sample's scaled by a factor of the date, so pages differ;
/// a month keeps only the days it has. Hours and days after @p now (UTC+8 calendar) are
/// left out, and "pace" is the sum of what is sent. An unknown key or fixture gives nothing.
namespace CalendarFixtures {

QByteArray dayReply(const QByteArray &fixture, const QString &day, const QDateTime &now);
QByteArray monthReply(const QByteArray &fixture, const QString &month, const QDateTime &now);

} // namespace CalendarFixtures
