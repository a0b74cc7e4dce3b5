#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

/// The push notification settings: the switches and the quiet hours.
class NotificationViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationViewController)
public:
    explicit NotificationViewController(QWidget *parent = nullptr);
    ~NotificationViewController() override;

protected:
    void viewDidLoad() override;
};
