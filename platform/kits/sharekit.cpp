#include "sharekit.h"

void ShareKit::setAppKey(const QString &appKey)
{
    record(QStringLiteral("setAppKey"), {!appKey.isEmpty()});
}

void ShareKit::setWXAppId(const QString &appId, const QString &appSecret, const QString &url)
{
    record(QStringLiteral("setWXAppId"), {appId, !appSecret.isEmpty(), url});
}

bool ShareKit::handleOpenURL(const QUrl &url)
{
    Q_UNUSED(url) // an opened URL may carry a member's data: only the call is kept
    record(QStringLiteral("handleOpenURL"));
    return false;
}
