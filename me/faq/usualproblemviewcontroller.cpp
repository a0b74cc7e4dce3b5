/*
 * Supplies the title, the address from the help settings and an analytics event for an article
 * page, and leaves the rest to ArticleViewController.
 */
#include "usualproblemviewcontroller.h"

#include "me/help/helpsettings.h"
#include "platform/kits/analyticskit.h"

UsualProblemViewController::UsualProblemViewController(QWidget *parent)
    : ArticleViewController(QStringLiteral("常见问题"), parent)
{
    setObjectName(QStringLiteral("UsualProblemViewController"));
}

UsualProblemViewController::~UsualProblemViewController() = default;

QString UsualProblemViewController::articleAddress() const
{
    return HelpSettings::usualProblemAddress();
}

void UsualProblemViewController::viewWillAppear(bool animated)
{
    ArticleViewController::viewWillAppear(animated);
    // The FAQ list and its answer page send the same event, so its count does not tell these
    // screens apart.
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_COME_QUESTIONS"));
}

#include "moc_usualproblemviewcontroller.cpp"
