#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

/// The community as the dev service keeps it for the run: the posts of the feed pages
/// (`feed_list-<cursor>.json`, from "0" on by each page's "next"), each post's comments
/// (`feed_comment_list-<fid>.json`, none without one), and what the sample member does to
/// them: likes and their taking back, comments, new posts and deletes. Every reply that shows
/// a post (a feed page, a personal page, the post's detail) shows it alike: one author, one
/// time, its likes and the count of the comments its comment list gives. The member's own
/// posts and comments are signed with the member's profile as it stands.
class SampleFeed
{
public:
    /// The text of fixture @p name with its times filled in; empty when there is none.
    using Fixture = std::function<QByteArray(const QString &name)>;

    /// Reads the pages, the detail's frame ("feed_detail .json") and the comments.
    explicit SampleFeed(const Fixture &fixture);

    /// "feed_list" page @p cursor ("next"): an empty last page for a cursor no page has.
    QByteArray page(const QString &cursor, const QJsonObject &self) const;
    /// "feed_list" with "see_uid": member @p uid's posts of every page, newest first, and their
    /// name, avatar and group; the company of @p page's (feed_list_see.json's) header. @p self
    /// is the sample member's profile, the header of their own page whether or not they posted.
    QByteArray personalPage(const QByteArray &page, const QString &uid, const QJsonObject &self) const;
    /// "feed_detail ": post @p fid, or an empty list, as for a deleted post, when no page holds it.
    QByteArray detail(const QString &fid, const QJsonObject &self) const;
    /// "feed_comment_list": the comments of post @p fid, newest first, in one page.
    QByteArray comments(const QString &fid, const QJsonObject &self) const;

    /// "feed_praise": @p type "0" likes post @p fid, "1" takes the like back. False when no
    /// post has that id or the type is neither.
    bool praise(const QString &fid, const QString &type);
    /// "feed_comment": the member's comment @p text on post @p fid, answering member @p atUser
    /// when that is an id, at Unix second @p now. False when no post has that id.
    bool comment(const QString &fid, const QString &text, const QString &atUser, const QJsonObject &self, qint64 now);
    /// "feed": the member's new post on top of the first page, with the picture served under
    /// @p photo ("feed/..." under the image base; empty for none), at Unix second @p now.
    void post(const QString &content, const QString &photo, const QJsonObject &self, qint64 now);
    /// "feed_del": removes post @p fid with its comments. False unless it is the member's own.
    bool remove(const QString &fid, const QJsonObject &self);

private:
    struct Post {
        QString page; // the cursor of the page it is on
        QJsonObject fields;
        QList<QJsonObject> comments; // newest first
    };

    qsizetype indexOf(const QString &fid) const;
    /// The name member @p uid posts or comments under ("" when they did neither).
    QString nameOf(const QString &uid) const;
    /// @p post as every reply shows it: signed, with the count of its comments.
    static QJsonObject shown(const Post &post, const QJsonObject &self);
    static QByteArray listReply(const QJsonValue &list, const QString &next);

    QList<Post> m_posts; // in feed order
    QStringList m_cursors; // the pages, in order
    QHash<QString, QString> m_next; // by page cursor: the next page's
    qint64 m_lastFid = 0; // the highest post id given, deleted ones included
    QJsonObject m_detailFrame;
};
