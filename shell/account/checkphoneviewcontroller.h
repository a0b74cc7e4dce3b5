#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class CodeCountdown;
class QLineEdit;
class QPushButton;

/// Binds a new number: an SMS code is sent to it ("send_code_sms") and the number is
/// bound with that code ("bind_phone").
class CheckPhoneViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckPhoneViewController)
public:
    explicit CheckPhoneViewController(QWidget *parent = nullptr);
    ~CheckPhoneViewController() override;

    void sendCheckNumBtnClicked();
    void nextBtnClicked();
    void backBtnClicked() { backAction(); }

    QString phone() const { return m_phone; }
    CodeCountdown *countdown() const { return m_countdown; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLineEdit *m_phoneTextField;
    QLineEdit *m_checkNumTextField;
    QPushButton *m_sendCheckNumBtn;
    QPushButton *m_nextStepBtn;
    CodeCountdown *m_countdown;
    QString m_phone;
};
