/*
 * Shows today's step ranking of the member's group or organisation as a header over a table, with
 * likes, a seven-day chart under an opened row and a share card. Data arrives in two stages: the
 * list reply is decoded on a background worker and shown, and then the member's own rank is
 * requested and merged into the list, the header and the card. The row models are shared pointers,
 * so an edit to one is seen wherever it is held, and pointer equality between the self and my-rank
 * models marks that the own rank has answered. One chart widget moves between cells, following the
 * expanded index path.
 */
#include "todayrankviewcontroller.h"

#include "community/personal/personalnoveltyviewcontroller.h"
#include "competitions/chart/sevendaychartview.h"
#include "competitions/models/todayrankmodel.h"
#include "competitions/ranking/matchscreens.h"
#include "competitions/ranking/shareweixinviewcontroller.h"
#include "competitions/views/navbar.h"
#include "platform/backgroundwork.h"
#include "platform/kits/analyticskit.h"
#include "platform/kits/sharekit.h"
#include "platform/ui/images.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/app/memberfields.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfigure.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcTodayRank, "korvane.todayrank")

constexpr int kHeaderHeight = 120;
// A day's steps no walker reaches, and more places than any ranking holds.
constexpr qint64 kMaxDaySteps = 480000;
// Also the ceiling when placeOwnRow() renumbers the rows it passes.
constexpr qint64 kMaxRank = 10000000;
// A like count is a signed 64-bit count: a like on the largest stays at it.
constexpr qint64 kMaxLikes = std::numeric_limits<qint64>::max();
// Height of a closed list row; the expanded height and the own row's height come from
// TodayRankCell.
constexpr int kListRowHeight = 62;
// Where the chart starts inside an expanded cell, measured from the cell's top.
constexpr int kChartTop = 57;

/// The text, or "--" when it is empty.
QString orDashes(const QString &text)
{
    return text.isEmpty() ? u"--"_s : text;
}

// May be null, so callers check it before reading a field.
std::shared_ptr<UserInfo> member()
{
    return AppDelegate::instance().userInfo();
}

// 0 when there is no member.
qint64 memberId()
{
    const auto m = member();
    return m ? m->userId() : 0;
}

// Compares ids as numbers, since rows keep theirs as text. A null row is nobody's, which lets this
// serve directly as a search predicate.
bool isMembers(const TodayRankViewController::ModelPtr &row)
{
    return row && integerOf(row->userID) == memberId();
}

/// What a reply's figure holds: nothing (missing or null), a whole number in range, or
/// anything else.
struct Figure {
    enum class Kind { Absent, Valid, Invalid } kind = Kind::Absent;
    // Stays 0 for Absent and for Invalid, so a count may be read without looking at the kind.
    // Where an unreadable figure must differ from a real 0, as with the steps in
    // rankingFromInfo(), test the kind first.
    qint64 value = 0;

    /// The figure as shown: its decimal text, "--" for one that is not a figure, and the
    /// null text for an absent one.
    QString text() const
    {
        // The absent case gives a null string, not just an empty one: placeOwnRow() and
        // updateHeaderData() test isNull() on the rank to tell "no rank sent" from an unreadable
        // "--".
        return kind == Kind::Valid ? QString::number(value) : kind == Kind::Invalid ? u"--"_s : QString();
    }
};

/// @p value read as a whole number within [@p low, @p high] (integerFigure()).
Figure figureOf(const ReplyValue &value, qint64 low, qint64 high)
{
    // Missing and null are told apart from bad input here, before parsing. With the day's limit of
    // 480000, a pace of 480000 is Valid, 480001 is Invalid and shows "--", and null is Absent.
    if (value.isUndefined() || value.isNull())
        return {};
    const std::optional<qint64> number = integerFigure(value, low, high);
    if (!number)
        return {Figure::Kind::Invalid, 0};
    return {Figure::Kind::Valid, *number};
}

} // namespace

