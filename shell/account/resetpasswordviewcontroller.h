#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class CodeCountdown;
class QLineEdit;
class QPushButton;

/// The first step of a forgotten password: the account's phone number or e-mail
/// address gets a verification code ("send_code_sms" / "send_code_email"), and the
/// code is verified ("verify_code") before the new-password screen opens.
class ResetPasswordViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResetPasswordViewController)
public:
    explicit ResetPasswordViewController(QWidget *parent = nullptr);
    ~ResetPasswordViewController() override;

    void sendCheckNumBtnClicked();
    void nextBtnClicked();
    void backBtnClicked() { backAction(); }

    /// The address the last code was requested for.
    QString phoneOrEmail() const { return m_phoneOrEmail; }
    CodeCountdown *countdown() const { return m_countdown; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLineEdit *m_phoneOrEmailTextField;
    QLineEdit *m_checkNumTextField;
    QPushButton *m_sendCheckNumBtn;
    QPushButton *m_nextStepBtn;
    CodeCountdown *m_countdown;
    QString m_phoneOrEmail;
};
