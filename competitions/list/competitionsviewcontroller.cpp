/*
 * Keeps the list of competitions and opens the screen for a tapped one. Rows come from the cache
 * file or from the service's reply; both are built on a worker and put into m_competitions on the
 * UI thread, where the table reads them through the data source methods. Two counters settle
 * races: m_listEpoch stops a slow cache read from replacing a newer list, and m_latestReply drops
 * a reply that another has overtaken. viewDidLoad starts the cache read, and viewWillAppear asks
 * the service when the last success is too old.
 */
#include "competitionsviewcontroller.h"

#include "competitionscell.h"
#include "competitionsnobeginviewcontroller.h"

#include "competitions/ranking/matchscreens.h"
#include "competitions/ranking/ranklistviewcontroller.h"
#include "competitions/ranking/rankingscreens.h"

#include "home/walking/walkingviewcontroller.h"
#include "platform/backgroundwork.h"
#include "platform/clock.h"
#include "platform/documents.h"
#include "platform/kits/analyticskit.h"
#include "platform/notificationcenter.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/cachefile.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "steps/device/utildevice.h"
#include "platform/ui/shownlabel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QResizeEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

// The cache file is the service's own text; a larger one is not ours.
constexpr qint64 kMaxCacheBytes = 16 * 1024 * 1024;

// The walking home screen: first screen of the first tab.

} // namespace

// Start time and status come before the type, so a competition that is still to start, or whose
// status is not open, gets the NotBegun page whatever its kind. A start equal to now counts as
// begun: with startTime 1000, a clock at 999.5 gives NotBegun and one at 1000.0 goes on to the
// type.
CompetitionsViewController::Route CompetitionsViewController::routeFor(const MatchInfo &match, double nowSeconds)
{
    if (double(match.startTime()) > nowSeconds || match.status() != MatchInfo::kStatusOpen)
        return Route::NotBegun;
    switch (match.type()) {
    case MatchInfo::Standard:
        return Route::Standard;
    case MatchInfo::National:
        return Route::National;
    case MatchInfo::Individual:
        if (match.way() == MatchInfo::Attainment)
            return Route::PersonGoal;
        return match.way() == MatchInfo::Mileage ? Route::PersonMileage : Route::Nothing;
    case MatchInfo::Team:
        if (match.way() == MatchInfo::Attainment)
            return Route::TeamGoal;
        return match.way() == MatchInfo::Mileage ? Route::TeamMileage : Route::Nothing;
    // An unknown type ends like an unknown way of an Individual or Team competition: no screen, so
    // the tap opens nothing.
    default:
        return Route::Nothing;
    }
}

QString CompetitionsViewController::routeEvent(Route route)
{
    switch (route) {
    case Route::National:
        return QStringLiteral("ID_GO_NEW_NATIONAL_MATCH_OPEN");
    case Route::PersonGoal:
        return QStringLiteral("ID_GO_NEW_PERSON_STANDARD_MATCH_OPEN");
    case Route::PersonMileage:
        return QStringLiteral("ID_GO_NEW_PERSON_MILEAGE_MATCH_OPEN");
    case Route::TeamGoal:
        return QStringLiteral("ID_GO_NEW_TEAM_STANDARD_MATCH_OPEN");
    case Route::TeamMileage:
        return QStringLiteral("ID_GO_NEW_TEAM_MILEAGE_MATCH_OPEN");
    // NotBegun, Standard and Nothing have no event; the caller tests for the empty string before
    // sending.
    default:
        return {};
    }
}

namespace {

// The competition is set before the screen is handed out, because a screen such as
// CompetitionsNoBeginViewController reads it once, when its view loads. The screen has no parent
// yet: the caller must push it or delete it.
template<typename Screen>
ViewController *made(const MatchInfoPtr &match)
{
    auto *screen = new Screen;
    screen->setMatch(match);
    return screen;
}

} // namespace

ViewController *CompetitionsViewController::screenFor(Route route, const MatchInfoPtr &match)
{
    switch (route) {
    case Route::NotBegun:
        return made<CompetitionsNoBeginViewController>(match);
    case Route::Standard:
        return made<RankViewController>(match);
    case Route::National:
        return made<RankListViewController>(match);
    case Route::PersonGoal:
        return made<PersonGoalViewController>(match);
    case Route::PersonMileage:
        return made<PersonMileageViewController>(match);
    case Route::TeamGoal:
        return made<TeamGoalViewController>(match);
    case Route::TeamMileage:
        return made<TeamMileageViewController>(match);
    case Route::Nothing:
        break;
    }
    return nullptr;
}

