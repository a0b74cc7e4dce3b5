/*
 * Checks a new password typed twice, sends it with the kind, address and code handed over by the
 * previous screen, and opens the success screen when the service accepts it. Those three strings
 * are set in the constructor and don't change afterwards; a refusal leaves the screen open with
 * its message shown.
 */
#include "setnewpsdviewcontroller.h"

#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountforms.h"
#include "shell/account/accountreplies.h"
#include "shell/account/accountwidgets.h"
#include "shell/account/changepsdsuccessviewcontroller.h"

#include <QLineEdit>
#include <QPushButton>

// The token is the verification code entered on the previous screen, and type is the address kind
// found there.
SetNewPsdViewController::SetNewPsdViewController(const QString &type, const QString &token,
                                                 const QString &phoneOrEmail, QWidget *parent)
    : FQBaseViewController(parent)
    , m_type(type)
    , m_token(token)
    , m_phoneOrEmail(phoneOrEmail)
    , m_psdTextField(AccountWidgets::field(this, QStringLiteral("psdTextField"), QStringLiteral("请输入6-18位新密码"), 90, true))
    , m_againPsdTextField(
          AccountWidgets::field(this, QStringLiteral("againPsdTextField"), QStringLiteral("请再次输入新密码"), 144, true))
    , m_saveBtn(AccountWidgets::mainButton(this, QStringLiteral("saveBtn"), QStringLiteral("保存"), 230))
{
    setObjectName(QStringLiteral("SetNewPsdViewController"));
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("设置新密码"));
    AccountWidgets::enableWhenFilled(m_saveBtn, {m_psdTextField, m_againPsdTextField});
    connect(back, &QPushButton::clicked, this, &SetNewPsdViewController::backBtnClicked);
    connect(m_saveBtn, &QPushButton::clicked, this, &SetNewPsdViewController::saveBtnClicked);
}

SetNewPsdViewController::~SetNewPsdViewController() = default;

void SetNewPsdViewController::mousePressEvent(QMouseEvent *event)
{
    AccountWidgets::endEditing(this);
    FQBaseViewController::mousePressEvent(event);
}


void SetNewPsdViewController::saveBtnClicked()
{
    AccountWidgets::endEditing(this);
    const QString password = m_psdTextField->text();
    const QString repeat = m_againPsdTextField->text();
    // An empty notice means the pair passed; otherwise its text is shown and nothing is sent.
    const QString notice = AccountForms::newPasswordCheck(password, repeat);
    if (!notice.isEmpty()) {
        showToast(notice);
        return;
    }
    // If the kind, address or code is missing, the method returns without a request or a message.
    if (m_phoneOrEmail.isEmpty() || m_token.isEmpty() || m_type.isEmpty())
        return;
    // The password is captured by value, so the one remembered on success is the one sent, even if
    // the field changes before the reply.
    AccountReplies::send(this, AccountForms::resetPasswordFields(m_type, m_phoneOrEmail, m_token, password, repeat),
                         [this, password](const ReplyValue &reply) {
                             if (!AccountReplies::isDone(reply)) {
                                 AccountReplies::showMessage(this, reply);
                                 return;
                             }
                             // Reached only after the service accepted the change, so a refused
                             // password is not remembered. It happens whether or not there is a
                             // navigation controller.
                             AccountForms::rememberPassword(password);
                             // The success screen is created only when it can be pushed, so there
                             // is nothing to delete otherwise.
                             if (navigationController())
                                 navigationController()->pushViewController(new ChangePsdSuccessViewController, true);
                         });
}
