#pragma once

#include "kitrecorder.h"
#include "platform/replaceableinstance.h"

#include <QUrl>
#include <QVariantMap>

#include <functional>

/// The Misfit cloud kit: whether its app is installed, the cloud connection, the
/// member's profile, activation and return URLs. The default records the calls,
/// reports no app and no connection, and accepts no URL; tests set its answers.
class MisfitCloudKit : public KitRecorder, public ReplaceableInstance<MisfitCloudKit>
{
public:
    virtual ~MisfitCloudKit() = default;

    virtual bool isMisfitAppInstalled();
    virtual bool isConnected();
    /// Asks for the member's profile; @p completion gets it (empty on failure).
    virtual void requestProfile(std::function<void(const QVariantMap &)> completion);
    virtual void handleDidBecomeActive();
    virtual bool canHandleOpenUrl(const QUrl &url);
    virtual bool handleOpenUrl(const QUrl &url);

    void setAppInstalled(bool installed) { m_installed = installed; }
    void setConnected(bool connected) { m_connected = connected; }

private:
    bool m_installed = false;
    bool m_connected = false;
};