CompetitionsViewController::CompetitionsViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("CompetitionsViewController"));
}

CompetitionsViewController::~CompetitionsViewController() = default;

void CompetitionsViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    setStyleSheet(QStringLiteral("CompetitionsViewController { background: #f5f5f5; }"));
    m_tableView = new TableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    // The table may ask for rows before there is a list; numberOfRows answers 0 then.
    m_tableView->setDataSource(this);
    connect(m_tableView, &TableView::didSelectRow, this, &CompetitionsViewController::didSelectRow);
    m_remindView = new ShownLabel(QStringLiteral("暂无竞赛"), this);
    m_remindView->setObjectName(QStringLiteral("remindView"));
    m_remindView->setAlignment(Qt::AlignCenter);
    m_remindView->setStyleSheet(QStringLiteral("color: #999999; font-size: 15px;"));
    // Stays hidden until showMatchList has a reply to judge by, so an empty list during the first
    // load does not claim that there are no competitions.
    m_remindView->hide();
    // Needs the table, since the header is added to its content.
    refreshSetting();
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("notification_login_success"),
                                                    [this](const Notification &) { loginSuccess(); });
    restoreCache();
    layoutViews();
    m_tableView->reloadData();
}

void CompetitionsViewController::refreshSetting()
{
    m_refreshHeader = new RefreshHeaderView;
    m_refreshHeader->setObjectName(QStringLiteral("refreshHeader"));
    m_refreshHeader->setDelegate(this);
    // A top of minus the table's height puts the header just above the first row, out of sight
    // until the content is pulled down. layoutViews sets the frame again whenever the table's size
    // changes.
    m_tableView->addContentSubview(m_refreshHeader, QRect(0, -m_tableView->height(), width(), m_tableView->height()));
    connect(m_tableView, &DragScrollView::didScroll, this,
            [this] { m_refreshHeader->scrollViewDidScroll(m_tableView); });
    connect(m_tableView, &DragScrollView::didEndDragging, this,
            [this] { m_refreshHeader->scrollViewDidEndDragging(m_tableView); });
}

void CompetitionsViewController::restoreCache()
{
    // An empty list, not nullopt.
    m_competitions.emplace();
    // The file may hold thousands of competitions: it is read and built off the UI thread,
    // under the loading view. A list shown meanwhile (a reply's, a login's) is the newer word.
    const int epoch = m_listEpoch;
    // Tells loadData that the loading view is already up, so an appearance during the read does
    // not show it again.
    m_restoring = true;
    showLoadingView();
    // The path and the time are captured here, on the UI thread, so the worker uses its own copies
    // and touches no member.
    BackgroundWork::run(
        this, kCacheLabel, [path = Documents::path(cacheFileName()), now = Clock::current()->nowSeconds()] {
            return restoredMatches(path, now);
        },
        [this, epoch](std::vector<MatchInfoPtr> matches) {
            m_restoring = false;
            // Rows of the cache are the list to use while the reply comes: they take touches.
            const bool current = epoch == m_listEpoch;
            // The loading view has to stay when a request is still out and the cache gave nothing
            // to show, or when its rows are outdated; the reply or its failure hides it later.
            if (!m_loading || (current && !matches.empty()))
                hideLoadingView();
            if (!current)
                return;
            // m_listEpoch is left alone, as these rows do not count as a newer list.
            m_competitions = std::move(matches);
            m_tableView->reloadData();
        });
}

// A file that cannot be read or parsed, or that holds something other than an array, gives an
// empty list, so a damaged cache costs no more than the early rows.
std::vector<MatchInfoPtr> CompetitionsViewController::restoredMatches(const QString &filePath, double nowSeconds)
{
    BackgroundWork::probeHere(kCacheBuiltLabel);
    std::vector<MatchInfoPtr> matches;
    // The file holds the reply's own "info" text, so it is read by the reply's decoder.
    const std::optional<QByteArray> text = Documents::readFile(filePath, kMaxCacheBytes);
    if (!text)
        return matches;
    const std::optional<ReplyValue> stored = ReplyValue::parse(*text);
    if (!stored || !stored->isArray())
        return matches;
    matches.reserve(std::size_t(stored->size()));
    for (const ReplyValue &entry : *stored)
        matches.push_back(std::make_shared<const MatchInfo>(entry, nullptr, nowSeconds));
    return matches;
}

void CompetitionsViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    // Comes before the reload below because heightForRow reads the table's width, which must be
    // the new one by then. A resize can also arrive before viewDidLoad, hence the null tests here
    // and in layoutViews.
    layoutViews();
    // Rows are as high as a share of the width.
    if (m_tableView && event->oldSize().width() != width())
        m_tableView->reloadData();
}

void CompetitionsViewController::layoutViews()
{
    if (!m_tableView)
        return;
    const int top = kStatusStripHeight;
    m_tableView->setGeometry(0, top, width(), std::max(0, height() - top));
    m_remindView->setGeometry(0, top + 100, width(), 40);
    // The header's top depends on the table's height, so it has to follow the geometry set above.
    m_tableView->setContentSubviewFrame(m_refreshHeader, QRect(0, -m_tableView->height(), width(), m_tableView->height()));
}

void CompetitionsViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_COME_MAIN_COMPETITION"));
    MatchViewController::setMainTabBarVisible(this, true);
    // A list loaded ahead of now is from before the clock was set back: its age is unknown.
    const double age = Clock::current()->nowSeconds() - m_updateTime;
    // After a success at 10000, an appearance at 13600 (age 3600) keeps the list, while 13601
    // reloads it and so does 9990, with its age of -10. m_updateTime starts at 0, so the first
    // appearance loads.
    if (age > kReloadAge || age < 0)
        loadData();
    checkPendingUpload();
}

void CompetitionsViewController::checkPendingUpload()
{
    MatchViewController::checkPendingUpload(this);
}

