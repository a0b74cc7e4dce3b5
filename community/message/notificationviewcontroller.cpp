#include "notificationviewcontroller.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NotificationViewController::NotificationViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("NotificationViewController"));
    setHidesBottomBarWhenPushed(true);
}

NotificationViewController::~NotificationViewController() = default;

void NotificationViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kStatusStripHeight, 0, 0);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("backBtn"));
    connect(back, &QPushButton::clicked, this, &NotificationViewController::backAction);
    layout->addWidget(back);
    layout->addWidget(new QLabel(QStringLiteral("消息推送设置"), this));
    layout->addStretch(1);
}

#include "moc_notificationviewcontroller.cpp"
