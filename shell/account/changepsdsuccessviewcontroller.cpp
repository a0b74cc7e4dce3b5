/*
 * Confirms a changed password and returns the member to the login screen or the account and
 * security screen, whichever the navigation stack holds. The back button is hidden, so the main
 * button is the page's own way out.
 */
#include "changepsdsuccessviewcontroller.h"

#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/accountwidgets.h"
#include "shell/login/loginviewcontroller.h"

#include <QLabel>
#include <QPushButton>

ChangePsdSuccessViewController::ChangePsdSuccessViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("ChangePsdSuccessViewController"));
    AccountWidgets::header(this, QStringLiteral("修改成功"))->hide();
    QLabel *text = AccountWidgets::label(this, QStringLiteral("successLabel"), QStringLiteral("密码修改成功，请牢记新密码"),
                                         QRect(20, 140, 335, 44), Autoresizing::FlexibleWidth);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font-size: 17px; color: #333333;"));
    QPushButton *ok = AccountWidgets::mainButton(this, QStringLiteral("okBtn"), QStringLiteral("确定"), 230);
    // No field here drives the button's look through enableWhenFilled(), so it is selected by
    // hand.
    AccountWidgets::setSelected(ok, true);
    connect(ok, &QPushButton::clicked, this, &ChangePsdSuccessViewController::okBtnClicked);
}

ChangePsdSuccessViewController::~ChangePsdSuccessViewController() = default;

void ChangePsdSuccessViewController::okBtnClicked()
{
    NavigationController *nav = navigationController();
    if (!nav)
        return;
    // The first match in the list wins if both screens are there, and the return ends the walk
    // once the pop has changed the stack. With neither there, the page stays.
    for (ViewController *vc : nav->viewControllers()) {
        if (qobject_cast<LoginViewController *>(vc) || qobject_cast<AccountAndSecurityViewController *>(vc)) {
            nav->popToViewController(vc, true);
            return;
        }
    }
}
