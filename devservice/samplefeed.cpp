#include "samplefeed.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString idOf(const QJsonValue &value)
{
    return value.toVariant().toString();
}

QJsonArray postsOf(const QByteArray &page)
{
    return QJsonDocument::fromJson(page).object().value(QLatin1String("info")).toObject().value(QLatin1String("list")).toArray();
}

} // namespace

void SampleFeed::praise(const QString &fid, const QString &type)
{
    if (!fid.isEmpty() && (type == QLatin1String("0") || type == QLatin1String("1")))
        m_likes.insert(fid, type == QLatin1String("0"));
}

QJsonObject SampleFeed::liked(QJsonObject post) const
{
    const auto like = m_likes.constFind(idOf(post.value(QLatin1String("fid"))));
    if (like == m_likes.constEnd())
        return post;
    const bool before = post.value(QLatin1String("me")).toVariant().toString() == QLatin1String("1");
    const int count = post.value(QLatin1String("praise_count")).toVariant().toInt() + int(*like) - int(before);
    // The fixtures write both as texts, as the service does.
    post.insert(QStringLiteral("me"), *like ? QStringLiteral("1") : QStringLiteral("0"));
    post.insert(QStringLiteral("praise_count"), QString::number(qMax(count, 0)));
    return post;
}

QByteArray SampleFeed::withLikes(const QByteArray &reply) const
{
    QJsonObject object = QJsonDocument::fromJson(reply).object();
    QJsonObject info = object.value(QLatin1String("info")).toObject();
    const QJsonValue list = info.value(QLatin1String("list"));
    if (m_likes.isEmpty() || (!list.isArray() && !list.isObject()))
        return reply;
    if (list.isObject()) { // a post's detail
        info.insert(QStringLiteral("list"), liked(list.toObject()));
    } else {
        QJsonArray posts;
        for (const QJsonValue &post : list.toArray())
            posts.append(liked(post.toObject()));
        info.insert(QStringLiteral("list"), posts);
    }
    object.insert(QStringLiteral("info"), info);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray SampleFeed::personalPage(const QByteArray &page, const QList<QByteArray> &pages, const QString &uid,
                                    const QJsonObject &self)
{
    QJsonObject object = QJsonDocument::fromJson(page).object();
    QJsonObject info = object.value(QLatin1String("info")).toObject();
    QJsonObject header = info.value(QLatin1String("uinfo")).toObject();
    QJsonArray posts;
    for (const QByteArray &feedPage : pages) {
        for (const QJsonValue &post : postsOf(feedPage)) {
            if (idOf(post.toObject().value(QLatin1String("uid"))) == uid)
                posts.append(post);
        }
    }
    if (uid == idOf(self.value(QLatin1String("user_id")))) {
        header.insert(QStringLiteral("name"), self.value(QLatin1String("name")));
        header.insert(QStringLiteral("icon"), self.value(QLatin1String("icon")));
        header.insert(QStringLiteral("gname"), self.value(QLatin1String("group_name")));
        header.insert(QStringLiteral("cname"), self.value(QLatin1String("company_name")));
    } else if (!posts.isEmpty()) {
        const QJsonObject first = posts.first().toObject();
        header.insert(QStringLiteral("name"), first.value(QLatin1String("name")));
        header.insert(QStringLiteral("icon"), first.value(QLatin1String("icon")));
        header.insert(QStringLiteral("gname"), first.value(QLatin1String("group_name")));
    } else {
        // A member who never posted: the page says nobody's name rather than another's.
        header.insert(QStringLiteral("name"), QString());
        header.insert(QStringLiteral("icon"), QString());
        header.insert(QStringLiteral("gname"), QString());
    }
    info.insert(QStringLiteral("list"), posts);
    info.insert(QStringLiteral("uinfo"), header);
    info.insert(QStringLiteral("next"), QStringLiteral("-1"));
    object.insert(QStringLiteral("info"), info);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
