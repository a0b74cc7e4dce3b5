/*
 * Keeps one JSON record per local calendar date and answers from those records. The constructor
 * seeds the map from the fixture, uploaded() replaces whole dates, and summary() and steps() read
 * them back. Seeding and summary() build their keys with localDay(), and uploaded() takes only
 * keys that parse as the same yyyy-MM-dd form, so lookups depend on that one format.
 */
#include "sampledays.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

/// The sum of a day's hours (numbers or numeric texts, as the app and the fixtures write them).
qint64 sumOf(const QJsonObject &hours)
{
    // A text that is no whole number adds 0, and so does a JSON value that is neither text nor a
    // whole number.
    qint64 sum = 0;
    for (const QJsonValue &steps : hours)
        sum += steps.isString() ? steps.toString().toLongLong() : steps.toInteger();
    return sum;
}

} // namespace

SampleDays::SampleDays(const QByteArray &summaryFixture, qint64 now)
{
    static const QRegularExpression dayKey(QStringLiteral("^\\{\\{day(?:-(\\d+))?\\}\\}$"));
    static const QRegularExpression nowText(QStringLiteral("^\\{\\{now(?:-(\\d+))?\\}\\}$"));
    const QJsonObject info = QJsonDocument::fromJson(summaryFixture).object().value(QLatin1String("info")).toObject();
    for (auto it = info.begin(); it != info.end(); ++it) {
        const QRegularExpressionMatch key = dayKey.match(it.key());
        if (!key.hasMatch())
            continue;
        QJsonObject day = it.value().toObject();
        const QRegularExpressionMatch time = nowText.match(day.value(QLatin1String("upload_time")).toString());
        // With now at 1000000, "{{now-3600}}" becomes the number 996400. A plain "{{now}}"
        // captures nothing, which converts to 0 and gives now itself. Other values stay as
        // written.
        if (time.hasMatch())
            day.insert(QStringLiteral("upload_time"), now - time.captured(1).toLongLong());
        // "{{day}}" likewise counts as 0 days back, and "{{day-2}}" as two.
        m_days.insert(localDay(now, key.captured(1).toInt()), day);
    }
}

QString SampleDays::localDay(qint64 moment, int daysBack)
{
    // Counting calendar days rather than 86400-second steps keeps a clock change from skipping or
    // repeating a date.
    return QDateTime::fromSecsSinceEpoch(moment).date().addDays(-daysBack).toString(QStringLiteral("yyyy-MM-dd"));
}

void SampleDays::uploaded(const QByteArray &dayMap, qint64 now)
{
    const QJsonObject map = QJsonDocument::fromJson(dayMap).object();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QJsonObject sent = it.value().toObject();
        const QJsonObject hours = sent.value(QLatin1String("hours")).toObject();
        // An empty entry or a key that is no date is passed over, and the rest of the upload is
        // still booked.
        if (sent.isEmpty() || !QDate::fromString(it.key(), QStringLiteral("yyyy-MM-dd")).isValid())
            continue;
        m_days.insert(it.key(), QJsonObject{{QStringLiteral("ds"), sent.value(QLatin1String("ds"))},
                                            {QStringLiteral("pace"), sumOf(hours)},
                                            {QStringLiteral("upload_time"), now},
                                            {QStringLiteral("hours"), hours}});
    }
}

QByteArray SampleDays::summary(const QByteArray &reply, qint64 now) const
{
    QJsonObject object = QJsonDocument::fromJson(reply).object();
    QJsonObject info;
    for (int back = 0; back < 3; ++back) {
        const QString day = localDay(now, back);
        // A day without a record is left out of the reply, not reported as zero.
        if (m_days.contains(day))
            info.insert(day, m_days.value(day));
    }
    object.insert(QStringLiteral("info"), info);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

qint64 SampleDays::steps(const QString &day) const
{
    return m_days.value(day).value(QLatin1String("pace")).toInteger();
}
