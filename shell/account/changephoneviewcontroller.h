#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class CodeCountdown;
class QLabel;
class QLineEdit;
class QPushButton;

/// A change-phone screen offered by the shell (nothing opens it yet): it shows the
/// bound number masked, runs the countdown for a new number and goes to the success
/// page without asking the service.
class ChangePhoneViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangePhoneViewController)
public:
    explicit ChangePhoneViewController(QWidget *parent = nullptr);
    ~ChangePhoneViewController() override;

    void sendCheckNunBtnClicked();
    void nextStepBtnClicked();
    void backBtnClicked() { backAction(); }

protected:
    void viewDidLoad() override;

private:
    QLabel *m_oldPhoneLabel;
    QLineEdit *m_changePhoneTextField;
    QLineEdit *m_checkNumTextField;
    QPushButton *m_sendCheckNumBtn;
    QPushButton *m_nextBtn;
    CodeCountdown *m_countdown;
    QString m_phone;
};
