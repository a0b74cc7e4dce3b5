#pragma once

#include "shell/ui/fqbaseviewcontroller.h"
#include "platform/ui/shownlabel.h"

class QLabel;

/// The signed-in member's account menu: the login name, whether a phone is bound,
/// the bound-phone page, the change-password screen, and logout.
class AccountAndSecurityViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountAndSecurityViewController)
public:
    explicit AccountAndSecurityViewController(QWidget *parent = nullptr);
    ~AccountAndSecurityViewController() override;

    void backBtnClicked() { backAction(); }
    void bundingPhoneBtnClicked();
    void resetPasswordBtnClicked();
    void loginOutBtnClicked();
    void loginOutRequest();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void loggedOut();

    ShownLabel *m_accountLabel;
    QLabel *m_bundlingLabel;
};
