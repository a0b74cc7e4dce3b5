#pragma once

#include "me/help/articleviewcontroller.h"

/// The common-problems article of the messaging service (its address a setting). No screen
/// opens it.
class UsualProblemViewController final : public ArticleViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsualProblemViewController)
public:
    explicit UsualProblemViewController(QWidget *parent = nullptr);
    ~UsualProblemViewController() override;

protected:
    QString articleAddress() const override;
    void viewWillAppear(bool animated) override;
};
