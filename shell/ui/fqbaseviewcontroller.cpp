/*
 * Runs the shared part of a screen's life: the strip when the view loads, page-view logging
 * between appearing and disappearing, and the hand-over from loading view to web page.
 * loadPageBehindLoadingView() stores the page and address and puts the loading view up;
 * viewDidAppear() takes them and starts the load after a frame, so the call has to come before the
 * screen appears. Loading views carry this screen as owner, so the automatic removals take only
 * its own. The older progress overlay is tracked apart, in m_HUD.
 */
#include "fqbaseviewcontroller.h"

#include "loadingview.h"
#include "platform/kits/analyticskit.h"
#include "platform/ui/alertview.h"
#include "platform/ui/firstframe.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/progresshud.h"
#include "platform/ui/toast.h"
#include "platform/ui/webview.h"
#include "platform/ui/window.h"
#include "shell/client/apiclient.h"
#include "shell/util/util.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <chrono>

FQBaseViewController::FQBaseViewController(QWidget *parent)
    : ViewController(parent)
{
    setAutoFillBackground(true);
}

FQBaseViewController::~FQBaseViewController() = default;

void FQBaseViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The flag is consulted as the view loads; changing it later neither adds nor removes the
    // strip.
    if (m_statusLucency)
        return;
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("statusStrip"));
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, Util::getStatusColor());
    strip->setPalette(palette);
    const Window *key = Window::keyWindow();
    strip->setGeometry(0, 0, key ? key->width() : Window::logicalScreenSize().width(), kStatusStripHeight);
    // Puts the strip above the children that exist now; widgets a derived class creates after this
    // call stack above it.
    strip->raise();
}

void FQBaseViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    AnalyticsKit::instance().beginLogPageView(pageName());
}

void FQBaseViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (!m_pendingPage)
        return;
    // Asked after the next frame, which carries the loading view to the screen.
    afterFirstFrame(window(), [self = QPointer<FQBaseViewController>(this), page = m_pendingPage,
                               address = m_pendingAddress] {
        if (!self || !page)
            return;
        // When load() returns false the loading view is taken down here instead of waiting for
        // loadFinished.
        if (!page->load(address))
            LoadingView::hideOwnedBy(self);
    });
    // Cleared at once so that a second appearance does not load the page again; the lambda holds
    // its own copies.
    m_pendingPage = nullptr;
    // Schedules a repaint, so that a frame follows even when nothing else on the screen changes.
    update();
}

void FQBaseViewController::loadPageBehindLoadingView(WebView *page, const QUrl &address)
{
    m_pendingPage = page;
    m_pendingAddress = address;
    // The result is ignored: a failed load takes the loading view away just as a good one does.
    connect(page, &WebView::loadFinished, this, [this](bool) { LoadingView::hideOwnedBy(this); });
    showLoadingView();
}

void FQBaseViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // The loading view is an overlay of the window, not a child of this screen, so it has to be
    // removed explicitly.
    LoadingView::hideOwnedBy(this);
    AnalyticsKit::instance().endLogPageView(pageName());
}

QString FQBaseViewController::pageName() const
{
    // metaObject() is virtual, so this is the most derived class that has Q_OBJECT; a subclass
    // without the macro is logged under its base's name.
    return QString::fromLatin1(metaObject()->className());
}

void FQBaseViewController::showToast(const QString &text, float duration)
{
    // Seconds become whole milliseconds: the default 2.0 gives 2000.
    Toast::showText(text, std::chrono::milliseconds(qRound64(double(duration) * 1000)), nullptr,
                    Toast::Position::Bottom);
}

void FQBaseViewController::showNetworkNotAvailable()
{
    // A request of a member who has signed out since ends through its failure path: no notice.
    if (APIClient::isEndingForAnotherMember())
        return;
    showToast(QStringLiteral("网络连接失败，请检查网络稍后重试"), 3.0f);
}

void FQBaseViewController::showAlertWithTitle(const QString &title, const QString &message)
{
    AlertView::showMessage(title, message, QStringLiteral("确定"));
}

void FQBaseViewController::showLoadingView()
{
    showLoadingViewWithMessage({});
}

// The back buttons are collected at this moment; one created later stays covered until the view
// goes. Without a key window nothing is shown.
void FQBaseViewController::showLoadingViewWithMessage(const QString &message)
{
    Q_UNUSED(message)
    // The wait is this screen's: its way back stays in reach, and leaving takes the view along.
    if (LoadingView *view = LoadingView::showOn())
        view->belongTo(this, backButtons());
}

QList<QWidget *> FQBaseViewController::backButtons() const
{
    QList<QWidget *> buttons;
    // The search goes through all levels, so a button inside a title bar is found. Hidden ones are
    // listed too; LoadingView::updateMask() leaves them out while they are out of sight.
    const auto children = findChildren<QAbstractButton *>();
    for (QAbstractButton *button : children)
        if (button->objectName() == QLatin1String("backBtn") || button->objectName() == QLatin1String("backButton"))
            buttons.append(button);
    // The navigation bar's button is no child of this screen, so it is looked up from the
    // controller.
    if (NavigationController *nav = navigationController())
        if (auto *back = nav->findChild<QAbstractButton *>(QStringLiteral("navigationBackButton")))
            buttons.append(back);
    return buttons;
}

void FQBaseViewController::hideLoadingView()
{
    LoadingView::hideAll();
}

void FQBaseViewController::showLoadingViewOld()
{
    hideLoadingView();
    auto *hud = new ProgressHUD(this);
    hud->setDimBackground(true);
    hud->setRemoveFromSuperViewOnHide(true);
    connect(hud, &ProgressHUD::wasHidden, this, &FQBaseViewController::hudWasHidden);
    hud->showAnimated(true);
    m_HUD = hud;
}

void FQBaseViewController::hideLoadingViewOld()
{
    if (!m_HUD)
        return;
    ProgressHUD *hud = m_HUD;
    // Cleared before hiding starts, so HUD() is null from here on, whenever wasHidden arrives.
    m_HUD = nullptr;
    hud->hideAnimated(true);
}

void FQBaseViewController::hudWasHidden(ProgressHUD *hud)
{
    // An overlay that finishes hiding after a newer one was shown must not clear the newer one's
    // pointer.
    if (hud == m_HUD)
        m_HUD = nullptr;
}

void FQBaseViewController::handleTapFrom()
{
    const auto children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // QPlainTextEdit does not derive from QTextEdit, so it needs its own test.
        if (qobject_cast<QLineEdit *>(child) || qobject_cast<QTextEdit *>(child)
            || qobject_cast<QPlainTextEdit *>(child))
            child->clearFocus();
    }
}

void FQBaseViewController::backAction()
{
    // With another controller on top the call does nothing, so a late press cannot pop a screen
    // other than this one.
    if (NavigationController *nav = navigationController())
        if (nav->topViewController() == this)
            nav->popViewController(true);
}

#include "moc_fqbaseviewcontroller.cpp"
