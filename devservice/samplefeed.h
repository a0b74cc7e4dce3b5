#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

/// The community as the dev service keeps it for the sample member: the likes the member
/// gave or took back, shown on every later list and detail of those posts, and each member's
/// personal page made of that member's posts.
class SampleFeed
{
public:
    /// "feed_praise": @p type "0" likes post @p fid, "1" takes the like back.
    void praise(const QString &fid, const QString &type);
    /// A feed page's or a post detail's reply with the member's likes on its posts ("me" and
    /// "praise_count"); anything else is given back as it is.
    QByteArray withLikes(const QByteArray &reply) const;
    /// The personal page of member @p uid: that member's posts of the feed @p pages, and their
    /// name, avatar and group; the company of @p page's own header. @p self is the sample
    /// member's profile, the header of their own page whether or not they posted.
    static QByteArray personalPage(const QByteArray &page, const QList<QByteArray> &pages, const QString &uid,
                                   const QJsonObject &self);

private:
    QJsonObject liked(QJsonObject post) const;

    QHash<QString, bool> m_likes; // by post id: liked now
};
