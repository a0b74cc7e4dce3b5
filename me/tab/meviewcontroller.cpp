#include "meviewcontroller.h"

#include "community/message/notificationviewcontroller.h"
#include "me/equipment/myequipmentviewcontroller.h"
#include "me/points/scoreprizingviewcontroller.h"
#include "platform/notificationcenter.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/personinfoviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 50;

} // namespace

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
    setStyleSheet(QStringLiteral("MeViewController { background: #f2f2f2; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kStatusStripHeight, 0, 0);
    layout->setSpacing(0);

    auto *summary = new QWidget(this);
    summary->setObjectName(QStringLiteral("summaryView"));
    summary->setStyleSheet(QStringLiteral("#summaryView { background: white; }"));
    summary->setAttribute(Qt::WA_StyledBackground);
    auto *summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(20, 16, 16, 16);
    m_nameLabel = new QLabel(summary);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setStyleSheet(QStringLiteral("font-size: 16px; color: #333333;"));
    summaryLayout->addWidget(m_nameLabel);
    layout->addWidget(summary);
    layout->addSpacing(10);

    // The menu block, in the tab's order; entries whose screens are not built yet are left out.
    auto *menu = new QWidget(this);
    menu->setObjectName(QStringLiteral("btnContentView"));
    auto *menuLayout = new QVBoxLayout(menu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(0);
    QPushButton *prize = menuRow(QStringLiteral("prizeBtn"), QStringLiteral("积分抽奖"));
    menuLayout->addWidget(prize);
    menuLayout->addSpacing(10);
    QPushButton *personInfo = menuRow(QStringLiteral("personInfoBtn"), QStringLiteral("个人资料"));
    menuLayout->addWidget(personInfo);
    menuLayout->addSpacing(10);
    QPushButton *equipment = menuRow(QStringLiteral("myEquipmentBtn"), QStringLiteral("我的设备"));
    menuLayout->addWidget(equipment);
    menuLayout->addSpacing(10);
    QPushButton *account = menuRow(QStringLiteral("accountAndSecurityBtn"), QStringLiteral("账号与安全"));
    menuLayout->addWidget(account);
    menuLayout->addSpacing(10);
    QPushButton *notification = menuRow(QStringLiteral("notificationBtn"), QStringLiteral("消息推送设置"));
    menuLayout->addWidget(notification);
    layout->addWidget(menu);
    layout->addStretch(1);

    connect(prize, &QPushButton::clicked, this, &MeViewController::prizeBtnClicked);
    connect(personInfo, &QPushButton::clicked, this, &MeViewController::onPersonInfo);
    connect(equipment, &QPushButton::clicked, this, &MeViewController::onMyEquipment);
    connect(account, &QPushButton::clicked, this, &MeViewController::accountAndSecurityBtnClicked);
    connect(notification, &QPushButton::clicked, this, [this] {
        if (navigationController())
            navigationController()->pushViewController(new NotificationViewController, true);
    });
    initUserInfo();
}

QPushButton *MeViewController::menuRow(const QString &objectName, const QString &title)
{
    auto *row = new QPushButton(this);
    row->setObjectName(objectName);
    row->setFixedHeight(kRowHeight);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setStyleSheet(QStringLiteral("QPushButton { background: white; border: none; border-bottom: 1px solid #eeeeee; }"
                                      "QPushButton:pressed { background: #e5e5e5; }"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(20, 0, 16, 0);
    auto *text = new QLabel(title, row);
    text->setObjectName(QStringLiteral("titleLabel"));
    text->setStyleSheet(QStringLiteral("font-size: 16px; color: #333333; background: transparent;"));
    auto *arrow = new QLabel(QStringLiteral("›"), row);
    arrow->setStyleSheet(QStringLiteral("font-size: 20px; color: #bbbbbb; background: transparent;"));
    for (QLabel *label : {text, arrow})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowLayout->addWidget(text, 1);
    rowLayout->addWidget(arrow);
    return row;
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

void MeViewController::prizeBtnClicked()
{
    if (navigationController())
        navigationController()->pushViewController(new ScorePrizingViewController, true);
}

void MeViewController::onPersonInfo()
{
    if (navigationController())
        navigationController()->pushViewController(new PersonInfoViewController, true);
}

void MeViewController::onMyEquipment()
{
    if (navigationController())
        navigationController()->pushViewController(new MyEquipmentViewController, true);
}

void MeViewController::accountAndSecurityBtnClicked()
{
    if (navigationController())
        navigationController()->pushViewController(new AccountAndSecurityViewController, true);
}

#include "moc_meviewcontroller.cpp"
