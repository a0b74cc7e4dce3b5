/*
 * Shows the member's bound number and lets them go on to the phone check once they type the
 * account password. Each time the page appears it reads the member record again and shows or hides
 * the number block. The button stays disabled while the password field is empty; a tap compares
 * the text with the remembered password, without a request, and a match pushes
 * CheckPhoneViewController.
 */
#include "bundlingphoneviewcontroller.h"

#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountforms.h"
#include "shell/account/accountwidgets.h"
#include "shell/account/checkphoneviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/kit/accountpatterns.h"
#include "shell/models/userinfo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

BundlingPhoneViewController::BundlingPhoneViewController(QWidget *parent)
    : FQBaseViewController(parent)
    , m_passwordTextField(
          AccountWidgets::field(this, QStringLiteral("passwordTextField"), QStringLiteral("请输入登录密码"), 170, true))
    , m_nextStepBtn(AccountWidgets::mainButton(this, QStringLiteral("nextStepBtn"), QStringLiteral("下一步"), 250))
    , m_bundlingLabel(nullptr)
    , m_changePhoneContentView(new QWidget(this))
{
    setObjectName(QStringLiteral("BundlingPhoneViewController"));
    setHidesBottomBarWhenPushed(true);
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("绑定手机"));
    m_changePhoneContentView->setObjectName(QStringLiteral("changePhoneContentView"));
    m_changePhoneContentView->setGeometry(0, 70, Autoresizing::kDesignSize.width(), 90);
    Autoresizing::stretch(m_changePhoneContentView);
    // The label is made here and not in the initialiser list because its parent, the content view,
    // is declared after it and so initialised later. Its frame is relative to that view: y 0 is 70
    // on the page.
    m_bundlingLabel = AccountWidgets::label(m_changePhoneContentView, QStringLiteral("bundlingLabel"), QString(),
                                            QRect(20, 0, 335, 44), Autoresizing::FlexibleWidth);
    AccountWidgets::label(m_changePhoneContentView, QStringLiteral("changeHint"),
                          QStringLiteral("更换手机号需先验证登录密码"), QRect(20, 44, 335, 36), Autoresizing::FlexibleWidth);
    AccountWidgets::enableWhenFilled(m_nextStepBtn, {m_passwordTextField});
    connect(back, &QPushButton::clicked, this, &BundlingPhoneViewController::backBtnClicked);
    connect(m_nextStepBtn, &QPushButton::clicked, this, &BundlingPhoneViewController::nextStepBtnClicked);
}

BundlingPhoneViewController::~BundlingPhoneViewController() = default;

void BundlingPhoneViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    const auto member = AppDelegate::instance().userInfo();
    // No member gives an empty number, which takes the hiding branch below like any number that is
    // not 11 characters long.
    const QString phone = member ? member->telePhone() : QString();
    if (phone.size() == 11) {
        m_bundlingLabel->setText(QStringLiteral("当前绑定的号码为 %1").arg(AccountPatterns::maskedPhone(phone)));
        m_changePhoneContentView->show();
    } else {
        m_changePhoneContentView->hide();
    }
}

void BundlingPhoneViewController::mousePressEvent(QMouseEvent *event)
{
    // Presses that no child widget takes arrive here, so a tap beside the field ends typing.
    AccountWidgets::endEditing(this);
    FQBaseViewController::mousePressEvent(event);
}


void BundlingPhoneViewController::nextStepBtnClicked()
{
    AccountWidgets::endEditing(this);
    if (!AccountForms::isRememberedPassword(m_passwordTextField->text())) {
        showToast(QStringLiteral("密码不正确"));
        return;
    }
    if (navigationController())
        navigationController()->pushViewController(new CheckPhoneViewController, true);
}
