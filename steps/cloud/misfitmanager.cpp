#include "misfitmanager.h"

#include "platform/kits/misfitcloudkit.h"
#include "steps/device/utildevice.h"

MisfitManager &MisfitManager::sharedMisfitManager()
{
    static MisfitManager link;
    return link;
}

void MisfitManager::saveMisfitDeviceLogin()
{
    UtilDevice::saveCloudDeviceLogin(4, QStringLiteral("misfit"));
}

bool MisfitManager::isMisfitAppInstalled()
{
    return MisfitCloudKit::instance().isMisfitAppInstalled();
}

bool MisfitManager::isConnectedMisfit()
{
    return MisfitCloudKit::instance().isConnected();
}

void MisfitManager::getProfileUserInfo()
{
    MisfitCloudKit::instance().requestProfile([](const QVariantMap &) {});
}

void MisfitManager::handleDidBecomeActive()
{
    MisfitCloudKit::instance().handleDidBecomeActive();
}

bool MisfitManager::canHandleOpenUrl(const QUrl &url)
{
    return MisfitCloudKit::instance().canHandleOpenUrl(url);
}

bool MisfitManager::handleMisfitUrl(const QUrl &url)
{
    return MisfitCloudKit::instance().handleOpenUrl(url);
}

#include "moc_misfitmanager.cpp"
