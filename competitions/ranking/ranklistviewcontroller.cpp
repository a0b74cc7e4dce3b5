/*
 * Builds a page of five buttons and opens the ranking screen behind each. The buttons are made in
 * viewDidLoad() under object names, and layoutHub() finds them by those names to place them in a
 * different order. A tap runs a handler that creates a screen, passes on the match and any type or
 * flags, and leaves it to open() to report the event and push it. The match has to be set before
 * the page loads for its name to show in the bar.
 */
#include "ranklistviewcontroller.h"

#include "competitions/ranking/rankingscreens.h"
#include "competitions/views/navbar.h"
#include "platform/kits/analyticskit.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/util/util.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStatusStrip = 20;
constexpr int kEntryHeight = 56;

} // namespace

RankListViewController::RankListViewController(QWidget *parent)
    : ViewController(parent)
{
    setObjectName(u"RankListViewController"_s);
    setHidesBottomBarWhenPushed(true);
}

RankListViewController::~RankListViewController() = default;

void RankListViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setStyleSheet(u"#RankListViewController { background: #f5f5f5; }"_s);
    // Not a base screen, so the band behind the status bar is the hub's own, in the strip's colour.
    m_statusStrip = new QWidget(this);
    m_statusStrip->setObjectName(u"statusStrip"_s);
    // Without this a child widget does not paint the palette's window colour, and the strip would
    // stay transparent.
    m_statusStrip->setAutoFillBackground(true);
    QPalette palette = m_statusStrip->palette();
    palette.setColor(QPalette::Window, Util::getStatusColor());
    m_statusStrip->setPalette(palette);
    m_navBar = new NavBar(this);
    connect(m_navBar->backButton(), &QPushButton::clicked, this, [this] {
        // Looked up at the tap, since the page may not be in a navigation stack; the tap then does
        // nothing.
        if (navigationController())
            navigationController()->popViewController(true);
    });
    // Read once here, so a match set later does not change the title. No match leaves it empty.
    m_navBar->titleLabel()->setText(m_match ? m_match->matchName() : QString());

    // In the order their look is set; each entry is labelled with its screen's title.
    const std::tuple<const char *, QString, void (RankListViewController::*)()> entries[] = {
        {"countryORankView", u"全国机构排名"_s, &RankListViewController::countryORankClicked},
        {"industryPRankView", u"本机构个人排名"_s, &RankListViewController::industryPRankClicked},
        {"industryTRankView", u"本机构小组排名"_s, &RankListViewController::industryTRankClicked},
        {"teamPRankView", u"本组内个人排名"_s, &RankListViewController::teamPRankClicked},
        {"industryORankView", u"本行业机构排名"_s, &RankListViewController::industryORankClicked},
    };
    for (const auto &[name, text, action] : entries) {
        auto *entry = new QPushButton(text, this);
        // layoutHub() looks the button up by this name, so a rename has to be made in its list as
        // well.
        entry->setObjectName(QLatin1String(name));
        entry->setStyleSheet(u"QPushButton { background: white; border: 0.6px solid #dddddd; border-radius: 4px;"
                             " color: #333333; font-size: 15px; text-align: left; padding-left: 16px; }"_s);
        connect(entry, &QPushButton::clicked, this, action);
        m_entries << entry;
    }
    // Resizes that came before loading were ignored, so the first placement is done here.
    layoutHub();
}

void RankListViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    MatchViewController::setMainTabBarVisible(this, false);
}

void RankListViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    layoutHub();
}

void RankListViewController::layoutHub()
{
    // A resize can arrive before viewDidLoad(). The bar is created after the strip, so once it
    // exists both can be used.
    if (!m_navBar)
        return;
    const int w = width();
    m_statusStrip->setGeometry(0, 0, w, kStatusStrip);
    m_navBar->setGeometry(0, kStatusStrip, w, NavBar::kHeight);
    // Shown top to bottom: the national rankings, then those of the member's organisation.
    const char *order[] = {"countryORankView", "industryORankView", "industryPRankView", "industryTRankView",
                           "teamPRankView"};
    int top = kStatusStrip + NavBar::kHeight + 12;
    for (const char *name : order) {
        if (auto *entry = findChild<QPushButton *>(QLatin1String(name)))
            entry->setGeometry(12, top, w - 24, kEntryHeight);
        // Each entry takes 56 points and a gap of 10, so the tops lie 66 apart. The step is taken
        // even if a name is not found, which would leave a gap.
        top += kEntryHeight + 10;
    }
}

// Takes over the new screen: it is pushed if there is a navigation controller and deleted
// otherwise, so callers must not use it afterwards. The event is sent in either case.
void RankListViewController::open(ViewController *screen, const QString &event)
{
    AnalyticsKit::instance().event(event);
    if (NavigationController *nav = navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}

void RankListViewController::countryORankClicked()
{
    auto *screen = new NewRankViewController;
    screen->setMatch(m_match);
    // Set before the push because the screen's descriptor and its menu events read it; "5" selects
    // the country events.
    screen->setTypeID(u"5"_s);
    screen->setTitle(u"全国机构排名"_s);
    open(screen, u"ID_GO_NEW_NATIONAL_RANK_OPEN"_s);
}

void RankListViewController::industryORankClicked()
{
    auto *screen = new NewRankViewController;
    screen->setMatch(m_match);
    // A type other than "5" makes the same screen report the industry events.
    screen->setTypeID(u"4"_s);
    screen->setTitle(u"本行业机构排名"_s);
    open(screen, u"ID_GO_NEW_HANGYE_ORG_RANK_OPEN"_s);
}

void RankListViewController::industryPRankClicked()
{
    auto *screen = new PersonGoalViewController;
    screen->setMatch(m_match);
    screen->setFromCountryMatch(true);
    // Makes the screen's national branch use match_rank0 instead of match_rank6.
    screen->setIndustryP(true);
    open(screen, u"ID_GO_NEW_ORG_PERSONAL_RANK_OPEN"_s);
}

void RankListViewController::industryTRankClicked()
{
    auto *screen = new TeamGoalViewController;
    screen->setMatch(m_match);
    // No further flag is needed, as TeamGoalViewController has a single national ranking.
    screen->setFromCountryMatch(true);
    open(screen, u"ID_GO_NEW_ORG_TEAM_RANK_OPEN"_s);
}

void RankListViewController::teamPRankClicked()
{
    auto *screen = new PersonGoalViewController;
    screen->setMatch(m_match);
    screen->setFromCountryMatch(true);
    // Selects match_rank6 in the national branch of the same screen class that
    // industryPRankClicked() opens.
    screen->setTeamP(true);
    open(screen, u"ID_GO_NEW_TEAM_PERSONAL_RANK_OPEN"_s);
}

#include "moc_ranklistviewcontroller.cpp"
