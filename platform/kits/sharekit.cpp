/*
 * Records the sharing calls and, with the dev switch on, plays out a share that goes nowhere.
 * presentSharePanel() either queues a failure or builds a panel whose target buttons call
 * shareImageToTarget(). That one saves the picture and answers 200 half a second later, which the
 * panel's callback turns into didFinishShare(). The delegate may be gone by then, so it is tested
 * before each use.
 */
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
#include <QPushButton>
#include <QWidget>

void ShareKit::setAppKey(const QString &appKey)
{
    record(QStringLiteral("setAppKey"), {!appKey.isEmpty()});
}

void ShareKit::setWXAppId(const QString &appId, const QString &appSecret, const QString &url)
{
    // The app id and the link are kept as given, the secret only as whether one came.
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

namespace {

using Delegate = WeakDelegate<ShareKitDelegate>;

QString targetTitle(ShareKit::Target target)
{
    // Any value but WeChatSession gets the timeline's title, so a new target needs its own branch
    // here and in targetName().
    return target == ShareKit::Target::WeChatSession ? QStringLiteral("微信好友") : QStringLiteral("微信朋友圈");
}

QString targetName(ShareKit::Target target)
{
    return target == ShareKit::Target::WeChatSession ? QStringLiteral("shareToSession") : QStringLiteral("shareToTimeline");
}

QPushButton *panelButton(QWidget *parent, const QString &name, const QString &title)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setStyleSheet(QStringLiteral("QPushButton { font-size: 16px; color: #333333; background: white;"
                                         " border: none; border-top: 1px solid #eeeeee; }"));
    return button;
}

} // namespace

void ShareKit::presentSharePanel(QWidget *host, const QString &appKey, const QString &text, const QImage &image,
                                 const QList<Target> &targets, ShareKitDelegate *delegate)
{
    record(QStringLiteral("presentSharePanel"), {!appKey.isEmpty(), text, image.size(), int(targets.size())});
    // Without a host there is nothing to cover and nothing to tie the queued answer to, so the
    // delegate hears nothing.
    if (!host)
        return;
    if (!m_devSharing || targets.isEmpty()) {
        // No messaging app on this machine takes a share: it fails, and the screen says so.
        QMetaObject::invokeMethod(
            host,
            [weak = Delegate(delegate)] {
                // Being queued, this runs after presentSharePanel() has returned, and not at all
                // if the host is destroyed first.
                if (weak)
                    weak->didFinishShare(QStringLiteral("no sharing target on this machine"));
            },
            Qt::QueuedConnection);
        return;
    }
    // The panel: a dimmed cover over the screen with a sheet of the targets and a cancel row.
    constexpr int kRowHeight = 50;
    // The host owns the panel, and the panel owns the sheet with its buttons, so deleting the
    // panel removes them all.
    auto *panel = new QWidget(host);
    panel->setObjectName(QStringLiteral("sharePanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // The selector limits the dimming to the cover; a rule without one would also reach the child
    // widgets.
    panel->setStyleSheet(QStringLiteral("#sharePanel { background: rgba(0, 0, 0, 100); }"));
    panel->setGeometry(host->rect());
    // One row per target, one for cancel and a gap of 8 between them: two targets give 50 * 3 + 8
    // = 158, with targets at 0 and 50 and cancel at 158 - 50 = 108.
    const int sheetHeight = kRowHeight * int(targets.size() + 1) + 8;
    auto *sheet = new QWidget(panel);
    sheet->setAttribute(Qt::WA_StyledBackground);
    sheet->setStyleSheet(QStringLiteral("background: #f2f2f2;"));
    sheet->setGeometry(0, panel->height() - sheetHeight, panel->width(), sheetHeight);
    const Delegate weak(delegate);
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const Target target = targets.at(i);
        QPushButton *button = panelButton(sheet, targetName(target), targetTitle(target));
        button->setGeometry(0, int(i) * kRowHeight, sheet->width(), kRowHeight);
        QObject::connect(button, &QPushButton::clicked, panel, [panel, host, target, image, weak] {
            // Deferred, since the clicked button is a child of the panel and is still emitting its
            // signal.
            panel->deleteLater();
            // The host is passed as the screen, not the panel: the answer comes after the panel is
            // gone and would be dropped with it.
            ShareKit::instance().shareImageToTarget(target, image, host, [weak](int code) {
                if (weak)
                    weak->didFinishShare(code == 200 ? QString() : QStringLiteral("the share did not go through"));
            });
        });
    }
    QPushButton *cancel = panelButton(sheet, QStringLiteral("shareCancel"), QStringLiteral("取消"));
    cancel->setGeometry(0, sheetHeight - kRowHeight, sheet->width(), kRowHeight);
    QObject::connect(cancel, &QPushButton::clicked, panel, [panel, weak] {
        panel->deleteLater();
        if (weak)
            weak->didCloseSharePanel();
    });
    // Puts the cover above the host's other children; a child added to a host already on screen
    // also stays hidden until show().
    panel->raise();
    panel->show();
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
        // The PNG is encoded in memory first, since writeFileAtomic() is given the finished bytes.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The name depends on the target alone, so later shares to it use the same file:
        // share-0.png for WeChatSession, share-1.png for WeChatTimeline.
        Documents::writeFileAtomic(dir + QStringLiteral("/share-%1.png").arg(int(target)), png);
    }
    Timer::singleShot(std::chrono::milliseconds(500), from, [completion = std::move(completion)] {
        if (completion)
            completion(200);
    });
}
