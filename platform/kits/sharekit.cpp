#include "sharekit.h"

void ShareKit::setAppKey(const QString &appKey)
{
    record(QStringLiteral("setAppKey"), {!appKey.isEmpty()});
}

void ShareKit::setWXAppId(const QString &appId, const QString &appSecret, const QString &url)
{
    record(QStringLiteral("setWXAppId"), {appId, !appSecret.isEmpty(), url});
}
