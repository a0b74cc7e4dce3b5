#pragma once

#include "kitrecorder.h"
#include "platform/replaceableinstance.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

/// The push service client: started at launch, registered for notifications, and
/// told the device token the system delivers. The default only records (no push
/// service is reached from here, so no token ever arrives on Linux).
class PushKit : public KitRecorder, public ReplaceableInstance<PushKit>
{
public:
    virtual ~PushKit() = default;
    virtual void start(const QString &appKey, const QVariantMap &launchOptions);
    /// Registers the notification types (with the action categories when @p withCategories).
    virtual void registerForRemoteNotification(bool withCategories);
    virtual void registerDeviceToken(const QByteArray &token);
    /// The kit's own log lines on or off.
    virtual void setLogEnabled(bool enabled);
    /// Whether the kit shows its own alert for a push that arrives while the app is active.
    virtual void setAutoAlert(bool enabled);
    /// The click report: the member opened the alert of @p payload.
    virtual void handleRemoteNotification(const QVariantMap &payload);
};
