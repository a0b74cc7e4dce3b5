#include "sharekit.h"

#include "platform/datapaths.h"
#include "platform/documents.h"
#include "platform/timer.h"
#include "platform/ui/weakdelegate.h"

#include <QBuffer>
#include <QDir>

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

bool ShareKit::isWXAppInstalled()
{
    record(QStringLiteral("isWXAppInstalled"));
    return m_devSharing;
}

void ShareKit::shareImageToTarget(Target target, const QImage &image, QWidget *from, Completion completion)
{
    record(QStringLiteral("shareImageToTarget"), {int(target), image.size()});
    if (!m_devSharing || !from)
        return;
    const QString dir = DataPaths::root() + QStringLiteral("/shared");
    if (DataPaths::ensurePrivateDir(dir)) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        Documents::writeFileAtomic(dir + QStringLiteral("/share-%1.png").arg(int(target)), png);
    }
    Timer::singleShot(std::chrono::milliseconds(500), from, [completion = std::move(completion)] {
        if (completion)
            completion(200);
    });
}
