/*
 * Connects the account through the cloud kit and hands the token it returns to the shared grant.
 * The token is kept in the object, so the grant can be repeated without connecting again.
 * Unbinding and restoring go to the shared link functions, while URL and activation calls pass
 * straight to the kit.
 */
#include "misfitmanager.h"

#include "cloudlink.h"

#include "platform/kits/misfitcloudkit.h"

namespace {
const CloudLink::Kind &misfitKind()
{
    static const CloudLink::Kind misfit{4, 10, QStringLiteral("misfit"), QStringLiteral("authorization_token")};
    return misfit;
}
} // namespace

MisfitManager &MisfitManager::sharedMisfitManager()
{
    static MisfitManager link;
    return link;
}

void MisfitManager::connectToMisfitWithAPPID(const QString &key, const QString &secret)
{
    // Capturing this is sound because the only instance is a function-local static, which lives
    // until the program ends.
    MisfitCloudKit::instance().connect(key, secret, QString(), [this](const QVariantMap &result, const QString &error) {
        if (!error.isEmpty())
            return;
        const QVariant token = result.value(QStringLiteral("access_token"));
        // Without a token there is nothing the service could fetch with.
        if (token.typeId() != QMetaType::QString || token.toString().isEmpty())
            return;
        // Stored before the grant, because getAccessToken() reads the member and takes no
        // argument.
        m_accessToken = token.toString();
        getAccessToken();
    });
}

void MisfitManager::getAccessToken()
{
    grantMisfitAPP(m_accessToken);
}

void MisfitManager::grantMisfitAPP(const QString &token)
{
    // The token serves twice: as the credential sent to the service and as the id kept in the
    // device record.
    CloudLink::grant(misfitKind(), token, token);
}

void MisfitManager::deleteGrantMisfitAPP()
{
    CloudLink::unbind(misfitKind());
}

void MisfitManager::saveMisfitDeviceLogin()
{
    CloudLink::restore(misfitKind());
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
