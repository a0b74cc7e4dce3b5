#include "prizeruleviewcontroller.h"

#include "pointsui.h"
#include "platform/config.h"
#include "platform/ui/webview.h"
#include "shell/account/accountwidgets.h"

#include <QPushButton>
#include <QResizeEvent>

PrizeRuleViewController::PrizeRuleViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("PrizeRuleViewController"));
    setHidesBottomBarWhenPushed(true);
}

PrizeRuleViewController::~PrizeRuleViewController() = default;

QString PrizeRuleViewController::ruleAddress()
{
    return Config::instance().value(QStringLiteral("service/prizeRuleUrl"));
}

void PrizeRuleViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("抽奖规则"));
    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);
    m_webView = new WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    m_webView->setGeometry(0, PointsUi::kTitleBarBottom, width(), std::max(0, height() - PointsUi::kTitleBarBottom));
    PointsUi::showNewChildren(this);
    // A page that fails leaves the view empty, without a notice.
    m_webView->load(QUrl(ruleAddress(), QUrl::StrictMode));
}

void PrizeRuleViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    PointsUi::setMainTabBarHidden(true);
}

void PrizeRuleViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    PointsUi::setMainTabBarHidden(false);
}

void PrizeRuleViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(0, PointsUi::kTitleBarBottom, width(), std::max(0, height() - PointsUi::kTitleBarBottom));
}

#include "moc_prizeruleviewcontroller.cpp"
