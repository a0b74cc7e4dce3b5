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
};