void CompetitionsViewController::loadData()
{
    // Returns before any flag or view is touched, so without a member nothing is left waiting for
    // a reply.
    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->userId() == 0)
        return;
    // While the cache is read the loading view is up already; rows shown (the cache's) stay
    // in reach while the reply comes.
    if (!m_isRefresh && !m_restoring && (!m_competitions || m_competitions->empty()))
        showLoadingView();
    // Read by restoreCache when its rows are ready and by the refresh header through its delegate;
    // endRefreshing clears it.
    m_loading = true;
    const QVariantMap fields{{QStringLiteral("func"), QStringLiteral("match_list")},
                             {QStringLiteral("user_id"), QString::asprintf("%i", member->userId())},
                             {QStringLiteral("vcode"), member->vcode()},
                             {QStringLiteral("params"), QStringLiteral("")},
                             {QStringLiteral("version"), QCoreApplication::applicationVersion()}};
    APIClient::sharedClient()->requestPath(
        {}, fields, [this](const ReplyValue &reply) { received(reply); },
        [this](const APIError &) {
            // A failed request keeps the rows and m_updateTime as they are, so the next appearance
            // may try again.
            endRefreshing();
            hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void CompetitionsViewController::received(const ReplyValue &reply)
{
    // Taken on arrival and used for both the filter and m_updateTime, so the list's age does not
    // depend on how long the rows took to build.
    const double now = Clock::current()->nowSeconds();
    // If reply 2 arrives while reply 1 is still being read, reply 1 is dropped whichever work ends
    // first, because the number compared later is already 2.
    const int serial = ++m_latestReply;
    // The status is read here, on the UI thread: what it starts (the forced re-login) changes
    // the app's state. The worker reads the rows alone.
    const bool success = ResponseState::responseStateWithDic(reply).isSuccess();
    BackgroundWork::run(
        this, kRowsLabel,
        [reply, now, success] {
            MatchPage page;
            page.success = success;
            if (page.success) {
                page.info = objectForKeyNotNull(reply, "info"_L1);
                page.shown = shownMatches(page.info, now);
            }
            return page;
        },
        [this, serial, now](MatchPage page) {
            // Replies are shown in the order they came; one overtaken while it was read is not.
            if (serial != m_latestReply)
                return;
            hideLoadingView();
            if (page.success) {
                // Set for a success without entries too: an empty answer is as fresh as a full one
                // and is not asked for again within the hour.
                m_updateTime = now;
                // Unfiltered and as sent: a competition shown later is in the file already.
                if (page.shown)
                    CacheFile::writeLater(Documents::path(cacheFileName()), page.info);
                // Must follow the write above, which tests page.shown before it is moved away.
                showMatchList(std::move(page.shown));
            }
            // Reached for an unsuccessful status as well, so the pull-down header closes even when
            // the list stays as it was.
            endRefreshing();
        });
}

// The two kinds of "nothing" differ. No entries gives nullopt, and the caller keeps its old list;
// entries of which none is shown now give an empty vector, which replaces the list. Of three
// entries with one not shown, two become rows.
std::optional<std::vector<MatchInfoPtr>> CompetitionsViewController::shownMatches(const ReplyValue &info,
                                                                                 double nowSeconds)
{
    if (!info.isArray() || info.isEmpty())
        return std::nullopt;
    BackgroundWork::probeHere(kRowsBuiltLabel);
    std::vector<MatchInfoPtr> shown;
    shown.reserve(std::size_t(info.size()));
    for (const ReplyValue &entry : info) {
        auto match = std::make_shared<const MatchInfo>(entry, nullptr, nowSeconds);
        if (match->isShown(nowSeconds))
            shown.push_back(std::move(match));
    }
    return shown;
}

void CompetitionsViewController::showMatchList(std::optional<std::vector<MatchInfoPtr>> matches)
{
    // With nullopt the epoch stays too, so a cache read still under way may yet supply its rows.
    if (matches) {
        m_competitions = std::move(matches);
        ++m_listEpoch;
    }
    m_remindView->setVisible(!m_competitions || m_competitions->empty());
    m_tableView->reloadData();
}

void CompetitionsViewController::endRefreshing()
{
    // Cleared before the header is told, so its delegate already answers that loading is over.
    m_loading = false;
    if (m_refreshHeader && m_tableView)
        m_refreshHeader->scrollViewDataSourceDidFinishedLoading(m_tableView);
}

void CompetitionsViewController::headerRereshing()
{
    m_isRefresh = true;
    loadData();
}

void CompetitionsViewController::loginSuccess()
{
    // Drops the rows of whoever was signed in before. The new epoch makes a cache read still under
    // way discard its result, and the table is reloaded at once so that it holds no rows of the
    // dropped list while the request runs.
    m_competitions.reset();
    ++m_listEpoch;
    m_tableView->reloadData();
    loadData();
}

QDateTime CompetitionsViewController::refreshHeaderDataSourceLastUpdated() const
{
    return Clock::current()->now();
}

int CompetitionsViewController::numberOfRows(const TableView *, int) const
{
    // Zero rows for a missing list is what lets cellForRow use m_competitions without a test.
    return m_competitions ? int(m_competitions->size()) : 0;
}

int CompetitionsViewController::heightForRow(const TableView *tableView, const IndexPath &) const
{
    // A table 320 wide gets rows of 320 / 2.6 = 123.1, cut to 123.
    return int(tableView->width() / kRowRatio);
}

TableViewCell *CompetitionsViewController::cellForRow(TableView *tableView, const IndexPath &path)
{
    // The cast relies on this identifier being used for CompetitionsCell alone. A reused cell
    // still carries another competition, which updateUIWithModel overwrites in full.
    auto *cell = static_cast<CompetitionsCell *>(tableView->dequeueReusableCell(CompetitionsCell::identifier()));
    if (!cell)
        cell = new CompetitionsCell;
    const std::vector<MatchInfoPtr> &list = *m_competitions;
    cell->updateUIWithModel(*list[std::size_t(path.row)], path, int(list.size()));
    return cell;
}

QWidget *CompetitionsViewController::viewForFooter(TableView *, int)
{
    // An empty widget, as high as heightForFooter says, leaves a gap under the last card.
    return new QWidget;
}

int CompetitionsViewController::heightForFooter(const TableView *, int) const
{
    return 10;
}

void CompetitionsViewController::didSelectRow(const IndexPath &path)
{
    // Comes before the early returns, so the card does not stay selected when no screen opens.
    m_tableView->deselectRow(path);
    if (!m_competitions || path.row < 0 || std::size_t(path.row) >= m_competitions->size())
        return;
    // A shared pointer of its own keeps the competition alive even if the list is replaced
    // meanwhile.
    const MatchInfoPtr match = (*m_competitions)[std::size_t(path.row)];
    // Judged by the time of the tap, not of the load: a competition that has started since the
    // list was built opens its running screen if its status is open.
    const Route route = routeFor(*match, Clock::current()->nowSeconds());
    ViewController *screen = screenFor(route, match);
    NavigationController *nav = navigationController();
    if (!screen || !nav) {
        // Without a navigation controller nobody takes the screen over, so it is deleted here; for
        // Route::Nothing it is null and the delete does nothing.
        delete screen;
        return;
    }
    nav->pushViewController(screen, true);
    if (const QString event = routeEvent(route); !event.isEmpty())
        AnalyticsKit::instance().event(event);
}

#include "moc_competitionsviewcontroller.cpp"
