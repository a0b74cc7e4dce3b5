/*
 * Loads the feed fixtures into one list of posts in feed order, then answers requests from that
 * list and changes it in memory. Each post carries its page's cursor and its own comments, so a
 * page is a filter over the list and removing a post takes its comments along. Likes, comments,
 * new posts and deletes alter the stored records, and later replies show them. The member's
 * profile and the comment counts are applied to copies while a reply is built, so a changed
 * profile also shows on older posts.
 */
#include "samplefeed.h"

#include "sampleid.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

QJsonObject infoOf(const QByteArray &reply)
{
    // Text that does not parse, or has no "info" object, gives an empty object, which the
    // constructor takes as the end of the pages.
    return QJsonDocument::fromJson(reply).object().value(QLatin1String("info")).toObject();
}

// @p record (a post or a comment, whose author is under @p authorKey) signed with the
// member's profile @p self when the member wrote it.
QJsonObject signedBy(QJsonObject record, const QString &authorKey, const QJsonObject &self)
{
    // The record came by value, so signing changes the reply's copy and leaves the stored post or
    // comment as it was.
    if (idOf(record.value(authorKey)) != idOf(self.value(QLatin1String("user_id"))))
        return record;
    for (const QString &key : {QStringLiteral("name"), QStringLiteral("icon"), QStringLiteral("group_name")})
        record.insert(key, self.value(key));
    return record;
}

} // namespace

SampleFeed::SampleFeed(const Fixture &fixture)
{
    // The pages from the first on, each naming the next; a page read once ends a loop.
    QString cursor = QStringLiteral("0");
    // If page "0" names "5" and "5" names "0" again, the loop stops after two pages.
    while (!m_cursors.contains(cursor)) {
        const QJsonObject info = infoOf(fixture(QStringLiteral("feed_list-%1.json").arg(cursor)));
        // The page before a missing one keeps its "next". Asking page() for that cursor then gives
        // an empty list with "-1", which ends the feed there.
        if (info.isEmpty())
            break;
        m_cursors << cursor;
        const QString next = idOf(info.value(QLatin1String("next")));
        m_next.insert(cursor, next);
        for (const QJsonValue &entry : info.value(QLatin1String("list")).toArray()) {
            Post post{cursor, entry.toObject(), {}};
            const QString fid = idOf(post.fields.value(QLatin1String("fid")));
            const QJsonArray comments =
                infoOf(fixture(QStringLiteral("feed_comment_list-%1.json").arg(fid))).value(QLatin1String("list")).toArray();
            for (const QJsonValue &comment : comments)
                post.comments << comment.toObject();
            // Tracks the highest id so that post() can number new posts above all loaded ones. An
            // id that is no number counts as 0.
            m_lastFid = std::max(m_lastFid, fid.toLongLong());
            m_posts << post;
        }
        cursor = next;
    }
    // Without any fixture page an empty page "0" stands in, because post() takes
    // m_cursors.first(), which needs a non-empty list.
    if (m_cursors.isEmpty()) {
        m_cursors << QStringLiteral("0");
        m_next.insert(QStringLiteral("0"), QStringLiteral("-1"));
    }
    m_detailFrame = QJsonDocument::fromJson(fixture(QStringLiteral("feed_detail .json"))).object();
}

qsizetype SampleFeed::indexOf(const QString &fid) const
{
    // An empty id matches nothing, and where two posts share an id the first in feed order is
    // taken. Callers must check for -1 before they index m_posts.
    for (qsizetype i = 0; i < m_posts.size(); ++i) {
        if (!fid.isEmpty() && idOf(m_posts.at(i).fields.value(QLatin1String("fid"))) == fid)
            return i;
    }
    return -1;
}

QJsonObject SampleFeed::shown(const Post &post, const QJsonObject &self)
{
    QJsonObject fields = signedBy(post.fields, QStringLiteral("uid"), self);
    // The count is taken from the list at hand: a fixture post claiming 12 comments but loaded
    // with 3 shows 3. The stored field therefore needs no update when a comment is added.
    fields.insert(QStringLiteral("comment_count"), int(post.comments.size()));
    return fields;
}

