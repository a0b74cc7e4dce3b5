#pragma once

#include "platform/kits/xiaomiaccountkit.h"

#include <QObject>

#include <memory>

/// The Xiaomi account link: binds the member's Xiaomi account as the bound device. It is
/// the delegate of its account kit client, created with the link.
class XiaomiManager final : public QObject, public XiaomiAccountKitDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(XiaomiManager)
public:
    static XiaomiManager &sharedXiaomiManager();

    /// Creates the kit's client with the application id and the redirect address ("mi.php"
    /// on the second host) of the build's settings; replaces an earlier one.
    void initXiaomiSDK();
    XiaomiAccountKit *xiaomiInstance() const { return m_xiaomiInstance.get(); }

    /// Starts the kit's login; a finished login asks for an authorization code, which is granted.
    void loginXiaomiSDK();
    void applyPassCodeWithPermissions();
    /// Logs out of the kit; its logged-out callback unbinds on the service.
    void logOutXiaomiSDK();
    /// Sends "grant" with @p code (member's step source 7 on success).
    void grantXiaomiAPP(const QString &code);
    /// Sends "unbind_device" with "code" "xiaomi".
    void deleteGrantXiaomiAPP();
    /// Writes the bound-device record for the signed-in member's account (product type 3)
    /// and posts "pedometerDeviceBandingSuccess".
    void saveXiaomiDeviceLogin();

    void xiaomiLoginFinished() override;
    void xiaomiDidReceiveCode(const QString &code) override;
    void xiaomiLoggedOut() override;

private:
    XiaomiManager();
    ~XiaomiManager() override;

    std::unique_ptr<XiaomiAccountKit> m_xiaomiInstance;
};
