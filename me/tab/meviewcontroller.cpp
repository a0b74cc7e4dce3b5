#include "meviewcontroller.h"

#include "platform/notificationcenter.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QLabel>
#include <QVBoxLayout>

MeViewController::MeViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("MeViewController"));
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("notification_login_success"),
                                                    [this](const Notification &) {
                                                        initUserInfo();
                                                        openPhoneStepCounterAndCloseDeviceStep();
                                                    });
}

MeViewController::~MeViewController() = default;

void MeViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, kStatusStripHeight + 16, 16, 16);
    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_nameLabel);
    layout->addStretch(1);
    initUserInfo();
}

void MeViewController::initUserInfo()
{
    if (!m_nameLabel)
        return;
    const auto member = AppDelegate::instance().userInfo();
    m_nameLabel->setText(member ? member->name() : QString());
}

void MeViewController::openPhoneStepCounterAndCloseDeviceStep()
{
    Q_EMIT stepCounterSwitchApplied();
}

#include "moc_meviewcontroller.cpp"
