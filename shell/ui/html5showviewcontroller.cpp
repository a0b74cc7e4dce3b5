/*
 * Shows one web page under a title bar built by hand, and hides the main tab bar while it is on
 * screen. Title and address are read in viewDidLoad(), so both must be set before the view loads;
 * later setter calls change only the stored strings. The address then waits in m_pendingUrl behind
 * a loading view until viewDidAppear() hands it to the web view after a frame.
 */
#include "html5showviewcontroller.h"

#include "fqbaseviewcontroller.h"
#include "loadingview.h"
#include "platform/ui/firstframe.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/webview.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "platform/ui/shownlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kTitleBarHeight = 44;
} // namespace

Html5ShowViewController::Html5ShowViewController(QWidget *parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("Html5ShowViewController"));
}

Html5ShowViewController::~Html5ShowViewController() = default;

void Html5ShowViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    // The bar reaches up behind the status strip: 20 + 44 = 64 high, with the upper 20 kept free
    // by the layout's top margin.
    bar->setFixedHeight(FQBaseViewController::kStatusStripHeight + kTitleBarHeight);
    bar->setStyleSheet(QStringLiteral("QWidget#titleBar { background: #20c1d7; }"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, FQBaseViewController::kStatusStripHeight, 8, 0);
    auto *back = new QPushButton(QStringLiteral("返回"), bar);
    back->setObjectName(QStringLiteral("backBtn"));
    back->setFlat(true);
    back->setStyleSheet(QStringLiteral("color: white; border: none;"));
    m_navTitle = new ShownLabel(bar);
    m_navTitle->setObjectName(QStringLiteral("navTitle"));
    // Markup in a title is shown as typed, not interpreted.
    m_navTitle->setTextFormat(Qt::PlainText);
    m_navTitle->setAlignment(Qt::AlignCenter);
    m_navTitle->setStyleSheet(QStringLiteral("color: white; font-size: 18px;"));
    barLayout->addWidget(back);
    barLayout->addWidget(m_navTitle, 1);
    // A blank as wide as the back button balances it, so the title is centred in the bar and not
    // in the room beside the button.
    barLayout->addSpacing(back->sizeHint().width());
    layout->addWidget(bar);

    m_webView = new WebView(this);
    layout->addWidget(m_webView, 1);
    connect(back, &QPushButton::clicked, this, &Html5ShowViewController::backBtnClicked);

    // The engine's first page takes seconds: the page is asked for once the loading view is
    // on the screen, and the way back stays in reach meanwhile.
    if (!m_htmlUrl.isEmpty()) {
        m_pendingUrl = QUrl(m_htmlUrl, QUrl::StrictMode);
        connect(m_webView, &WebView::loadFinished, this, [this](bool) { LoadingView::hideOwnedBy(this); });
        if (LoadingView *view = LoadingView::showOn())
            view->belongTo(this, {back});
    }
    if (!m_htmlTitle.isEmpty())
        m_navTitle->setText(m_htmlTitle);
}

void Html5ShowViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Done at each appearance, because viewWillDisappear() brings the tab bar back, also when
    // another screen merely covers this one.
    setMainTabBarHidden(true);
}

void Html5ShowViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (m_pendingUrl.isEmpty())
        return;
    // The screen may be gone before the frame comes, hence the guarded pointer; the web view is
    // its child and lives as long as it does.
    afterFirstFrame(window(), [self = QPointer<Html5ShowViewController>(this), url = m_pendingUrl] {
        if (self && !self->m_webView->load(url))
            LoadingView::hideOwnedBy(self);
    });
    // Returning to this screen then leaves the page as it was instead of loading it again.
    m_pendingUrl.clear();
}

void Html5ShowViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    LoadingView::hideOwnedBy(this);
    setMainTabBarHidden(false);
}

void Html5ShowViewController::setMainTabBarHidden(bool hidden)
{
    if (GWTabBarController *tabs = GWTabBarController::mainTabBarController())
        tabs->setTabBarHidden(hidden);
}

void Html5ShowViewController::backBtnClicked()
{
    // The root of a stack has nothing beneath it to go back to, so a stack of one falls through to
    // the dismissal below. The early return keeps one press from doing both.
    if (NavigationController *nav = navigationController())
        if (nav->topViewController() == this && nav->viewControllers().size() > 1) {
            nav->popViewController(true);
            return;
        }
    // A screen that was neither popped nor presented ignores the press.
    if (presentingViewController())
        dismissViewController(true);
}

#include "moc_html5showviewcontroller.cpp"
