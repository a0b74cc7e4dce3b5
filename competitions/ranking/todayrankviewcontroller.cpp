#include "todayrankviewcontroller.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TodayRankViewController::TodayRankViewController(int type, std::optional<TodayRankSummaryModel> summary,
                                                 TodayRankViewControllerDelegate *delegate, QWidget *parent)
    : FQBaseViewController(parent)
    , m_type(type)
    , m_todayModel(std::move(summary))
    , m_delegate(delegate)
{
    setObjectName(QStringLiteral("TodayRankViewController"));
    setHidesBottomBarWhenPushed(true);
}

TodayRankViewController::~TodayRankViewController() = default;

void TodayRankViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kStatusStripHeight, 0, 0);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("backBtn"));
    connect(back, &QPushButton::clicked, this, &TodayRankViewController::backAction);
    layout->addWidget(back);
    layout->addWidget(new QLabel(m_type == 1 ? QStringLiteral("今日小组排名") : QStringLiteral("今日机构排名"), this));
    layout->addStretch(1);
}

void TodayRankViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    if (auto *delegate = m_delegate.get())
        delegate->refreshTodayRankData();
}

#include "moc_todayrankviewcontroller.cpp"
