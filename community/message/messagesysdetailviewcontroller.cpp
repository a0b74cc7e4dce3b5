/*
 * Shows one web address under a titled header with a back button. The address has to be set before
 * the view loads, since viewDidLoad() reads it once when it starts the page load. Each appearance
 * hides the main tab bar, and each resize places the web view again so that it fills what the
 * header leaves.
 */
#include "messagesysdetailviewcontroller.h"

#include "platform/ui/webview.h"
#include "shell/account/accountwidgets.h"
#include "shell/tabbar/gwtabbarcontroller.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QUrl>

MessageSysDetailViewController::MessageSysDetailViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("MessageSysDetailViewController"));
    setHidesBottomBarWhenPushed(true);
}

MessageSysDetailViewController::~MessageSysDetailViewController() = default;

void MessageSysDetailViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("MessageSysDetailViewController { background: white; }"));
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("消息详情"));
    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);
    m_webView = new WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    placeWebView();
    // Only an http or https address is loaded; any other leaves the page empty, without a notice.
    loadPageBehindLoadingView(m_webView, QUrl(m_linkUrl, QUrl::StrictMode));
}

void MessageSysDetailViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    if (GWTabBarController *tabs = GWTabBarController::mainTabBarController())
        tabs->setTabBarHidden(true);
}

void MessageSysDetailViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    placeWebView();
}

void MessageSysDetailViewController::placeWebView()
{
    // A resize can arrive before viewDidLoad() has made the web view. The height stops at 0 when
    // the window is shorter than the header.
    if (m_webView)
        m_webView->setGeometry(0, kTitleBarBottom, width(), std::max(0, height() - kTitleBarBottom));
}

#include "moc_messagesysdetailviewcontroller.cpp"
