#include "sporthistoryviewcontroller.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SportHistoryViewController::SportHistoryViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("SportHistoryViewController"));
    setHidesBottomBarWhenPushed(true);
}

SportHistoryViewController::~SportHistoryViewController() = default;

void SportHistoryViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kStatusStripHeight, 0, 0);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("backBtn"));
    connect(back, &QPushButton::clicked, this, &SportHistoryViewController::backAction);
    layout->addWidget(back);
    layout->addWidget(new QLabel(QStringLiteral("运动历史"), this));
    layout->addStretch(1);
}

#include "moc_sporthistoryviewcontroller.cpp"
