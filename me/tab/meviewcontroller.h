#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class QLabel;

/// The Me tab's root. Here only what the shell relies on: after a login it
/// refreshes its member summary and applies the phone step-counter switch again.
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

Q_SIGNALS:
    /// The phone step-counter switch is to be applied again.
    void stepCounterSwitchApplied();

protected:
    void viewDidLoad() override;

private:
    QLabel *m_nameLabel = nullptr;
};
