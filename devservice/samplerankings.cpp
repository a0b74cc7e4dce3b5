/*
 * Places the member in two stored lists by the steps passed in and answers four operations from
 * the result. answer() has placed() rebuild the needed list on each call, so order, ranks and
 * panel figures come from the same steps, and ownEntry() then picks out the member's row. The
 * stored lists are not changed, so calls do not depend on each other.
 */
#include "samplerankings.h"

#include "sampleid.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <utility>

namespace {

/// The list's entries with the member's at @p steps, most steps first, each ranked by its place.
QJsonArray placed(const QByteArray &list, const QJsonObject &profile, qint64 steps)
{
    const QString memberId = idOf(profile.value(QLatin1String("user_id")));
    QList<QJsonObject> entries;
    for (const QJsonValue &entry : QJsonDocument::fromJson(list).object().value(QLatin1String("info")).toArray()) {
        QJsonObject e = entry.toObject();
        // Ids are compared as text, since either side may hold a number. A list without the member
        // gains no entry; it is only sorted and ranked.
        if (idOf(e.value(QLatin1String("user_id"))) == memberId) {
            e.insert(QStringLiteral("pace"), steps);
            e.insert(QStringLiteral("name"), profile.value(QLatin1String("name")));
            e.insert(QStringLiteral("icon"), profile.value(QLatin1String("icon")));
        }
        entries.append(e);
    }
    // The sort is stable, so equal steps keep the list's order: 7000, 5000 and 5000 rank 1, 2 and
    // 3, with no shared place. A pace that is not a whole JSON number counts as 0.
    std::stable_sort(entries.begin(), entries.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QLatin1String("pace")).toInteger() > b.value(QLatin1String("pace")).toInteger();
    });
    QJsonArray out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        entries[i].insert(QStringLiteral("rank"), QString::number(i + 1));
        out.append(entries[i]);
    }
    return out;
}

QJsonObject ownEntry(const QJsonArray &list, const QJsonObject &profile)
{
    const QString memberId = idOf(profile.value(QLatin1String("user_id")));
    for (const QJsonValue &entry : list) {
        if (idOf(entry.toObject().value(QLatin1String("user_id"))) == memberId)
            return entry.toObject();
    }
    return {};
}

} // namespace

SampleRankings::SampleRankings(const QByteArray &groupList, const QByteArray &organisationList)
    : m_group(groupList)
    , m_organisation(organisationList)
{
}

QByteArray SampleRankings::answer(const QString &func, const QString &scope, const QByteArray &reply,
                                  const QJsonObject &profile, qint64 steps) const
{
    QJsonObject object = QJsonDocument::fromJson(reply).object();
    QJsonObject info = object.value(QLatin1String("info")).toObject();
    if (func == QLatin1String("today_group_rank") || func == QLatin1String("today_comp_rank")) {
        object.insert(QStringLiteral("info"), placed(func == QLatin1String("today_group_rank") ? m_group : m_organisation,
                                                     profile, steps));
    } else if (func == QLatin1String("today_self_rank")) {
        const QJsonObject own = ownEntry(placed(scope == QLatin1String("2") ? m_organisation : m_group, profile, steps), profile);
        info.insert(QStringLiteral("pace"), steps);
        // For a member missing from the list this rank is undefined, and inserting an undefined
        // value removes the key.
        info.insert(QStringLiteral("rank"), own.value(QLatin1String("rank")));
        object.insert(QStringLiteral("info"), info);
    } else if (func == QLatin1String("today_rank")) {
        for (const auto &[half, list] : {std::pair{QStringLiteral("group"), m_group},
                                         std::pair{QStringLiteral("comp"), m_organisation}}) {
            const QJsonArray entries = placed(list, profile, steps);
            // The panel starts from the one served, so its other fields survive.
            QJsonObject panel = info.value(half).toObject();
            panel.insert(QStringLiteral("nums"), entries.size());
            // The rank is a text in the entries but a number in the panel; a missing member gives
            // 0.
            panel.insert(QStringLiteral("rank"), ownEntry(entries, profile).value(QLatin1String("rank")).toString().toInt());
            panel.insert(QStringLiteral("pace"), steps);
            info.insert(half, panel);
        }
        object.insert(QStringLiteral("info"), info);
    } else {
        return reply;
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
