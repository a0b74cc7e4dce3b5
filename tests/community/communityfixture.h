#pragma once

#include "community/feed/communityui.h"
#include "platform/web/reachability.h"
#include "shell/account/screenfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

/// The community screens on a window at a screen size, with the test service behind
/// the client, member 42 signed in and the reachability check answering @p online.
struct CommunityFixture : ScreenFixture {
    /// Whether the internet is reachable.
    struct Online {
        FakeReachability fake;
        Online() { Reachability::setInstance(&fake); }
        ~Online() { Reachability::setInstance(nullptr); }
        Online &operator=(bool reachable)
        {
            fake.setReachable(reachable);
            return *this;
        }
        Q_DISABLE_COPY_MOVE(Online)
    } online;

    bool start(QSize screen = QSize(375, 667))
    {
        signInWalker();
        auto member = std::make_shared<UserInfo>(*AppDelegate::instance().userInfo());
        member->setName(QStringLiteral("张三"));
        AppDelegate::instance().setUserInfo(member);
        window.setScreenSize(screen);
        return ScreenFixture::start();
    }
    void reply(const QString &func, const QByteArray &json)
    {
        service.enqueueReply(func, TestService::Reply::text(json, "application/json"));
    }
    void reply(const QString &func, const QJsonObject &object) { reply(func, QJsonDocument(object).toJson(QJsonDocument::Compact)); }
    QList<TestService::Request> sent(const char *func) const { return service.requestsFor(QLatin1String(func)); }
};

/// A post of member @p uid with id @p fid.
inline QJsonObject post(int fid, int uid = 7, const QString &likes = QStringLiteral("0"), const QString &photo = {})
{
    return QJsonObject{{"fid", fid}, {"uid", uid}, {"name", QStringLiteral("人%1").arg(uid)}, {"icon", "u.png"},
                       {"content", QStringLiteral("第%1条").arg(fid)}, {"time", 1797206700}, {"group_name", "一组"},
                       {"comment_count", 0}, {"praise_count", likes}, {"me", 0}, {"f_img", photo}};
}

/// A "feed_list" page of the posts @p fids with the cursor @p next.
inline QJsonObject feedPage(const QString &next, const QList<int> &fids, int uid = 7)
{
    QJsonArray list;
    for (int fid : fids)
        list.append(post(fid, uid));
    return QJsonObject{{"rule", 0}, {"info", QJsonObject{{"next", next}, {"list", list}}}};
}
