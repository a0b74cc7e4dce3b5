#pragma once

#include <QObject>
#include <QUrl>

/// The Misfit account link: binds the member's Misfit account as the bound device and
/// passes activation and return URLs to the Misfit cloud kit.
class MisfitManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MisfitManager)
public:
    static MisfitManager &sharedMisfitManager();

    /// Asks the kit to connect the member's account; its token is then granted. A kit
    /// error, or a result without a token, ends it silently.
    void connectToMisfitWithAPPID(const QString &key, const QString &secret);
    /// Grants the last token the kit returned.
    void getAccessToken();
    /// Sends "grant" with @p token (member's step source 10 on success).
    void grantMisfitAPP(const QString &token);
    /// Sends "unbind_device" with "code" "misfit".
    void deleteGrantMisfitAPP();
    /// Writes the bound-device record for the signed-in member's account (product type 4)
    /// and posts "pedometerDeviceBandingSuccess".
    void saveMisfitDeviceLogin();
    QString accessToken() const { return m_accessToken; }

    bool isMisfitAppInstalled();
    bool isConnectedMisfit();
    /// Asks the kit for the member's profile; the answer is not used.
    void getProfileUserInfo();
    void handleDidBecomeActive();
    bool canHandleOpenUrl(const QUrl &url);
    bool handleMisfitUrl(const QUrl &url);

private:
    MisfitManager() = default;
    ~MisfitManager() override = default;

    QString m_accessToken;
};
