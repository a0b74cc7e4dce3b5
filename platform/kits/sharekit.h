#pragma once

#include "kitrecorder.h"
#include "platform/replaceableinstance.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QImage;
class QWidget;

/// Told how a share presented with ShareKit::presentSharePanel() ended.
class ShareKitDelegate
{
public:
    virtual ~ShareKitDelegate() = default;
    /// The share went through (@p error empty) or failed.
    virtual void didFinishShare(const QString &error) { Q_UNUSED(error) }
    /// The member closed the panel without sharing.
    virtual void didCloseSharePanel() {}
};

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

    enum class Target { WeChatSession, WeChatTimeline };
    /// Messages to the messaging app carry a picture.
    virtual void setWXMessageTypeImage();
    /// Presents the share panel over @p host with the kit's @p appKey, @p text, one @p image
    /// and the @p targets; @p delegate (held weakly when it is a QObject) hears how it ended.
    /// The default records the call (never the picture). With no sharing target here (the
    /// dev switch off) the share fails at once, told later on the main thread; with the dev
    /// switch on a panel of the targets covers @p host: a target shares the picture as
    /// shareImageToTarget() does, "取消" closes the panel.
    virtual void presentSharePanel(QWidget *host, const QString &appKey, const QString &text, const QImage &image,
                                   const QList<Target> &targets, ShareKitDelegate *delegate);

    /// Whether the messaging app is there to share to. The default says no, unless the dev
    /// switch is on.
    virtual bool isWXAppInstalled();
    /// The share's outcome: 200 when it went through.
    using Completion = std::function<void(int responseCode)>;
    /// Shares @p image to @p target from the screen @p from; @p completion runs later on the
    /// main thread, and never once @p from is gone. The default records the call (never the
    /// picture) and does not answer; with the dev switch on it saves the picture in the data
    /// folder and answers 200.
    virtual void shareImageToTarget(Target target, const QImage &image, QWidget *from, Completion completion);

    /// The dev switch: a share that goes nowhere but looks done (set by the dev configuration).
    bool devSharing() const { return m_devSharing; }
    void setDevSharing(bool on) { m_devSharing = on; }

private:
    bool m_devSharing = false;
};