namespace {

/// One entry, key by key, in one pass; also gives the member id, the steps and the likes as
/// numbers.
TodayRankViewController::ModelPtr decodeEntry(const ReplyValue &entry, qint64 *userId, Figure *steps, Figure *likes)
{
    // The outputs are reset along with the new model, so a key the entry lacks leaves 0 or Absent
    // behind and nothing carried over from the caller.
    auto model = std::make_shared<TodayRankModel>();
    *userId = 0;
    *steps = {};
    *likes = {};
    // An entry that is no object gives a blank model with id 0 and absent steps, which
    // rankingFromInfo() then leaves out of the rows.
    if (!entry.isObject())
        return model;
    // Walks the members once and compares keys, instead of looking up eight keys per entry; keys
    // not named here are skipped.
    for (const auto &member : entry.members()) {
        const ReplyValue &v = member.value();
        if (member.hasKey("name"_L1)) {
            model->name = textValueOf(v);
        } else if (member.hasKey("icon"_L1)) {
            model->icon = textValueOf(v);
        } else if (member.hasKey("rank"_L1)) {
            model->rank = textValueOf(v);
        } else if (member.hasKey("user_id"_L1)) {
            model->userID = textValueOf(v);
            *userId = int64ValueOf(v);
        } else if (member.hasKey("pace"_L1)) {
            *steps = figureOf(v, 0, kMaxDaySteps);
            // match_avg carries today's steps on this screen: decimal text, "--", or null when the
            // key is missing.
            model->match_avg = steps->text();
        } else if (member.hasKey("group_name"_L1)) {
            model->groupName = textValueOf(v);
        } else if (member.hasKey("praise_count"_L1)) {
            // Anything but a count in range is no likes.
            *likes = figureOf(v, 0, kMaxLikes);
            model->praiseCount = likes->value;
        } else if (member.hasKey("is_praise"_L1)) {
            model->isPraise = int64ValueOf(v);
        }
    }
    return model;
}

} // namespace

// The same decoding as for the whole list, for one entry; the numeric results are dropped because
// the model already holds their text.
TodayRankViewController::ModelPtr TodayRankViewController::modelWithDic(const ReplyValue &entry)
{
    qint64 userId = 0;
    Figure steps;
    Figure likes;
    return decodeEntry(entry, &userId, &steps, &likes);
}

// Runs on a background worker, so it works from its arguments alone and touches no widget or
// screen state; the member's id is passed in for that reason. A reply whose info is no array gives
// an empty ranking, which showRanking() turns into the placeholder row.
TodayRankViewController::Ranking TodayRankViewController::rankingFromInfo(const ReplyValue &info, qint64 memberId)
{
    Ranking ranking;
    if (!info.isArray())
        return ranking;
    BackgroundWork::probeHere(kRowsBuiltLabel);
    ranking.rows.reserve(info.size());
    // Counts every entry of the reply, listed or not, so ownIndex is a place in the reply and not
    // in rows. For paces 9000, 0 and 8000 with the member third, ownIndex is 2 while the row
    // stands at 1 in rows.
    int index = 0;
    int unreadable = 0;
    int unreadableLikes = 0;
    for (const ReplyValue &entry : info) {
        qint64 userId = 0;
        Figure steps;
        Figure likes;
        ModelPtr model = decodeEntry(entry, &userId, &steps, &likes);
        if (likes.kind == Figure::Kind::Invalid)
            ++unreadableLikes;
        // Kept before the steps are checked, so a member with no steps today still has an own
        // model though no row. When the member is listed, own and the row are the same object.
        if (userId == memberId) {
            ranking.own = model;
            ranking.ownIndex = index;
        }
        // Members without steps today are not listed; steps that are no count show as "--".
        if (steps.kind == Figure::Kind::Invalid)
            ++unreadable;
        if (steps.kind == Figure::Kind::Invalid || steps.value != 0)
            ranking.rows.append(std::move(model));
        ++index;
    }
    // Counted in the loop and logged once per reply, so a long list with bad figures doesn't flood
    // the log.
    if (unreadable > 0)
        qCWarning(lcTodayRank) << "today's ranking:" << unreadable << "entries' steps are no day's count; shown as --";
    if (unreadableLikes > 0)
        qCWarning(lcTodayRank) << "today's ranking:" << unreadableLikes << "entries' likes are no count; shown as none";
    return ranking;
}

TodayRankViewController::TodayRankViewController(int type, std::optional<TodayRankSummaryModel> summary,
                                                 TodayRankViewControllerDelegate *delegate, QWidget *parent)
    : FQBaseViewController(parent)
    , m_type(type)
    , m_todayModel(std::move(summary))
    , m_delegate(delegate)
{
    // The style sheet set in viewDidLoad() selects the screen by this name; change both together.
    setObjectName(u"TodayRankViewController"_s);
    setHidesBottomBarWhenPushed(true);
}

TodayRankViewController::~TodayRankViewController() = default;

SevenDayChartView *TodayRankViewController::chartView() const
{
    return m_chartView;
}

void TodayRankViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    setStyleSheet(u"#TodayRankViewController { background: #f5f5f5; }"_s);
    // Creates the labels, the share button and the table that the rest of this method fills, so it
    // has to come first.
    buildHeader();
    m_shareWXBtn->setVisible(ShareKit::instance().isWXAppInstalled());

    // Without a summary an empty one stands in, and orDashes() shows its fields as "--" until the
    // replies arrive.
    const TodayRankSummaryModel summary = m_todayModel.value_or(TodayRankSummaryModel());
    m_matchNameLabel->setText(orDashes(summary.matchName));
    m_myRankLabel->setText(orDashes(summary.matchRank));
    m_allStepsLabel->setText(orDashes(summary.matchSteps));
    m_matchCountLabel->setText(orDashes(summary.matchNums));
    m_matchTimeLabel->setText(u"无期限"_s);
    // Types 1 and 2 replace the summary's name with a fixed title; another type keeps the name set
    // above.
    if (m_type == 1) {
        m_matchIconImageView->setPixmap(Images::named(u"todayGroupRank_image.png"_s, QSize(50, 50)));
        m_matchNameLabel->setText(u"今日小组排名"_s);
    } else if (m_type == 2) {
        m_matchIconImageView->setPixmap(Images::named(u"todayCompanyRank_image.png"_s, QSize(50, 50)));
        m_matchNameLabel->setText(u"今日机构排名"_s);
    }

    m_expandingIndexPath = {};
    // One hidden chart serves the whole table. cellForRow() places it in the expanded cell, and it
    // returns to this screen when the row is closed.
    m_chartView = new SevenDayChartView(MatchViewController::screenSizeOf(this).width(), this);
    m_chartView->hide();
    // Copied after the type has been settled, so the bar and the header show the same title.
    m_navBarTitle->setText(m_matchNameLabel->text());

    // The data source and the row signal are connected before the request goes out, so the table
    // can answer as soon as showRanking() reloads it.
    m_tableView->setDataSource(this);
    connect(m_tableView, &TableView::didSelectRow, this, &TodayRankViewController::didSelectRow);
    layoutScreen();
    loadTodayRankData();
}

void TodayRankViewController::buildHeader()
{
    // The first widget made; layoutScreen() takes a set m_navBar as the sign that the others exist
    // too, so nothing between here and the end of this method may trigger a layout.
    m_navBar = new NavBar(this, u"shareWXBtn"_s, u"分享"_s);
    connect(m_navBar->backButton(), &QPushButton::clicked, this, &TodayRankViewController::backAction);
    m_navBarTitle = m_navBar->titleLabel();
    m_navBarTitle->setObjectName(u"navBarTitle"_s);
    m_shareWXBtn = m_navBar->rightButton();
    connect(m_shareWXBtn, &QPushButton::clicked, this, &TodayRankViewController::shareWeiXinBtnClicked);

    m_headerView = new QWidget(this);
    m_headerView->setObjectName(u"headerView"_s);
    m_headerView->setStyleSheet(u"#headerView { background: white; }"_s);
    // Makes a child of m_headerView, so the header must exist by now. The object names matter:
    // layoutScreen() finds the captions by them.
    const auto label = [this](const char *name, const char *style) {
        auto *l = new ShownLabel(m_headerView);
        l->setObjectName(QLatin1String(name));
        // Names come from outside; as plain text, markup characters in them are shown literally
        // and not interpreted.
        l->setTextFormat(Qt::PlainText);
        l->setStyleSheet(QLatin1String(style));
        return l;
    };
    m_matchIconImageView = label("matchIconImageView", "");
    // Stretches the picture to the label's 50 by 50 box.
    m_matchIconImageView->setScaledContents(true);
    m_matchNameLabel = label("matchNameLabel", "color: #333333; font-size: 16px;");
    m_matchTimeLabel = label("matchTimeLabel", "color: #999999; font-size: 12px;");
    m_matchCountLabel = label("matchCountLabel", "color: #999999; font-size: 12px;");
    m_allStepsLabel = label("allStepsLabel", "color: #20c1d7; font-size: 20px;");
    m_myRankLabel = label("myRankLabel", "color: #20c1d7; font-size: 20px;");
    for (QLabel *l : std::initializer_list<QLabel *>{m_allStepsLabel, m_myRankLabel})
        l->setAlignment(Qt::AlignCenter);
    // The member count reads as a count: its caption stands right before it.
    auto *countCaption = label("matchCountCaption", "color: #999999; font-size: 12px;");
    countCaption->setText(u"参与人数："_s);
    auto *rankCaption = label("rankCaption", "color: #999999; font-size: 12px;");
    rankCaption->setText(u"我的排名"_s);
    auto *stepsCaption = label("stepsCaption", "color: #999999; font-size: 12px;");
    stepsCaption->setText(u"今日步数"_s);
    for (QLabel *l : std::initializer_list<QLabel *>{rankCaption, stepsCaption})
        l->setAlignment(Qt::AlignCenter);

    m_tableView = new TableView(this);
    m_tableView->setObjectName(u"tableView"_s);
    m_remindImageView = new ShownLabel(this);
    m_remindImageView->setObjectName(u"remindImageView"_s);
    m_remindImageView->setPixmap(Images::named(u"today_rank_remind"_s));
    m_remindImageView->setAlignment(Qt::AlignCenter);
    m_remindImageView->hide();
}

void TodayRankViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    layoutScreen();
}

void TodayRankViewController::layoutScreen()
{
    // A resize can arrive before viewDidLoad() has built the widgets; there is nothing to place
    // then, and viewDidLoad() calls this again itself.
    if (!m_navBar)
        return;
    const int w = width();
    const int top = statusLucency() ? 0 : kStatusStripHeight;
    m_navBar->setGeometry(0, top, w, NavBar::kHeight);
    const int headerTop = top + NavBar::kHeight;
    m_headerView->setGeometry(0, headerTop, w, kHeaderHeight);
    m_matchIconImageView->setGeometry(15, 12, 50, 50);
    m_matchNameLabel->setGeometry(75, 12, w - 90, 22);
    // The line under the name is split in two: the time on the left, the count with its caption on
    // the right. At a width of 375, half is 142, the caption starts at 217 and the count at 277
    // with 82 left for it.
    const int half = (w - 90) / 2;
    constexpr int kCountCaptionWidth = 60; // five characters of 12 points
    m_matchTimeLabel->setGeometry(75, 38, half, 18);
    m_headerView->findChild<QLabel *>(u"matchCountCaption"_s)->setGeometry(75 + half, 38, kCountCaptionWidth, 18);
    m_matchCountLabel->setGeometry(75 + half + kCountCaptionWidth, 38, half - kCountCaptionWidth, 18);
    m_myRankLabel->setGeometry(0, 70, w / 2, 26);
    m_allStepsLabel->setGeometry(w / 2, 70, w / 2, 26);
    m_headerView->findChild<QLabel *>(u"rankCaption"_s)->setGeometry(0, 96, w / 2, 18);
    m_headerView->findChild<QLabel *>(u"stepsCaption"_s)->setGeometry(w / 2, 96, w / 2, 18);
    const int tableTop = headerTop + kHeaderHeight + 8;
    // Clamped so that a window shorter than the header gives an empty table and not a negative
    // height.
    m_tableView->setGeometry(0, tableTop, w, std::max(0, height() - tableTop));
    // Lies over the table, not below it, which is why showRanking() raises it.
    m_remindImageView->setGeometry(0, tableTop + 75 + 20, w, 160);
}

void TodayRankViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    MatchViewController::setMainTabBarVisible(this, false);
    MatchViewController::checkPendingUpload(this);
}

void TodayRankViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    // The delegate is optional, so it is looked up and checked at the moment of use.
    if (auto *delegate = m_delegate.get())
        delegate->refreshTodayRankData();
}

// A fresh model on each call, with icon, name and group only; callers add the id, steps and rank.
// That each call gives a new object matters, because other methods compare these models by
// pointer.
TodayRankViewController::ModelPtr TodayRankViewController::memberModel() const
{
    auto model = std::make_shared<TodayRankModel>();
    if (const auto m = member()) {
        model->icon = m->icon();
        model->name = m->name();
        model->groupName = m->groupName();
    }
    return model;
}

// Null without a summary, so the text can be passed on without testing m_todayModel.
QString TodayRankViewController::summarySteps() const
{
    return m_todayModel ? m_todayModel->matchSteps : QString();
}

