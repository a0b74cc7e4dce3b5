/*
 * Takes a new phone number and a code, and hands the number on to the success page. A tap on the
 * send button checks the number's form, keeps it in m_phone and starts the countdown, during which
 * the number field and the send button are locked. The next button follows the code field and
 * passes on m_phone, not the text then in the number field.
 */
#include "changephoneviewcontroller.h"

#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountwidgets.h"
#include "shell/account/bundlingsunccessviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/kit/accountpatterns.h"
#include "shell/kit/codecountdown.h"
#include "shell/models/userinfo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Members are initialised in the order of their declaration, and sendCodeButton() needs the
// finished code field, whose row it shares.
ChangePhoneViewController::ChangePhoneViewController(QWidget *parent)
    : FQBaseViewController(parent)
    , m_oldPhoneLabel(AccountWidgets::label(this, QStringLiteral("oldPhoneLabel"), QString(), QRect(20, 70, 335, 44), Autoresizing::FlexibleWidth))
    , m_changePhoneTextField(
          AccountWidgets::field(this, QStringLiteral("changePhoneTextField"), QStringLiteral("请输入新手机号"), 120))
    , m_checkNumTextField(AccountWidgets::field(this, QStringLiteral("checkNumTextField"), QStringLiteral("请输入验证码"), 174))
    , m_sendCheckNumBtn(AccountWidgets::sendCodeButton(m_checkNumTextField))
    , m_nextBtn(AccountWidgets::mainButton(this, QStringLiteral("nextBtn"), QStringLiteral("下一步"), 260))
    , m_countdown(new CodeCountdown(this))
{
    setObjectName(QStringLiteral("ChangePhoneViewController"));
    setHidesBottomBarWhenPushed(true);
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("更换手机"));
    AccountWidgets::bindCountdown(m_countdown, m_sendCheckNumBtn, m_changePhoneTextField);
    connect(back, &QPushButton::clicked, this, &ChangePhoneViewController::backBtnClicked);
    connect(m_sendCheckNumBtn, &QPushButton::clicked, this, &ChangePhoneViewController::sendCheckNunBtnClicked);
    connect(m_nextBtn, &QPushButton::clicked, this, &ChangePhoneViewController::nextStepBtnClicked);
    connect(m_checkNumTextField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_nextBtn->setEnabled(!text.isEmpty());
    });
}

ChangePhoneViewController::~ChangePhoneViewController() = default;

void ChangePhoneViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    // The textChanged handler runs on changes only, so the button's starting state for an empty
    // code field is set here.
    m_nextBtn->setEnabled(false);
    const auto member = AppDelegate::instance().userInfo();
    m_oldPhoneLabel->setText(AccountPatterns::maskedPhone(member ? member->telePhone() : QString()));
}


void ChangePhoneViewController::sendCheckNunBtnClicked()
{
    const QString number = m_changePhoneTextField->text();
    if (!AccountPatterns::isPhone(number)) {
        showToast(QStringLiteral("手机格式不正确"));
        return;
    }
    // The number is kept at the tap. When the countdown ends the field can be edited again, but
    // m_phone changes only at the next tap with a valid number.
    m_phone = number;
    AccountWidgets::startCountdown(m_countdown, m_sendCheckNumBtn, m_changePhoneTextField);
}

void ChangePhoneViewController::nextStepBtnClicked()
{
    // Without a number sent for, the success page would store an empty number over the bound one.
    if (m_phone.isEmpty())
        return;
    if (navigationController())
        navigationController()->pushViewController(new BundlingSunccessViewController(m_phone), true);
}