QByteArray SampleFeed::listReply(const QJsonValue &list, const QString &next)
{
    QJsonObject info{{QStringLiteral("list"), list}};
    // A null string leaves the key out, while an empty but non-null one is still written.
    if (!next.isNull())
        info.insert(QStringLiteral("next"), next);
    const QJsonObject reply{{QStringLiteral("rule"), 0}, {QStringLiteral("msg"), QString()}, {QStringLiteral("info"), info}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QByteArray SampleFeed::page(const QString &cursor, const QJsonObject &self) const
{
    if (!m_cursors.contains(cursor))
        return listReply(QJsonArray(), QStringLiteral("-1"));
    QJsonArray posts;
    for (const Post &post : m_posts) {
        if (post.page == cursor)
            posts.append(shown(post, self));
    }
    return listReply(posts, m_next.value(cursor));
}

QByteArray SampleFeed::personalPage(const QByteArray &page, const QString &uid, const QJsonObject &self) const
{
    QJsonObject object = QJsonDocument::fromJson(page).object();
    QJsonObject info = object.value(QLatin1String("info")).toObject();
    QJsonObject header = info.value(QLatin1String("uinfo")).toObject();
    QJsonArray posts;
    for (const Post &post : m_posts) {
        if (idOf(post.fields.value(QLatin1String("uid"))) == uid)
            posts.append(shown(post, self));
    }
    // The member's header comes from the profile, so it is filled even with no posts. Only this
    // branch sets "cname"; the others keep the one in the given page.
    if (uid == idOf(self.value(QLatin1String("user_id")))) {
        header.insert(QStringLiteral("name"), self.value(QLatin1String("name")));
        header.insert(QStringLiteral("icon"), self.value(QLatin1String("icon")));
        header.insert(QStringLiteral("gname"), self.value(QLatin1String("group_name")));
        header.insert(QStringLiteral("cname"), self.value(QLatin1String("company_name")));
    } else if (!posts.isEmpty()) {
        // Posts are in feed order, so the name, icon and group are those of the member's topmost
        // post.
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
    // Posts of all pages are already in this one list, so there is no further page to ask for.
    info.insert(QStringLiteral("next"), QStringLiteral("-1"));
    object.insert(QStringLiteral("info"), info);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray SampleFeed::detail(const QString &fid, const QJsonObject &self) const
{
    const qsizetype i = indexOf(fid);
    QJsonObject reply = m_detailFrame;
    if (reply.isEmpty())
        reply = {{QStringLiteral("rule"), 0}, {QStringLiteral("msg"), QString()}};
    // "list" is a single object for a post that exists and an empty array for one that does not,
    // so its JSON type differs between the two cases.
    const QJsonValue post = i < 0 ? QJsonValue(QJsonArray()) : QJsonValue(shown(m_posts.at(i), self));
    reply.insert(QStringLiteral("info"), QJsonObject{{QStringLiteral("list"), post}});
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QByteArray SampleFeed::comments(const QString &fid, const QJsonObject &self) const
{
    QJsonArray list;
    if (const qsizetype i = indexOf(fid); i >= 0) {
        for (const QJsonObject &comment : m_posts.at(i).comments)
            list.append(signedBy(comment, QStringLiteral("user_id"), self));
    }
    return listReply(list, QStringLiteral("-1"));
}

bool SampleFeed::praise(const QString &fid, const QString &type)
{
    const qsizetype i = indexOf(fid);
    if (i < 0 || (type != QLatin1String("0") && type != QLatin1String("1")))
        return false;
    QJsonObject &post = m_posts[i].fields;
    const bool before = idOf(post.value(QLatin1String("me"))) == QLatin1String("1");
    const bool liked = type == QLatin1String("0");
    // Adds the new state and subtracts the old, so repeating a request changes nothing. From a
    // count of 5, not liked, type "0" gives 5 + 1 - 0 = 6, again "0" gives 6 + 1 - 1 = 6, and "1"
    // gives 6 + 0 - 1 = 5. Going through QVariant reads the count from a text or a number.
    const int count = post.value(QLatin1String("praise_count")).toVariant().toInt() + int(liked) - int(before);
    // The fixtures write both as texts, as the service does.
    post.insert(QStringLiteral("me"), liked ? QStringLiteral("1") : QStringLiteral("0"));
    // Taking back a like from a stored count of 0 stays at 0.
    post.insert(QStringLiteral("praise_count"), QString::number(std::max(count, 0)));
    return true;
}

QString SampleFeed::nameOf(const QString &uid) const
{
    // Searches in feed order, each post's author before its comments, and returns the first match,
    // even when that name is empty. It reads stored names, not ones signed for a reply.
    for (const Post &post : m_posts) {
        if (idOf(post.fields.value(QLatin1String("uid"))) == uid)
            return post.fields.value(QLatin1String("name")).toString();
        for (const QJsonObject &comment : post.comments) {
            if (idOf(comment.value(QLatin1String("user_id"))) == uid)
                return comment.value(QLatin1String("name")).toString();
        }
    }
    return {};
}

bool SampleFeed::comment(const QString &fid, const QString &text, const QString &atUser, const QJsonObject &self,
                         qint64 now)
{
    const qsizetype i = indexOf(fid);
    if (i < 0)
        return false;
    bool answers = false;
    const qint64 atId = atUser.toLongLong(&answers);
    // A text that is no number, or the id 0, means a plain comment, stored with at_user_id 0 and
    // an empty name.
    answers = answers && atId != 0;
    // The record starts with the member's own id, so signedBy() finds a match and fills in the
    // name, icon and group.
    QJsonObject comment = signedBy({{QStringLiteral("user_id"), self.value(QLatin1String("user_id"))}}, QStringLiteral("user_id"), self);
    comment.insert(QStringLiteral("time"), now);
    comment.insert(QStringLiteral("content"), text);
    comment.insert(QStringLiteral("at_user_id"), answers ? atId : 0);
    comment.insert(QStringLiteral("at_user"), answers ? nameOf(atUser) : QString());
    comment.insert(QStringLiteral("me"), 1);
    // Prepending keeps the comments newest first, the order in which comments() sends them.
    m_posts[i].comments.prepend(comment);
    return true;
}

void SampleFeed::post(const QString &content, const QString &photo, const QJsonObject &self, qint64 now)
{
    QJsonObject fields = signedBy({{QStringLiteral("uid"), self.value(QLatin1String("user_id"))}}, QStringLiteral("uid"), self);
    // With 120 as the highest id the new post gets 121. remove() does not lower m_lastFid, so a
    // deleted post's id is not given out again.
    fields.insert(QStringLiteral("fid"), ++m_lastFid);
    fields.insert(QStringLiteral("content"), content);
    fields.insert(QStringLiteral("time"), now);
    fields.insert(QStringLiteral("comment_count"), 0);
    fields.insert(QStringLiteral("praise_count"), QStringLiteral("0"));
    fields.insert(QStringLiteral("me"), QStringLiteral("0"));
    fields.insert(QStringLiteral("f_img"), photo);
    // The post goes to the front of the list with the first page's cursor. That page grows by one,
    // and no post moves to another page.
    m_posts.prepend({m_cursors.first(), fields, {}});
}

bool SampleFeed::remove(const QString &fid, const QJsonObject &self)
{
    const qsizetype i = indexOf(fid);
    // The index is tested first, since at(-1) would be out of range.
    if (i < 0 || idOf(m_posts.at(i).fields.value(QLatin1String("uid"))) != idOf(self.value(QLatin1String("user_id"))))
        return false;
    m_posts.removeAt(i);
    return true;
}
