#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

/// The confirmation after a reset or change of the password; its button returns to
/// the screen the flow started from (the login screen or account and security).
class ChangePsdSuccessViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangePsdSuccessViewController)
public:
    explicit ChangePsdSuccessViewController(QWidget *parent = nullptr);
    ~ChangePsdSuccessViewController() override;

    void okBtnClicked();
};
