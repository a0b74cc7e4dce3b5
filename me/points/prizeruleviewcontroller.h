#pragma once

#include "me/help/articleviewcontroller.h"

/// The rules of the prize draw: an article at an address of the build's settings.
class PrizeRuleViewController final : public ArticleViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrizeRuleViewController)
public:
    explicit PrizeRuleViewController(QWidget *parent = nullptr);
    ~PrizeRuleViewController() override;

    /// The address of the rules article ("service/prizeRuleUrl").
    static QString ruleAddress();

protected:
    QString articleAddress() const override { return ruleAddress(); }
};
