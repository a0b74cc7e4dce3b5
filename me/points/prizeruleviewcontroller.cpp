/*
 * Shows the draw rules as an article under a fixed title, with the address looked up in the
 * configuration when it is asked for.
 */
#include "prizeruleviewcontroller.h"

#include "platform/config.h"

PrizeRuleViewController::PrizeRuleViewController(QWidget *parent)
    : ArticleViewController(QStringLiteral("抽奖规则"), parent)
{
    setObjectName(QStringLiteral("PrizeRuleViewController"));
}

PrizeRuleViewController::~PrizeRuleViewController() = default;

QString PrizeRuleViewController::ruleAddress()
{
    return Config::instance().value(QStringLiteral("service/prizeRuleUrl"));
}

#include "moc_prizeruleviewcontroller.cpp"
