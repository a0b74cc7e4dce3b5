#include "competitionsviewcontroller.h"

#include "platform/notificationcenter.h"

#include <QJsonObject>
#include <QListWidget>
#include <QVBoxLayout>

CompetitionsViewController::CompetitionsViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("CompetitionsViewController"));
    // Observed from creation: a login may come before the tab is first shown.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("notification_login_success"),
                                                    [this](const Notification &) { loginSuccess(); });
}

CompetitionsViewController::~CompetitionsViewController() = default;

void CompetitionsViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kStatusStripHeight, 0, 0);
    m_table = new QListWidget(this);
    m_table->setObjectName(QStringLiteral("competitionTable"));
    layout->addWidget(m_table);
    reloadTable();
}

void CompetitionsViewController::setCompetitions(const QJsonArray &competitions)
{
    m_competitions = competitions;
    reloadTable();
}

void CompetitionsViewController::loginSuccess()
{
    m_competitions = {};
    reloadTable();
    Q_EMIT loadRequested();
}

void CompetitionsViewController::reloadTable()
{
    if (!m_table)
        return;
    m_table->clear();
    for (const QJsonValue &entry : std::as_const(m_competitions)) {
        auto *item = new QListWidgetItem(entry.toObject().value(QStringLiteral("name")).toString(), m_table);
        item->setFlags(Qt::ItemIsEnabled);
    }
}

#include "moc_competitionsviewcontroller.cpp"
