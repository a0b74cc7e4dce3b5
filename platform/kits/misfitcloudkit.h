#pragma once

#include "kitrecorder.h"
#include "platform/replaceableinstance.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

/// The Misfit cloud kit: whether its app is installed, the cloud connection, the
/// member's profile, activation and return URLs. The default records the calls,
/// reports no app and no connection; tests set its answers.
///
/// A connect is answered through the kit's return URL, which comes back into the app
/// through its URL entry: "korvanecloud://misfit/authorize?state=<n>&access_token=<t>"
/// (or "&error=<e>"). Only the return of the connect under way is taken. With the dev
/// switch on (setAnswersByItself, set from "kits/cloudKitsAnswer" by the app) the default
/// answers a connect by itself after a short delay with a made-up token.
class MisfitCloudKit : public KitRecorder, public ReplaceableInstance<MisfitCloudKit>
{
public:
    /// The result holds "access_token" when @p error is empty.
    using Completion = std::function<void(const QVariantMap &result, const QString &error)>;

    virtual ~MisfitCloudKit() = default;

    virtual bool isMisfitAppInstalled();
    virtual bool isConnected();
    /// Asks for the member's profile; @p completion gets it (empty on failure).
    virtual void requestProfile(std::function<void(const QVariantMap &)> completion);
    virtual void handleDidBecomeActive();
    /// Starts the authorisation with the application's @p key and @p secret; @p completion
    /// runs once, on the main thread, when the return URL (or the dev answer) arrives. A
    /// new connect replaces one still waiting, which then never completes.
    virtual void connect(const QString &key, const QString &secret, const QString &responseType, Completion completion);
    /// True for the return URL of the connect under way.
    virtual bool canHandleOpenUrl(const QUrl &url);
    /// Completes the connect under way from its return URL; false for any other URL.
    virtual bool handleOpenUrl(const QUrl &url);

    /// The return URL that answers the connect under way with @p token, or with @p error
    /// when it is not empty (what the cloud's page opens).
    QUrl returnUrl(const QString &token, const QString &error = {}) const;
    static QString returnScheme() { return QStringLiteral("korvanecloud"); }

    void setAppInstalled(bool installed) { m_installed = installed; }
    void setConnected(bool connected) { m_connected = connected; }
    void setAnswersByItself(bool on) { m_answersByItself = on; }

private:
    bool m_installed = false;
    bool m_connected = false;
    bool m_answersByItself = false;
    Completion m_pending;
    quint32 m_state = 0; // tells the connect under way from an older one
};