void TodayRankViewController::loadTodayRankData()
{
    showLoadingView();
    // Type 1 asks for the group's ranking; any other type asks for the organisation's.
    const QVariantMap fields = memberFields(m_type == 1 ? u"today_group_rank"_s : u"today_comp_rank"_s);
    APIClient::sharedClient()->requestPath(
        {}, fields, [this](const ReplyValue &reply) { receivedRanking(reply); },
        [this](const APIError &) {
            hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void TodayRankViewController::receivedRanking(const ReplyValue &reply)
{
    // On a refused reply the table stays as it is, and the own rank is not requested, since that
    // starts from showRanking().
    if (!ResponseState::responseStateWithDic(reply).isSuccess()) {
        hideLoadingView();
        return;
    }
    // A whole organisation's rows: read off the UI thread, shown when ready.
    BackgroundWork::run(
        this, kRowsLabel,
        [info = objectForKeyNotNull(reply, "info"_L1), member = memberId()] { return rankingFromInfo(info, member); },
        [this](Ranking ranking) {
            hideLoadingView();
            showRanking(std::move(ranking));
        });
}

void TodayRankViewController::showRanking(Ranking ranking)
{
    // A reply without the member leaves the earlier own model and index in place; if there is
    // none, cellForRow() builds one from the summary.
    if (ranking.own) {
        m_myRankModel = ranking.own;
        m_myRankIndex = ranking.ownIndex;
    }
    m_todayArray = std::move(ranking.rows);
    if (m_todayArray.isEmpty()) {
        // Nobody has steps yet: the member stands alone with the opener's figure.
        auto placeholder = memberModel();
        placeholder->match_avg = summarySteps();
        // Sets the id as text so that isMembers() and numberOfSections() recognise the placeholder
        // as the member's row.
        placeholder->userID = QString::asprintf("%d", int(memberId()));
        m_selfModel = placeholder;
        m_todayArray.append(placeholder);
    }
    // Compared by pointer: the hint appears for the placeholder made just above, not for a ranking
    // that happens to hold one real row.
    m_remindImageView->setVisible(m_todayArray.size() == 1 && m_todayArray.first() == m_selfModel);
    m_remindImageView->raise();
    // Started after the list is in place, because the reply edits m_todayArray through
    // placeOwnRow(). The header and the table are filled from the list meanwhile.
    loadSelfTodayRankData();
    updateHeaderData();
    m_tableView->reloadData();
}

void TodayRankViewController::loadSelfTodayRankData()
{
    // The own rank needs a member with a vcode; without one the screen keeps the list's figures.
    const auto m = member();
    if (!m || m->vcode().isEmpty())
        return;
    QVariantMap fields = memberFields(u"today_self_rank"_s);
    fields.insert(u"type"_s, QString::number(m_type));
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this](const ReplyValue &reply) {
            if (!ResponseState::responseStateWithDic(reply).isSuccess())
                return;
            const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
            const Figure steps = figureOf(objectForKeyNotNull(info, "pace"_L1), 0, kMaxDaySteps);
            // Places start at 1, so a rank of 0 is Invalid and shows "--", whereas 0 is a valid
            // step count.
            const Figure rank = figureOf(objectForKeyNotNull(info, "rank"_L1), 1, kMaxRank);
            if (steps.kind == Figure::Kind::Invalid || rank.kind == Figure::Kind::Invalid)
                qCWarning(lcTodayRank) << "the member's own rank: a figure that is no count is shown as --"
                                       << "(steps" << (steps.kind == Figure::Kind::Invalid) << "rank"
                                       << (rank.kind == Figure::Kind::Invalid) << ")";
            auto own = memberModel();
            // Missing steps and unreadable steps both end up as "--" here; for the rank the two
            // stay apart, as null and "--".
            own->match_avg = orDashes(steps.text());
            // A place that comes with steps that are no count is no place either.
            own->rank = steps.kind == Figure::Kind::Invalid ? u"--"_s : rank.text();
            const Figure likes = figureOf(objectForKeyNotNull(info, "praise_count"_L1), 0, kMaxLikes);
            if (likes.kind == Figure::Kind::Invalid)
                qCWarning(lcTodayRank) << "the member's own likes are no count; shown as none";
            own->praiseCount = likes.value;
            own->userID = QString::asprintf("%d", int(memberId()));
            // Both members must point to this same object: updateHeaderData() reads their equality
            // as "the own rank has answered". Giving each its own copy would send the header back
            // to the list's figures.
            m_selfModel = own;
            m_myRankModel = own;
            // The own rank is the latest word on the member: the list row, the header and the
            // share card say its figures, so the member has one rank and one count on screen.
            placeOwnRow(own);
            updateHeaderData();
            m_tableView->reloadData();
        },
        [this](const APIError &) { showNetworkNotAvailable(); }, this);
}

// Writes the own steps and rank into the member's list row and moves that row to its rank. It
// changes only the list and the expanded path, so the caller reloads the table afterwards. A
// member who is not listed is not added.
void TodayRankViewController::placeOwnRow(const ModelPtr &own)
{
    const auto listed = std::find_if(m_todayArray.begin(), m_todayArray.end(), isMembers);
    if (listed == m_todayArray.end())
        return;
    const ModelPtr row = *listed;
    row->match_avg = own->match_avg;
    // No rank was sent: the steps are updated, but the row keeps its rank and place.
    if (own->rank.isNull())
        return;
    // Written before the check below, so an unreadable rank shows as "--" in the row although the
    // row doesn't move.
    row->rank = own->rank;
    const qint64 rank = integerOf(own->rank);
    if (rank < 1)
        return;
    // The row stands where its rank puts it; an expanded row stays expanded as it moves.
    const ModelPtr expanded = m_expandingIndexPath.isValid() ? m_todayArray.value(m_expandingIndexPath.row) : nullptr;
    const qsizetype from = listed - m_todayArray.begin();
    // A rank beyond the list goes to its end: rank 50 among 10 rows gives index 9.
    const qsizetype to = std::min<qsizetype>(rank - 1, m_todayArray.size() - 1);
    // The rows it passes move one place the other way, so no place shows twice and none is
    // skipped; a tie the service sent stays a tie. A row without a rank is numbered by its place.
    const qint64 passedBy = to < from ? 1 : -1;
    // Moving from index 4 to rank 2 makes to 1 and passedBy 1, so ranks 2, 3 and 4 at indexes 1 to
    // 3 become 3, 4 and 5. Moving from index 1 to rank 4 turns ranks 3 and 4 into 2 and 3. If from
    // equals to, the loop meets only the own row and changes nothing.
    for (qsizetype at = std::min(from, to); at <= std::max(from, to); ++at) {
        const ModelPtr &passed = m_todayArray.at(at);
        if (at == from || passed->rank.isEmpty())
            continue;
        // A rank that is no number in range, such as "--", is left as it stands.
        if (const std::optional<qint64> place = integerFigure(QStringView(passed->rank), 1, kMaxRank))
            passed->rank = QString::number(std::clamp(*place + passedBy, qint64(1), kMaxRank));
    }
    m_todayArray.move(from, to);
    // Found again by pointer after the move, as both the own row's move and its passing of others
    // can shift the expanded row.
    if (expanded)
        m_expandingIndexPath.row = int(m_todayArray.indexOf(expanded));
}

// Fills the rank and steps labels from the own reply if it has come, else from the member's
// position in the list. Where neither source has the member, the labels keep what they showed, at
// first the summary's figures.
void TodayRankViewController::updateHeaderData()
{
    // Once the own rank has answered, its figures are the member's wherever the member stands.
    if (m_selfModel && m_selfModel == m_myRankModel) {
        m_allStepsLabel->setText(orDashes(m_selfModel->match_avg));
        // When the reply gave steps but no rank, control falls through and the place is taken from
        // the list.
        if (!m_selfModel->rank.isNull()) {
            m_myRankLabel->setText(TodayRankCell::shownRank(*m_selfModel, m_myRankIndex));
            return;
        }
    }
    const qsizetype count = m_todayArray.size();
    if (count == 0)
        return;
    // Tries both ends before walking the middle; -1 means the member is not listed.
    qsizetype at = -1;
    if (isMembers(m_todayArray.first()))
        at = 0;
    else if (isMembers(m_todayArray.last()))
        at = count - 1;
    else
        for (qsizetype p = 1; p < count - 1 && at < 0; ++p)
            if (isMembers(m_todayArray.at(p)))
                at = p;
    if (at < 0)
        return;
    // Positions count from 0 and places from 1, so the first row reads "1".
    m_myRankLabel->setText(QString::number(at + 1));
    // The own row's figure once the own rank has answered, else the listed row's.
    const ModelPtr own = m_selfModel && m_selfModel == m_myRankModel ? m_selfModel : m_todayArray.at(at);
    m_allStepsLabel->setText(own->match_avg);
}

int TodayRankViewController::numberOfSections(const TableView *) const
{
    // A lone own row without steps would repeat what section 0 shows, so the list section is
    // dropped. Ids are compared, not pointers, because m_selfModel becomes a new object when the
    // own rank answers while the row stays the placeholder.
    if (m_todayArray.size() == 1 && m_selfModel && m_todayArray.first()->userID == m_selfModel->userID
        && integerOf(m_todayArray.first()->match_avg) == 0)
        return 1;
    return 2;
}

int TodayRankViewController::numberOfRows(const TableView *, int section) const
{
    // Section 0 is the member's own row and appears only once the list holds something; section 1
    // is the ranking.
    if (section == 0)
        return m_todayArray.isEmpty() ? 0 : 1;
    return int(m_todayArray.size());
}

int TodayRankViewController::heightForRow(const TableView *, const IndexPath &path) const
{
    if (path.section == 0)
        return TodayRankCell::kOwnRowHeight;
    // Must agree with cellForRow(), which uses the same path to decide where the chart goes.
    return path == m_expandingIndexPath ? TodayRankCell::kExpandedHeight : kListRowHeight;
}

bool TodayRankViewController::containsChartViewWithRankCell(const TableViewCell *cell) const
{
    // The chart's parent is the record of which cell holds it; no separate field has to be kept in
    // step.
    return m_chartView && cell && m_chartView->parentWidget() == cell;
}

TableViewCell *TodayRankViewController::cellForRow(TableView *tableView, const IndexPath &path)
{
    // The cast holds because this data source creates no other kind of cell.
    auto *cell = static_cast<TodayRankCell *>(tableView->dequeueReusableCell(TodayRankCell::identifier()));
    if (!cell)
        cell = new TodayRankCell;
    cell->setDelegate(this);
    if (path.section == 1 && path == m_expandingIndexPath) {
        cell->setExpanding(true);
        if (m_chartView)
            m_chartView->placeIn(cell, kChartTop);
    } else {
        cell->setExpanding(false);
        // A reused cell may still carry the chart from the row it showed before; hidden here, it
        // can't appear under a closed row.
        if (containsChartViewWithRankCell(cell))
            m_chartView->hide();
    }
    ModelPtr model;
    IndexPath shown = path;
    if (path.section == 1) {
        model = m_todayArray.value(path.row);
    } else {
        model = m_myRankModel;
        // Reached when the list came without the member and the own rank hasn't answered. The
        // summary supplies the figures: a matchRank of "5" gives index 4.
        if (!model) {
            model = memberModel();
            model->match_avg = summarySteps();
            m_myRankIndex = int(integerOf(m_todayModel ? m_todayModel->matchRank : QString())) - 1;
        }
        // Only numbers the own row (-1 when the rank is unknown); never an index into a list.
        shown = {0, m_myRankIndex};
    }
    const qint64 rank = integerOf(m_todayModel ? m_todayModel->matchRank : QString());
    cell->updateUIWithModel(model, shown, rank);
    return cell;
}

void TodayRankViewController::didSelectRow(const IndexPath &path)
{
    m_tableView->deselectRow(path);
    // The own row in section 0 doesn't open.
    if (path.section != 1)
        return;
    AnalyticsKit::instance().event(u"ID_GO_CLICK_COMPETION_QUERY_7_DAYS"_s);
    auto *cell = static_cast<TodayRankCell *>(m_tableView->cellForRow(path));
    if (cell && cell->expanding()) {
        cell->setExpanding(false);
        m_expandingIndexPath = {};
        if (m_chartView) {
            m_chartView->hide();
            // Takes the chart out of the cell, so the cell can be reused without it and
            // containsChartViewWithRankCell() no longer matches.
            m_chartView->setParent(this);
        }
        m_tableView->reloadData();
        return;
    }
    // Stored before the request: the reply's reload reads this path for the row's height and for
    // placing the chart, so the row grows when the data is there and not at the tap.
    m_expandingIndexPath = path;
    if (cell)
        cell->setExpanding(true);
    loadDetailForIndexPath(path);
}

void TodayRankViewController::loadDetailForIndexPath(const IndexPath &path)
{
    // value() gives null for a row outside the list, so a stale path ends here.
    const ModelPtr row = m_todayArray.value(path.row);
    if (!row)
        return;
    showLoadingView();
    QVariantMap fields = memberFields(u"every_day_pace"_s);
    fields.insert(u"type"_s, u"1"_s);
    fields.insert(u"check_id"_s, row->userID);
    // Numbers the requests so that only the latest one's reply is used. If row 3 is tapped and
    // then row 7, the reply for row 3 carries the lower number and is dropped even when it arrives
    // last.
    const int sequence = ++m_detailSequence;
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this, sequence](const ReplyValue &reply) {
            // Comes before the sequence check, so an outdated reply also takes the loading view
            // down.
            hideLoadingView();
            if (sequence != m_detailSequence)
                return;
            if (!ResponseState::responseStateWithDic(reply).isSuccess()) {
                showToast(u"请求错误"_s);
                return;
            }
            // The chart gets its data before the reload that places it in the cell.
            m_sevenDaysRankData = objectForKeyNotNull(reply, "info"_L1);
            if (m_chartView)
                m_chartView->showRankDetail(m_sevenDaysRankData);
            m_tableView->reloadData();
            // The row opened, where it stands now (the own rank may have moved it meanwhile).
            if (m_expandingIndexPath.isValid())
                m_tableView->scrollToRow(m_expandingIndexPath, TableView::ScrollPosition::Middle);
        },
        [this](const APIError &) {
            hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void TodayRankViewController::finishPhotoBtnClickWithModel(const ModelPtr &model)
{
    // Checked before the page is created, as a page that can't be pushed would have no owner.
    if (!model || !navigationController())
        return;
    auto *page = new PersonalNoveltyViewController;
    page->setUserID(int(integerOf(model->userID)));
    navigationController()->pushViewController(page, true);
}

void TodayRankViewController::finishGoodBtnClickedWithModel(const ModelPtr &model, QPushButton *selectedBtn,
                                                            QLabel *, const QString &, QLabel *)
{
    // A row whose like is on its way takes no second one.
    if (!member() || !model || !selectedBtn || isMembers(model) || selectedBtn->isChecked()
        || m_likesSent.contains(model->userID))
        return;
    // The tapped cell is that row's only until the table hands it out again (any reload): the
    // reply goes to the member's row by id, and whichever cell shows it then is drawn again.
    const QString liked = model->userID;
    // Entered before sending and removed on success, refusal and network error alike; a path that
    // forgot to remove it would block likes for that member until the screen is rebuilt.
    m_likesSent.insert(liked);
    QVariantMap fields = memberFields(u"rank_praise"_s);
    fields.insert(u"p_uid"_s, liked);
    fields.insert(u"params"_s, QString());
    fields.insert(u"p_type"_s, QString::asprintf("%d", m_type));
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this, liked](const ReplyValue &reply) {
            m_likesSent.remove(liked);
            if (intForKey(reply, "code"_L1) != 1) {
                showToast(u"点赞失败！"_s);
                return;
            }
            likeReplied(liked);
        },
        [this, liked](const APIError &) {
            m_likesSent.remove(liked);
            showNetworkNotAvailable();
        },
        this);
}

