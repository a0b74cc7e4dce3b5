/*
 * Takes a phone number or e-mail address, requests a code for it, and opens the new-password
 * screen once that code is accepted. An address that passes the format check is copied into
 * m_phoneOrEmail, and verification and the next screen use this copy, so later edits to the
 * address field don't affect them. The code field stays disabled until a first address has passed.
 */
#include "resetpasswordviewcontroller.h"

#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountforms.h"
#include "shell/account/accountreplies.h"
#include "shell/account/accountwidgets.h"
#include "shell/account/setnewpsdviewcontroller.h"
#include "shell/kit/codecountdown.h"

#include <QLineEdit>
#include <QPushButton>

// The code field has to be initialised before the send button, which is built from it; the
// header's declaration order decides this, not the order written here.
ResetPasswordViewController::ResetPasswordViewController(QWidget *parent)
    : FQBaseViewController(parent)
    , m_phoneOrEmailTextField(AccountWidgets::field(this, QStringLiteral("phoneOrEmailTextField"),
                                                    QStringLiteral("请输入手机号或邮箱"), 90))
    , m_checkNumTextField(AccountWidgets::field(this, QStringLiteral("checkNumTextField"), QStringLiteral("请输入验证码"), 144))
    , m_sendCheckNumBtn(AccountWidgets::sendCodeButton(m_checkNumTextField))
    , m_nextStepBtn(AccountWidgets::mainButton(this, QStringLiteral("nextStepBtn"), QStringLiteral("下一步"), 230))
    , m_countdown(new CodeCountdown(this))
{
    setObjectName(QStringLiteral("ResetPasswordViewController"));
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("找回密码"));
    AccountWidgets::enableWhenFilled(m_nextStepBtn, {m_checkNumTextField});
    // sendCheckNumBtnClicked() enables it once an address has passed the check.
    m_checkNumTextField->setEnabled(false);
    AccountWidgets::bindCountdown(m_countdown, m_sendCheckNumBtn, m_phoneOrEmailTextField);
    connect(back, &QPushButton::clicked, this, &ResetPasswordViewController::backBtnClicked);
    connect(m_sendCheckNumBtn, &QPushButton::clicked, this, &ResetPasswordViewController::sendCheckNumBtnClicked);
    connect(m_nextStepBtn, &QPushButton::clicked, this, &ResetPasswordViewController::nextBtnClicked);
}

ResetPasswordViewController::~ResetPasswordViewController() = default;

void ResetPasswordViewController::mousePressEvent(QMouseEvent *event)
{
    AccountWidgets::endEditing(this);
    FQBaseViewController::mousePressEvent(event);
}


// An address without a kind gets a toast and changes nothing else: an address accepted earlier
// stays the one to verify.
void ResetPasswordViewController::sendCheckNumBtnClicked()
{
    AccountWidgets::endEditing(this);
    const QString address = m_phoneOrEmailTextField->text();
    if (AccountForms::addressKind(address).isEmpty()) {
        showToast(QStringLiteral("输入格式不正确"));
        return;
    }
    m_phoneOrEmail = address;
    m_checkNumTextField->setEnabled(true);
    // The countdown starts with the request, without waiting for the reply.
    AccountWidgets::startCountdown(m_countdown, m_sendCheckNumBtn, m_phoneOrEmailTextField);
    AccountReplies::send(this, AccountForms::sendCodeFields(address), [this](const ReplyValue &reply) {
        AccountReplies::showRefusal(this, reply);
    });
}

// Does nothing while no address has been accepted or the code is empty.
void ResetPasswordViewController::nextBtnClicked()
{
    AccountWidgets::endEditing(this);
    const QString code = m_checkNumTextField->text();
    if (m_phoneOrEmail.isEmpty() || code.isEmpty())
        return;
    // The address was checked when the code was sent for it, so it has a kind.
    const QString type = AccountForms::addressKind(m_phoneOrEmail);
    AccountReplies::send(
        this, AccountForms::verifyCodeFields(m_phoneOrEmail, code),
        [this, type](const ReplyValue &reply) {
            // Both controls are enabled before the outcome is looked at, so after a refusal
            // another code can be tried.
            m_nextStepBtn->setEnabled(true);
            m_checkNumTextField->setEnabled(true);
            if (!AccountReplies::isDone(reply)) {
                AccountReplies::showMessage(this, reply);
                return;
            }
            // The screen is created without a parent, so it is deleted below when there is no
            // navigation controller to push it on.
            auto *next = new SetNewPsdViewController(type, m_checkNumTextField->text(), m_phoneOrEmail);
            if (navigationController())
                navigationController()->pushViewController(next, true);
            else
                delete next;
        });
}
