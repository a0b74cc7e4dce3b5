/*
 * Shows one web article under a title bar, with the subclass supplying the address. The page is
 * loaded once, in viewDidLoad(); later resizes only fit the web view, and each appearance and
 * disappearance hides and restores the main tab bar as a pair.
 */
#include "articleviewcontroller.h"

#include "me/points/pointsui.h"
#include "platform/ui/webview.h"
#include "shell/account/accountwidgets.h"

#include <QPushButton>
#include <QResizeEvent>

ArticleViewController::ArticleViewController(const QString &title, QWidget *parent)
    : FQBaseViewController(parent)
    , m_title(title)
{
    setHidesBottomBarWhenPushed(true);
}

ArticleViewController::~ArticleViewController() = default;

// The address is asked for here and not in the constructor, where a call to the pure virtual
// articleAddress() could not reach the subclass.
void ArticleViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    QPushButton *back = AccountWidgets::header(this, m_title);
    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);
    m_webView = new WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    m_webView->setGeometry(0, kTitleBarBottom, width(), std::max(0, height() - kTitleBarBottom));
    // A page that fails leaves the view empty, without a notice.
    loadPageBehindLoadingView(m_webView, QUrl(articleAddress(), QUrl::StrictMode));
}

void ArticleViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    PointsUi::setMainTabBarHidden(true);
}

void ArticleViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    PointsUi::setMainTabBarHidden(false);
}

void ArticleViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    // There is no web view until viewDidLoad() has run, and a resize can come earlier.
    if (m_webView)
        m_webView->setGeometry(0, kTitleBarBottom, width(), std::max(0, height() - kTitleBarBottom));
}

#include "moc_articleviewcontroller.cpp"