// Records an accepted like on the member's row and redraws it if it is visible. Rows off screen
// need no redraw, since cellForRow() reads the updated model when they next appear.
void TodayRankViewController::likeReplied(const QString &userId)
{
    for (const ModelPtr &row : std::as_const(m_todayArray)) {
        // A row the service already gave as liked (a list loaded since the tap) counts it.
        if (row->userID != userId || row->isPraise != 0)
            continue;
        row->isPraise = 1;
        // At the largest count the row is marked as liked but the number stays, because one more
        // would overflow.
        if (row->praiseCount < kMaxLikes)
            ++row->praiseCount;
    }
    QList<IndexPath> shown;
    for (const IndexPath &path : m_tableView->indexPathsForVisibleRows()) {
        // Section 0 is passed over: its row number is no index into m_todayArray.
        const ModelPtr row = path.section == 1 ? m_todayArray.value(path.row) : nullptr;
        if (row && row->userID == userId)
            shown << path;
    }
    m_tableView->reloadRows(shown);
}

// Builds the card from what the screen holds at the tap; no request is made.
void TodayRankViewController::shareWeiXinBtnClicked()
{
    const auto m = member();
    ShareModel model;
    if (m) {
        model.name = m->name();
        model.company = m_type == 1 ? m->groupName() : m->companyName();
        model.photo = m->icon();
    }
    // Uses the rank text of the own model, so before any own model exists the card gets "--".
    model.rank = ShareModel::rankOf(m_myRankModel ? m_myRankModel->rank : QString());
    // Taken from the header label, so the card and the screen give the same steps whichever source
    // filled the label.
    model.steps = orDashes(m_allStepsLabel->text());
    if (m_todayModel)
        model.allPeople = m_todayModel->matchNums;
    // Created without a parent, so until it is pushed it belongs to this method, which deletes it
    // when there is no navigation controller.
    auto *card = new ShareWeiXinViewController;
    card->setShareModel(model);
    if (navigationController())
        navigationController()->pushViewController(card, true);
    else
        delete card;
}

#include "moc_todayrankviewcontroller.cpp"
