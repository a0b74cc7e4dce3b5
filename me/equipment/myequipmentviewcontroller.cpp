#include "myequipmentviewcontroller.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MyEquipmentViewController::MyEquipmentViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("MyEquipmentViewController"));
    setHidesBottomBarWhenPushed(true);
}

MyEquipmentViewController::~MyEquipmentViewController() = default;

void MyEquipmentViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kStatusStripHeight, 0, 0);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("backBtn"));
    connect(back, &QPushButton::clicked, this, &MyEquipmentViewController::backAction);
    layout->addWidget(back);
    layout->addWidget(new QLabel(QStringLiteral("我的设备"), this));
    layout->addStretch(1);
}

#include "moc_myequipmentviewcontroller.cpp"
