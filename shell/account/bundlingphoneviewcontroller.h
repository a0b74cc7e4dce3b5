#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class QLabel;
class QLineEdit;
class QPushButton;

/// The bound-phone page: the bound number, masked, and the account password that
/// must match the remembered one before a number can be bound (tested on the phone).
class BundlingPhoneViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BundlingPhoneViewController)
public:
    explicit BundlingPhoneViewController(QWidget *parent = nullptr);
    ~BundlingPhoneViewController() override;

    void nextStepBtnClicked();
    void backBtnClicked() { backAction(); }

protected:
    void viewWillAppear(bool animated) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLineEdit *m_passwordTextField;
    QPushButton *m_nextStepBtn;
    QLabel *m_bundlingLabel;
    QWidget *m_changePhoneContentView;
};
