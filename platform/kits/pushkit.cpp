/*
 * Turns each push call into an entry of the recorder's list and does nothing more: no setting is
 * stored and nothing is answered.
 */
#include "pushkit.h"

void PushKit::start(const QString &appKey, const QVariantMap &launchOptions)
{
    // Of the key only its presence is kept; the launch options are kept whole.
    record(QStringLiteral("start"), {!appKey.isEmpty(), launchOptions});
}

void PushKit::registerForRemoteNotification(bool withCategories)
{
    record(QStringLiteral("registerForRemoteNotification"), {withCategories});
}

void PushKit::registerDeviceToken(const QByteArray &token)
{
    // A token identifies the device to the push service: only its presence is kept.
    record(QStringLiteral("registerDeviceToken"), {!token.isEmpty()});
}

void PushKit::setLogEnabled(bool enabled)
{
    record(QStringLiteral("setLogEnabled"), {enabled});
}

void PushKit::setAutoAlert(bool enabled)
{
    record(QStringLiteral("setAutoAlert"), {enabled});
}

void PushKit::handleRemoteNotification(const QVariantMap &payload)
{
    record(QStringLiteral("handleRemoteNotification"), {payload});
}
