#include "messageviewcontroller.h"

#include "platform/settings.h"
#include "platform/ui/navigationcontroller.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

MessageViewController::MessageViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("MessageViewController"));
    setHidesBottomBarWhenPushed(true);
}

MessageViewController::~MessageViewController() = default;

void MessageViewController::setJumpType(int jumpType)
{
    m_jumpType = jumpType;
    if (jumpType == 1)
        select(System);
    else if (jumpType == 2)
        select(Comments);
}

void MessageViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kStatusStripHeight, 0, 0);
    auto *header = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("backBtn"));
    connect(back, &QPushButton::clicked, this, &MessageViewController::backAction);
    header->addWidget(back);
    m_tabs = new QButtonGroup(this);
    const QStringList titles{QStringLiteral("系统消息"), QStringLiteral("评论"), QStringLiteral("赞")};
    for (int i = 0; i < titles.size(); ++i) {
        auto *tab = new QPushButton(titles.at(i), this);
        tab->setObjectName(QStringLiteral("messageTab%1").arg(i));
        tab->setCheckable(true);
        m_tabs->addButton(tab, i);
        header->addWidget(tab);
    }
    layout->addLayout(header);
    layout->addStretch(1);
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) { select(Kind(id)); });
    select(m_kind);
}

void MessageViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    if (auto *delegate = m_delegate.get()) {
        const Settings &settings = Settings::standard();
        int sum = 0;
        for (const char *key : {"unReadSystem", "unReadPraise", "unReadComment"})
            sum += settings.intValue(QLatin1String(key));
        delegate->finishReadWithUnReadMessage(sum);
    }
}

void MessageViewController::select(Kind kind)
{
    m_kind = kind;
    if (m_tabs)
        if (QAbstractButton *tab = m_tabs->button(kind))
            tab->setChecked(true);
}

#include "moc_messageviewcontroller.cpp"
