#include "personalnoveltyviewcontroller.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PersonalNoveltyViewController::PersonalNoveltyViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("PersonalNoveltyViewController"));
    setHidesBottomBarWhenPushed(true);
}

PersonalNoveltyViewController::~PersonalNoveltyViewController() = default;

void PersonalNoveltyViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kStatusStripHeight, 0, 0);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("backBtn"));
    connect(back, &QPushButton::clicked, this, &PersonalNoveltyViewController::backAction);
    layout->addWidget(back);
    layout->addWidget(new QLabel(QStringLiteral("个人主页"), this));
    layout->addStretch(1);
}

#include "moc_personalnoveltyviewcontroller.cpp"
