#include "sharekit.h"

#include "platform/ui/weakdelegate.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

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

void ShareKit::setWXMessageTypeImage()
{
    record(QStringLiteral("setWXMessageTypeImage"));
}

void ShareKit::presentSharePanel(QWidget *host, const QString &appKey, const QString &text, const QImage &image,
                                 const QList<Target> &targets, ShareKitDelegate *delegate)
{
    record(QStringLiteral("presentSharePanel"), {!appKey.isEmpty(), text, image.size(), int(targets.size())});
    if (!host)
        return;
    QMetaObject::invokeMethod(
        host,
        [weak = WeakDelegate<ShareKitDelegate>(delegate)] {
            if (weak)
                weak->didCloseSharePanel();
        },
        Qt::QueuedConnection);
}
