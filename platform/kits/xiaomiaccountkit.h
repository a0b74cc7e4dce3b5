#pragma once

#include "kitrecorder.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

/// Told how the Xiaomi account kit's operations ended; every callback comes on the main thread.
class XiaomiAccountKitDelegate
{
public:
    virtual ~XiaomiAccountKitDelegate() = default;
    virtual void xiaomiLoginFinished() {}
    virtual void xiaomiLoginFailed(const QString &error) { Q_UNUSED(error) }
    virtual void xiaomiLoginCancelled() {}
    /// The authorization code asked for with applyPassCode().
    virtual void xiaomiDidReceiveCode(const QString &code) { Q_UNUSED(code) }
    virtual void xiaomiLoggedOut() {}
    virtual void xiaomiAccessTokenInvalid() {}
};

/// The Xiaomi account kit's client, created with the application id, the redirect address
/// and its delegate. The default records the calls (never the id) and answers a logout
/// at once, as there is no session to end here; a login and a code request stay
/// unanswered unless the dev switch is on (setAnswersByItself), which answers them after
/// a short delay with a made-up code. Tests drive the delegate themselves.
class XiaomiAccountKit : public KitRecorder
{
public:
    using Factory = std::function<std::unique_ptr<XiaomiAccountKit>(const QString &appId, const QUrl &redirect,
                                                                    XiaomiAccountKitDelegate *delegate)>;

    XiaomiAccountKit(const QString &appId, const QUrl &redirect, XiaomiAccountKitDelegate *delegate);
    virtual ~XiaomiAccountKit();

    /// A client from the installed factory, else the default.
    static std::unique_ptr<XiaomiAccountKit> create(const QString &appId, const QUrl &redirect,
                                                    XiaomiAccountKitDelegate *delegate);
    static void setFactory(Factory factory);
    /// Whether the default clients created from now on answer by themselves.
    static void setAnswersByItself(bool on);

    virtual void login(const QStringList &permissions);
    virtual void applyPassCode(const QStringList &permissions);
    virtual void logout();

    bool hasAppId() const { return !m_appId.isEmpty(); }
    QUrl redirect() const { return m_redirect; }
    XiaomiAccountKitDelegate *delegate() const { return m_delegate; }

private:
    void answerLater(std::function<void(XiaomiAccountKitDelegate *)> answer, bool always);

    QString m_appId;
    QUrl m_redirect;
    XiaomiAccountKitDelegate *m_delegate;
    bool m_answersByItself;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_codes = 0;
};
