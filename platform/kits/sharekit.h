#pragma once

#include "kitrecorder.h"
#include "platform/replaceableinstance.h"

#include <QString>
#include <QUrl>

/// The social sharing kit, which also carries the messaging app's (WeChat) share.
/// The default only records; keys and secrets are never recorded.
class ShareKit : public KitRecorder, public ReplaceableInstance<ShareKit>
{
public:
    virtual ~ShareKit() = default;
    virtual void setAppKey(const QString &appKey);
    /// The messaging app's handler: its app id, app secret and the share link.
    virtual void setWXAppId(const QString &appId, const QString &appSecret, const QString &url);
    /// Offers an opened URL to the kit (the return from a share); true when it was the kit's.
    /// The default takes none.
    virtual bool handleOpenURL(const QUrl &url);
};
