/*
 * Runs the account link as a chain of kit callbacks. A finished login asks for a code, and a code
 * that arrives is granted on the service; logging out of the kit leads to the unbinding in the
 * same way. The kit client is created with the singleton.
 */
#include "xiaomimanager.h"

#include "cloudlink.h"

#include "platform/config.h"

namespace {
const CloudLink::Kind &kind()
{
    static const CloudLink::Kind xiaomi{3, 7, QStringLiteral("xiaomi"), QStringLiteral("authorization")};
    return xiaomi;
}
} // namespace

XiaomiManager &XiaomiManager::sharedXiaomiManager()
{
    static XiaomiManager link;
    return link;
}

XiaomiManager::XiaomiManager()
{
    // This runs inside the first sharedXiaomiManager() call, while its static is still being
    // built, so nothing reached from here may call that function.
    initXiaomiSDK();
}

XiaomiManager::~XiaomiManager() = default;

void XiaomiManager::initXiaomiSDK()
{
    const Config &config = Config::instance();
    m_xiaomiInstance = XiaomiAccountKit::create(config.value(QStringLiteral("kits/xiaomiAppId")),
                                                QUrl(config.secondHost() + QStringLiteral("/mi.php")), this);
}

void XiaomiManager::loginXiaomiSDK()
{
    // The client pointer may be null, in which case the kit calls do nothing.
    if (m_xiaomiInstance)
        m_xiaomiInstance->login({});
}

void XiaomiManager::applyPassCodeWithPermissions()
{
    if (m_xiaomiInstance)
        m_xiaomiInstance->applyPassCode({});
}

void XiaomiManager::logOutXiaomiSDK()
{
    if (m_xiaomiInstance)
        m_xiaomiInstance->logout();
}

void XiaomiManager::grantXiaomiAPP(const QString &code)
{
    CloudLink::grant(kind(), code, code);
}

void XiaomiManager::deleteGrantXiaomiAPP()
{
    CloudLink::unbind(kind());
}

void XiaomiManager::saveXiaomiDeviceLogin()
{
    CloudLink::restore(kind());
}

void XiaomiManager::xiaomiLoginFinished()
{
    applyPassCodeWithPermissions();
}

void XiaomiManager::xiaomiDidReceiveCode(const QString &code)
{
    // Without a code the grant could not be sent.
    if (!code.isEmpty())
        grantXiaomiAPP(code);
}

void XiaomiManager::xiaomiLoggedOut()
{
    // The service is told only after the kit reports the logout, not when it is requested.
    deleteGrantXiaomiAPP();
}

#include "moc_xiaomimanager.cpp"
