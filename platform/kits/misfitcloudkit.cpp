#include "misfitcloudkit.h"

bool MisfitCloudKit::isMisfitAppInstalled()
{
    record(QStringLiteral("isMisfitAppInstalled"));
    return m_installed;
}

bool MisfitCloudKit::isConnected()
{
    record(QStringLiteral("isConnected"));
    return m_connected;
}

void MisfitCloudKit::requestProfile(std::function<void(const QVariantMap &)> completion)
{
    record(QStringLiteral("requestProfile"));
    if (completion)
        completion({});
}

void MisfitCloudKit::handleDidBecomeActive()
{
    record(QStringLiteral("handleDidBecomeActive"));
}

bool MisfitCloudKit::canHandleOpenUrl(const QUrl &url)
{
    record(QStringLiteral("canHandleOpenUrl"), {url});
    return false;
}

bool MisfitCloudKit::handleOpenUrl(const QUrl &url)
{
    record(QStringLiteral("handleOpenUrl"), {url});
    return false;
}
