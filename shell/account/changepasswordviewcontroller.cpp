/*
 * Changes a signed-in member's password from three fields: the current one, the new one and its
 * repetition. The fields, their eye buttons and the m_look flags share one index, 0 to 2. Saving
 * checks the input on the phone, needs a member with a vcode and a user id, and then sends one
 * request. Only a done reply updates the remembered password and opens the success page; a refusal
 * shows its message and leaves the page as it is.
 */
#include "changepasswordviewcontroller.h"

#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountforms.h"
#include "shell/account/accountreplies.h"
#include "shell/account/accountwidgets.h"
#include "shell/account/changepsdsuccessviewcontroller.h"
#include "shell/account/resetpasswordviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QLineEdit>
#include <QPushButton>

ChangePasswordViewController::ChangePasswordViewController(QWidget *parent)
    : FQBaseViewController(parent)
    , m_fields{AccountWidgets::field(this, QStringLiteral("currentPsdTextField"), QStringLiteral("请输入当前密码"), 90, true),
               AccountWidgets::field(this, QStringLiteral("inputNewPsdTextField"), QStringLiteral("请输入6-18位新密码"), 144, true),
               AccountWidgets::field(this, QStringLiteral("surePsdTextField"), QStringLiteral("请再次输入新密码"), 198, true)}
    , m_eyes{}
    , m_saveBtn(AccountWidgets::mainButton(this, QStringLiteral("saveBtn"), QStringLiteral("保存"), 280))
{
    setObjectName(QStringLiteral("ChangePasswordViewController"));
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("修改密码"));
    // The order matches m_fields, so that eye i works on field i.
    const char *eyeNames[3] = {"currentPsdLookBtn", "newPsdLookBtn", "surePsdLookBtn"};
    for (int i = 0; i < 3; ++i) {
        // From x 20, a width of 290 ends the field at 310, exactly where its eye button begins.
        m_fields[i]->resize(290, 44);
        m_eyes[i] = AccountWidgets::textButton(this, QString::fromLatin1(eyeNames[i]), QStringLiteral("显示"),
                                               QRect(310, m_fields[i]->y(), 50, 44), Autoresizing::FlexibleLeftMargin);
        // i is captured by value, so each button keeps its own index after the loop has moved on.
        connect(m_eyes[i], &QPushButton::clicked, this, [this, i] { lookBtnClicked(i); });
    }
    QPushButton *forgot = AccountWidgets::textButton(this, QStringLiteral("fogetPsdBtn"), QStringLiteral("忘记密码？"),
                                                     QRect(255, 330, 100, 36), Autoresizing::FlexibleLeftMargin);
    AccountWidgets::enableWhenFilled(m_saveBtn, {m_fields[0], m_fields[1], m_fields[2]});
    connect(back, &QPushButton::clicked, this, &ChangePasswordViewController::backBtnClicked);
    connect(forgot, &QPushButton::clicked, this, &ChangePasswordViewController::fogetPsdBtnClicked);
    connect(m_saveBtn, &QPushButton::clicked, this, &ChangePasswordViewController::saveBtnClicked);
}

ChangePasswordViewController::~ChangePasswordViewController() = default;

void ChangePasswordViewController::mousePressEvent(QMouseEvent *event)
{
    AccountWidgets::endEditing(this);
    FQBaseViewController::mousePressEvent(event);
}

void ChangePasswordViewController::lookBtnClicked(int index)
{
    // m_look is true while the text is hidden, matching the fields' start as password fields. A
    // first tap on eye 0 reads true, shows the text, turns the button's title to 隐藏 and stores
    // false; the next tap reverses all of it.
    const bool hidden = m_look[index];
    QLineEdit *field = m_fields[index];
    // Disabling the field for the change makes Qt take the keyboard focus from it; enabling it
    // again does not bring the focus back.
    field->setEnabled(false);
    field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    AccountWidgets::setSelected(m_eyes[index], hidden);
    m_eyes[index]->setText(hidden ? QStringLiteral("隐藏") : QStringLiteral("显示"));
    m_look[index] = !hidden;
    field->setEnabled(true);
}


void ChangePasswordViewController::fogetPsdBtnClicked()
{
    if (navigationController())
        navigationController()->pushViewController(new ResetPasswordViewController, true);
}

void ChangePasswordViewController::saveBtnClicked()
{
    AccountWidgets::endEditing(this);
    // The texts are copied once, so the check, the request and the remembered password all work on
    // the same values.
    const QString current = m_fields[0]->text();
    const QString password = m_fields[1]->text();
    const QString repeat = m_fields[2]->text();
    const QString notice = AccountForms::changePasswordCheck(current, password, repeat);
    if (!notice.isEmpty()) {
        showToast(notice);
        return;
    }
    const auto member = AppDelegate::instance().userInfo();
    // The request carries the user id and the vcode, so without them nothing is sent.
    if (!member || member->vcode().isEmpty() || member->userId() == 0)
        return;
    AccountReplies::send(this, AccountForms::changePasswordFields(member->userId(), member->vcode(), current, password, repeat),
                         [this, repeat](const ReplyValue &reply) {
                             if (!AccountReplies::isDone(reply)) {
                                 AccountReplies::showMessage(this, reply);
                                 return;
                             }
                             // What the service accepted, not what the field reads by now.
                             AccountForms::rememberPassword(repeat);
                             if (navigationController())
                                 navigationController()->pushViewController(new ChangePsdSuccessViewController, true);
                         });
}
