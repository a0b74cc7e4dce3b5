/*
 * Runs a two-step form in which the second step relies on what the first one kept. The send button
 * checks the number, stores it in m_phone, opens the code field and starts the countdown; the bind
 * button then posts the typed code together with that stored number. Both requests take the member
 * from AppDelegate at the moment of the tap, and without a member who has an id and a vcode
 * nothing is posted. A reply that counts as done pushes the success screen.
 */
#include "checkphoneviewcontroller.h"

#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountreplies.h"
#include "shell/account/accountwidgets.h"
#include "shell/account/bundlingsunccessviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/kit/accountpatterns.h"
#include "shell/kit/codecountdown.h"
#include "shell/models/userinfo.h"

#include <QLineEdit>
#include <QPushButton>

CheckPhoneViewController::CheckPhoneViewController(QWidget *parent)
    : FQBaseViewController(parent)
    , m_phoneTextField(AccountWidgets::field(this, QStringLiteral("phoneTextField"), QStringLiteral("请输入新手机号"), 90))
    , m_checkNumTextField(AccountWidgets::field(this, QStringLiteral("checkNumTextField"), QStringLiteral("请输入验证码"), 144))
    , m_sendCheckNumBtn(AccountWidgets::sendCodeButton(m_checkNumTextField))
    , m_nextStepBtn(AccountWidgets::mainButton(this, QStringLiteral("nextStepBtn"), QStringLiteral("绑定"), 230))
    , m_countdown(new CodeCountdown(this))
{
    setObjectName(QStringLiteral("CheckPhoneViewController"));
    setHidesBottomBarWhenPushed(true);
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("绑定手机"));
    AccountWidgets::enableWhenFilled(m_nextStepBtn, {m_checkNumTextField});
    // The code field stays closed until a number has passed the format check in
    // sendCheckNumBtnClicked. The bind button follows this field's content, not the phone field's.
    m_checkNumTextField->setEnabled(false);
    AccountWidgets::bindCountdown(m_countdown, m_sendCheckNumBtn, m_phoneTextField);
    connect(back, &QPushButton::clicked, this, &CheckPhoneViewController::backBtnClicked);
    connect(m_sendCheckNumBtn, &QPushButton::clicked, this, &CheckPhoneViewController::sendCheckNumBtnClicked);
    connect(m_nextStepBtn, &QPushButton::clicked, this, &CheckPhoneViewController::nextBtnClicked);
}

CheckPhoneViewController::~CheckPhoneViewController() = default;

// A press on the screen itself ends any running edit before the base class handles the event.
void CheckPhoneViewController::mousePressEvent(QMouseEvent *event)
{
    AccountWidgets::endEditing(this);
    FQBaseViewController::mousePressEvent(event);
}


void CheckPhoneViewController::sendCheckNumBtnClicked()
{
    AccountWidgets::endEditing(this);
    const QString number = m_phoneTextField->text();
    if (!AccountPatterns::isPhone(number)) {
        showToast(QStringLiteral("手机格式不正确"));
        return;
    }
    // The number is kept apart from the text field, so the bind request names the number this step
    // accepted even if the field is edited afterwards.
    m_phone = number;
    m_checkNumTextField->setEnabled(true);
    AccountWidgets::startCountdown(m_countdown, m_sendCheckNumBtn, m_phoneTextField);

    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->userId() == 0 || member->vcode().isEmpty())
        return;
    const QVariantMap fields{{QStringLiteral("func"), QStringLiteral("send_code_sms")},
                             {QStringLiteral("phone"), number},
                             {QStringLiteral("user_id"), QString::number(member->userId())}};
    AccountReplies::send(this, fields, [this](const ReplyValue &reply) { AccountReplies::showRefusal(this, reply); });
}

void CheckPhoneViewController::nextBtnClicked()
{
    AccountWidgets::endEditing(this);
    const QString code = m_checkNumTextField->text();
    const auto member = AppDelegate::instance().userInfo();
    // An empty m_phone means no number has been accepted on this screen yet, so there is nothing a
    // code could belong to. The tap is then dropped without a message, as it is when the code is
    // empty.
    if (!member || member->userId() == 0 || member->vcode().isEmpty() || m_phone.isEmpty() || code.isEmpty())
        return;
    const QVariantMap fields{{QStringLiteral("func"), QStringLiteral("bind_phone")},
                             {QStringLiteral("phone"), m_phone},
                             {QStringLiteral("vcode"), member->vcode()},
                             {QStringLiteral("user_id"), QString::number(member->userId())},
                             {QStringLiteral("token"), code},
                             {QStringLiteral("params"), QStringLiteral("")}};
    // A copy goes into the reply handler because m_phone may be replaced by another send before
    // the reply arrives; the success screen gets the number this very request carried.
    const QString bound = m_phone;
    AccountReplies::send(this, fields, [this, bound](const ReplyValue &reply) {
        m_nextStepBtn->setEnabled(true);
        m_checkNumTextField->setEnabled(true);
        if (!AccountReplies::isDone(reply)) {
            AccountReplies::showMessage(this, reply);
            return;
        }
        if (navigationController())
            navigationController()->pushViewController(new BundlingSunccessViewController(bound), true);
    });
}
