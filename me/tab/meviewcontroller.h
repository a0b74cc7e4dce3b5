#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class QLabel;
class QPushButton;

/// The Me tab's root: the member's name and the menu of the member's screens. The menu
/// keeps the tab's order (prize grid, help, feedback, profile editor, About, personal
/// page, equipment, account and security, notification settings) and holds the entries
/// whose screens are built: the prize grid, the profile editor and account and security. After a login
/// it refreshes its member summary and applies the phone step-counter switch again.
class MeViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MeViewController)
public:
    explicit MeViewController(QWidget *parent = nullptr);
    ~MeViewController() override;

    /// Shows the signed-in member's name.
    void initUserInfo();
    void openPhoneStepCounterAndCloseDeviceStep();

    /// Pushes the prize grid, when in a navigation controller.
    void prizeBtnClicked();
    /// Pushes the profile editor, when in a navigation controller.
    void onPersonInfo();
    /// Pushes the equipment screen, when in a navigation controller.
    void onMyEquipment();
    /// Pushes account and security (logout is there).
    void accountAndSecurityBtnClicked();

Q_SIGNALS:
    /// The phone step-counter switch is to be applied again.
    void stepCounterSwitchApplied();

protected:
    void viewDidLoad() override;

private:
    QPushButton *menuRow(const QString &objectName, const QString &title);

    QLabel *m_nameLabel = nullptr;
};
