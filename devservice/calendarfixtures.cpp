/*
 * Turns one sample reply into a reply for the day or month asked. Both functions parse the key and
 * the fixture, return an empty array when either is unusable, then filter and scale the sample's
 * entries and sum those they keep. withInfo() writes the list and the total over the fixture's
 * own, leaving its other fields in place. The current moment is a parameter, so equal arguments
 * give equal replies.
 */
#include "calendarfixtures.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace CalendarFixtures {

namespace {

// The service's calendar: UTC+8.
QDateTime serviceNow(const QDateTime &now)
{
    return now.toTimeZone(QTimeZone(8 * 3600));
}

// Between 0.5 and 1.5, fixed for a date.
double factorOf(const QDate &date)
{
    return 0.5 + double((date.toJulianDay() * 37) % 100) / 100.0;
}

QByteArray withInfo(QJsonObject reply, QJsonObject info, const QString &listKey, const QJsonObject &list, qint64 pace)
{
    info.insert(listKey, list);
    info.insert(QStringLiteral("pace"), QString::number(pace));
    reply.insert(QStringLiteral("info"), info);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray dayReply(const QByteArray &fixture, const QString &day, const QDateTime &now)
{
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    const QJsonObject reply = QJsonDocument::fromJson(fixture).object();
    const QJsonObject info = reply.value(QStringLiteral("info")).toObject();
    if (!date.isValid() || info.isEmpty())
        return {};
    const QDateTime service = serviceNow(now);
    // Time of day as hours times 100 plus minutes, so 14:20 gives 1420. A past day gets 2400 and a
    // day ahead -1, below any time of day.
    const int lastSection = date < service.date()    ? 2400
                            : date == service.date() ? service.time().hour() * 100 + service.time().minute()
                                                     : -1;
    QJsonObject hours;
    qint64 pace = 0;
    const QJsonObject sample = info.value(QStringLiteral("hours")).toObject();
    for (auto it = sample.constBegin(); it != sample.constEnd(); ++it) {
        if (it.key().toInt() - 30 > lastSection)
            continue;
        // Cut to a whole number before it is added, so the total matches the entries sent. A date
        // with remainder 25 has the factor 0.75 and turns 200 into 150.
        const int steps = int(it.value().toDouble() * factorOf(date));
        hours.insert(it.key(), steps);
        pace += steps;
    }
    return withInfo(reply, info, QStringLiteral("hours"), hours, pace);
}

QByteArray monthReply(const QByteArray &fixture, const QString &month, const QDateTime &now)
{
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const QJsonObject reply = QJsonDocument::fromJson(fixture).object();
    const QJsonObject info = reply.value(QStringLiteral("info")).toObject();
    if (!first.isValid() || info.isEmpty())
        return {};
    const QDate today = serviceNow(now).date();
    QJsonObject days;
    qint64 pace = 0;
    const QJsonObject sample = info.value(QStringLiteral("days")).toObject();
    for (auto it = sample.constBegin(); it != sample.constEnd(); ++it) {
        const QDate date = first.addDays(it.key().toInt() - 1);
        // Key "31" in April gives 1 May and fails the month check. A key that isn't a number reads
        // as 0 and fails the first one.
        if (it.key().toInt() < 1 || date.month() != first.month() || date > today)
            continue;
        // The factor comes from the month's first day, so all its days scale alike and keep the
        // sample's proportions.
        const int steps = int(it.value().toDouble() * factorOf(first));
        days.insert(date.toString(QStringLiteral("yyyy-MM-dd")), steps);
        pace += steps;
    }
    return withInfo(reply, info, QStringLiteral("days"), days, pace);
}

} // namespace CalendarFixtures
