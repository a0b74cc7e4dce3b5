/*
 * Answers day, month and week step queries from two sources: the days kept by SampleDays, and
 * figures worked out from the fixtures for dates before m_firstKept. All three replies go through
 * hoursOf(), which picks the source for a date, so a day's total is the same in each of them.
 */
#include "samplehistory.h"

#include "sampledays.h"

#include <QJsonDocument>

namespace {

QString dayKeyOf(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate dateOfKey(const QString &key)
{
    return QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
}

// Between 0.5 and 1.5, fixed for a month, so months differ.
double monthFactor(const QDate &date)
{
    // Taking the first of the month gives all its dates one factor. January 2024 starts on Julian
    // day 2460311; times 37, the last two digits are 07, so the factor is 0.57. February's is
    // 1.04.
    const QDate first(date.year(), date.month(), 1);
    return 0.5 + double((first.toJulianDay() * 37) % 100) / 100.0;
}

// A number or a numeric text, as the app and the fixtures write steps.
qint64 stepsValue(const QJsonValue &value)
{
    return value.isString() ? value.toString().toLongLong() : value.toInteger();
}

qint64 hoursTotal(const QJsonObject &hours)
{
    qint64 sum = 0;
    for (const QJsonValue &steps : hours)
        sum += stepsValue(steps);
    return sum;
}

QJsonObject fixtureInfo(const QByteArray &fixture)
{
    return QJsonDocument::fromJson(fixture).object().value(QLatin1String("info")).toObject();
}

QByteArray historyReply(QJsonObject info, const QString &listKey, const QJsonObject &list, qint64 pace)
{
    // The fixture's other fields pass through; only the list and "pace" are replaced, the latter
    // as text.
    info.insert(listKey, list);
    info.insert(QStringLiteral("pace"), QString::number(pace));
    const QJsonObject reply{{QStringLiteral("rule"), 0}, {QStringLiteral("msg"), QString()}, {QStringLiteral("info"), info}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace

SampleHistory::SampleHistory(const QByteArray &dayFixture, const QByteArray &monthFixture, const SampleDays &days,
                             const QDate &firstKept)
    : m_day(fixtureInfo(dayFixture))
    , m_month(fixtureInfo(monthFixture))
    , m_days(days)
    , m_firstKept(firstKept)
{
}

QJsonObject SampleHistory::hoursOf(const QDate &date) const
{
    // A kept day comes first, even for a date before m_firstKept, so an upload for an old date
    // replaces the worked-out figures.
    const QJsonObject kept = m_days.day(dayKeyOf(date));
    if (!kept.isEmpty())
        return kept.value(QLatin1String("hours")).toObject();
    // From m_firstKept on nothing is made up: a day without a record has no hours.
    if (!date.isValid() || date >= m_firstKept)
        return {};
    // Before the run: the month's figure for the date over the sample day's half hours.
    const QJsonObject sample = m_day.value(QLatin1String("hours")).toObject();
    const qint64 sampleSum = hoursTotal(sample);
    // The month fixture is looked up by two-digit day, whatever month is asked for. A figure of
    // 9001 in January 2024 gives 9001 * 0.57, cut to 5130. A day the fixture lacks counts as 0.
    const qint64 total = qint64(double(stepsValue(m_month.value(QLatin1String("days")).toObject()
                                                   .value(date.toString(QStringLiteral("dd")))))
                                * monthFactor(date));
    QJsonObject hours;
    // Also keeps the division below from dividing by zero.
    if (sampleSum <= 0 || total <= 0)
        return hours;
    qint64 given = 0;
    QString last;
    for (auto it = sample.constBegin(); it != sample.constEnd(); ++it) {
        // Multiplying before dividing keeps the share from being cut to 0. Three equal half hours
        // and a total of 100 give 33 each, 99 in all, and the last then gets 34.
        const qint64 steps = stepsValue(it.value()) * total / sampleSum;
        hours.insert(it.key(), steps);
        given += steps;
        last = it.key();
    }
    // What the shares rounded away goes to the last half hour, so the hours add up to the day.
    hours.insert(last, stepsValue(hours.value(last)) + total - given);
    return hours;
}

qint64 SampleHistory::stepsOf(const QDate &date) const
{
    // Sums the hours instead of reading the kept "pace", so it agrees with what dayReply() sends.
    return hoursTotal(hoursOf(date));
}

QByteArray SampleHistory::dayReply(const QString &day) const
{
    const QDate date = dateOfKey(day);
    if (!date.isValid() || m_day.isEmpty())
        return {};
    const QJsonObject hours = hoursOf(date);
    QJsonObject info = m_day;
    const QJsonObject kept = m_days.day(day);
    // A kept day shows the "ds" of its upload; others keep the fixture's.
    if (!kept.isEmpty())
        info.insert(QStringLiteral("ds"), kept.value(QLatin1String("ds")));
    return historyReply(info, QStringLiteral("hours"), hours, hoursTotal(hours));
}

QByteArray SampleHistory::monthReply(const QString &month) const
{
    const QDate first = dateOfKey(month + QStringLiteral("-01"));
    if (!first.isValid() || m_month.isEmpty())
        return {};
    QJsonObject days;
    qint64 pace = 0;
    for (QDate date = first; date.month() == first.month(); date = date.addDays(1)) {
        const qint64 steps = stepsOf(date);
        // Days before m_firstKept are listed even with 0 steps; from that date on, a day with none
        // is left out.
        if (steps == 0 && !(date < m_firstKept))
            continue;
        days.insert(dayKeyOf(date), steps);
        pace += steps;
    }
    return historyReply(m_month, QStringLiteral("days"), days, pace);
}

QByteArray SampleHistory::weekReply(const QByteArray &reply) const
{
    QJsonObject object = QJsonDocument::fromJson(reply).object();
    QJsonObject week;
    const QJsonObject asked = object.value(QLatin1String("info")).toObject();
    // Only the keys of the given "info" matter: they name the dates, and their values are
    // replaced. A key that is no date gets 0.
    for (auto it = asked.constBegin(); it != asked.constEnd(); ++it)
        week.insert(it.key(), stepsOf(dateOfKey(it.key())));
    object.insert(QStringLiteral("info"), week);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
