#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

/// The equipment screen: binds and unbinds the member's step source (own band or a cloud account).
class MyEquipmentViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyEquipmentViewController)
public:
    explicit MyEquipmentViewController(QWidget *parent = nullptr);
    ~MyEquipmentViewController() override;

protected:
    void viewDidLoad() override;
};
