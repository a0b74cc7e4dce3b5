/*
 * Searches the feed pages in order for a post by its id and lays that post's fields over those of
 * the detail fixture. The first match ends the search.
 */
#include "feedfixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace FeedFixtures {

QByteArray postDetail(const QByteArray &detail, const QList<QByteArray> &feedPages, const QString &fid)
{
    QJsonObject reply = QJsonDocument::fromJson(detail).object();
    QJsonObject info = reply.value(QLatin1String("info")).toObject();
    QJsonObject post = info.value(QLatin1String("list")).toObject();
    bool found = false;
    for (const QByteArray &page : feedPages) {
        const QJsonArray list =
            QJsonDocument::fromJson(page).object().value(QLatin1String("info")).toObject().value(QLatin1String("list")).toArray();
        for (const QJsonValue &entry : list) {
            const QJsonObject feedPost = entry.toObject();
            // Ids are compared as text, so a JSON number 12 matches "12". An empty fid is refused
            // first, as it would equal the empty text of a post without an id.
            if (fid.isEmpty() || feedPost.value(QLatin1String("fid")).toVariant().toString() != fid)
                continue;
            for (auto it = feedPost.begin(); it != feedPost.end(); ++it)
                post.insert(it.key(), it.value());
            found = true;
            break;
        }
        if (found)
            break;
    }
    // The type differs too: an object when found, an array when not.
    info.insert(QStringLiteral("list"), found ? QJsonValue(post) : QJsonValue(QJsonArray()));
    reply.insert(QStringLiteral("info"), info);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace FeedFixtures
