#include "communityviewcontroller.h"

#include "platform/notificationcenter.h"

CommunityViewController::CommunityViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("CommunityViewController"));
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("notification_refresh_forum"),
                       [this](const Notification &) { doubleClickedHandle(); });
    center.addObserver(this, QStringLiteral("notification_login_success"),
                       [this](const Notification &) { Q_EMIT reloadRequested(); });
}

CommunityViewController::~CommunityViewController() = default;

void CommunityViewController::doubleClickedHandle()
{
    Q_EMIT refreshRequested();
}

#include "moc_communityviewcontroller.cpp"
