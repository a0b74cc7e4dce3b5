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

    /// Writes the bound-device record for the signed-in member's account (product type 4)
    /// and posts "pedometerDeviceBandingSuccess".
    void saveMisfitDeviceLogin();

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
};
