#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

/// The member's sport history: hourly bars of a day and daily bars of a month.
class SportHistoryViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SportHistoryViewController)
public:
    explicit SportHistoryViewController(QWidget *parent = nullptr);
    ~SportHistoryViewController() override;

protected:
    void viewDidLoad() override;
};
