/*
 * Records liked rows by type and member id, and marks them in list replies. praise() stores the
 * key and withLikes() builds it again from the operation and the row's user_id, so both must go
 * through keyOf().
 */
#include "samplerankinglikes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString typeOf(const QString &func)
{
    if (func == QLatin1String("today_group_rank"))
        return QStringLiteral("1");
    return func == QLatin1String("today_comp_rank") ? QStringLiteral("2") : QString();
}

QString keyOf(const QString &type, const QString &uid)
{
    return type + QLatin1Char('/') + uid;
}

} // namespace

bool SampleRankingLikes::praise(const QString &type, const QString &uid)
{
    if ((type != QLatin1String("1") && type != QLatin1String("2")) || uid.isEmpty())
        return false;
    // The set makes a second like of the same row change nothing.
    m_liked.insert(keyOf(type, uid));
    return true;
}

QByteArray SampleRankingLikes::withLikes(const QString &func, const QByteArray &reply) const
{
    const QString type = typeOf(func);
    if (type.isEmpty() || m_liked.isEmpty())
        return reply;
    QJsonObject object = QJsonDocument::fromJson(reply).object();
    if (!object.value(QLatin1String("info")).isArray())
        return reply;
    QJsonArray rows = object.value(QLatin1String("info")).toArray();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i).toObject();
        // A row already shown as liked has the like in its count and is left alone. Otherwise 3
        // likes become 4, and the same reply asked for again gives 4, not 5, since no running
        // count is kept.
        const bool liked = row.value(QLatin1String("is_praise")).toVariant().toInt() == 1;
        if (liked || !m_liked.contains(keyOf(type, row.value(QLatin1String("user_id")).toVariant().toString())))
            continue;
        row.insert(QStringLiteral("is_praise"), 1);
        row.insert(QStringLiteral("praise_count"), row.value(QLatin1String("praise_count")).toVariant().toInt() + 1);
        rows.replace(i, row);
    }
    object.insert(QStringLiteral("info"), rows);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
