/*
 * Shows the newly bound number masked, records it and leads back to the account and security
 * screen. The caller passes the number to the constructor, and viewDidLoad() writes it into the
 * member record as soon as the page loads, without waiting for the button. The back button is
 * hidden, so the main button is the page's own way out.
 */
#include "bundlingsunccessviewcontroller.h"

#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/accountwidgets.h"
#include "shell/app/appdelegate.h"
#include "shell/kit/accountpatterns.h"
#include "shell/models/userinfo.h"

#include <QLabel>
#include <QPushButton>

BundlingSunccessViewController::BundlingSunccessViewController(const QString &phone, QWidget *parent)
    : FQBaseViewController(parent)
    , m_phone(phone)
    , m_phoneLabel(AccountWidgets::label(this, QStringLiteral("phoneLabel"), QString(), QRect(20, 140, 335, 44), Autoresizing::FlexibleWidth))
{
    setObjectName(QStringLiteral("BundlingSunccessViewController"));
    setHidesBottomBarWhenPushed(true);
    AccountWidgets::header(this, QStringLiteral("绑定成功"))->hide();
    m_phoneLabel->setAlignment(Qt::AlignCenter);
    QPushButton *ok = AccountWidgets::mainButton(this, QStringLiteral("makeSureBtn"), QStringLiteral("确定"), 230);
    AccountWidgets::setSelected(ok, true);
    connect(ok, &QPushButton::clicked, this, &BundlingSunccessViewController::makeSureBtnClicked);
}

BundlingSunccessViewController::~BundlingSunccessViewController() = default;

void BundlingSunccessViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    m_phoneLabel->setText(QStringLiteral("当前绑定的号码为%1").arg(AccountPatterns::maskedPhone(m_phone)));
    AppDelegate &app = AppDelegate::instance();
    // Without a member there is no record to change, and the page only shows the number.
    if (auto member = app.userInfo()) {
        member->setTelePhone(m_phone);
        app.setUserInfo(member);
    }
}

void BundlingSunccessViewController::makeSureBtnClicked()
{
    NavigationController *nav = navigationController();
    if (!nav)
        return;
    // The walk stops at the first match, so it does not go on over a stack the pop has changed;
    // with no such screen there, the page stays.
    for (ViewController *vc : nav->viewControllers()) {
        if (qobject_cast<AccountAndSecurityViewController *>(vc)) {
            nav->popToViewController(vc, true);
            return;
        }
    }
}
