/*
 * Runs the points and prize screen as the data source of one table. Loading the view requests the
 * list once; BackgroundWork turns the reply into sections, and the result replaces m_sections
 * before the table reloads, so rows and headers are read from that list. Row taps and draw buttons
 * both end in finishPrizeBtnClickedWithModel, which pushes the detail with this screen as its
 * delegate. A finishPrize call from there redraws the rows from the same records.
 */
#include "scoreprizingviewcontroller.h"

#include "pointsui.h"
#include "prizelistviewcontroller.h"
#include "prizeruleviewcontroller.h"
#include "scorehistoryviewcontroller.h"
#include "scoreprizedetailviewcontroller.h"
#include "scoreprizingcells.h"

#include "platform/backgroundwork.h"
#include "platform/kits/analyticskit.h"
#include "platform/notificationcenter.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountwidgets.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

ScorePrizingViewController::ScorePrizingViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("ScorePrizingViewController"));
    setHidesBottomBarWhenPushed(true);
}

ScorePrizingViewController::~ScorePrizingViewController() = default;

void ScorePrizingViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ScorePrizingViewController { background: #f2f2f2; }"));
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("积分抽奖"));
    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);

    m_collectionView = new TableView(this);
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setDataSource(this);
    // The table names a row, not a half, so the row's remembered press picks the prize; a press in
    // the gap left null and opens nothing.
    connect(m_collectionView, &TableView::didSelectRow, this, [this](const IndexPath &path) {
        m_collectionView->deselectRow(path);
        if (auto *row = qobject_cast<ScorePrizingRowCell *>(m_collectionView->cellForRow(path)))
            if (row->pressedModel())
                finishPrizeBtnClickedWithModel(row->pressedModel());
    });
    m_remindView = new ShownLabel(QStringLiteral("暂时没有可以抽取的奖品"), this);
    m_remindView->setObjectName(QStringLiteral("remindView"));
    m_remindView->setAlignment(Qt::AlignCenter);
    m_remindView->setStyleSheet(QStringLiteral("font-size: 14px; color: #999999;"));
    m_remindView->hide();
    // layoutViews tests for the table but also moves m_remindView, so this call waits until both
    // exist.
    layoutViews();
    loadData();
}

void ScorePrizingViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    PointsUi::setMainTabBarHidden(true);
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_COME_SHOPPING"));
    // Points may have changed on a screen pushed from here. The header is held by a QPointer,
    // which turns null when the header is deleted.
    if (m_headerView && m_headerView->scoreLabel())
        m_headerView->scoreLabel()->setText(QString::number(points()));
}

void ScorePrizingViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    PointsUi::setMainTabBarHidden(false);
    NotificationCenter::defaultCenter().post(QStringLiteral("deleteTimer"));
}

void ScorePrizingViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    layoutViews();
}

void ScorePrizingViewController::layoutViews()
{
    // A resize can come before viewDidLoad has made the table.
    if (!m_collectionView)
        return;
    // Compared before setGeometry, which overwrites the old width.
    const bool widthChanged = m_collectionView->width() != width();
    m_collectionView->setGeometry(0, kTitleBarBottom, width(), height() - kTitleBarBottom);
    m_remindView->setGeometry(0, kTitleBarBottom + PrizeGridGeometry::kFirstHeaderHeight + 40, width(), 30);
    // Cells and headers are placed for the screen width: a new width builds them again.
    if (widthChanged)
        m_collectionView->reloadData();
}

int ScorePrizingViewController::points() const
{
    const auto member = AppDelegate::instance().userInfo();
    return member ? member->score() : 0;
}

// Rows and headers are sized from the table, whose width layoutViews compares to decide on a
// reload.
int ScorePrizingViewController::screenWidth() const
{
    return m_collectionView ? m_collectionView->width() : width();
}

void ScorePrizingViewController::loadData()
{
    const auto member = AppDelegate::instance().userInfo();
    // Without a signed-in member nothing is requested, and the table shows just the first header.
    if (!member || member->userId() == 0)
        return;
    showLoadingView();
    const QVariantMap fields{
        {QStringLiteral("func"), QStringLiteral("lottery_list")},
        {QStringLiteral("user_id"), QString::number(member->userId())},
        {QStringLiteral("vcode"), member->vcode()},
        {QStringLiteral("is_new"), QStringLiteral("1")},
        {QStringLiteral("next"), QStringLiteral("")},
    };
    APIClient::sharedClient()->requestPath(
        QString(), fields,
        [this](const ReplyValue &reply) {
            // A refusal ends here with the earlier sections untouched; on success the loading view
            // stays until the rows are ready.
            if (!ResponseState::responseStateWithDic(reply).isSuccess()) {
                hideLoadingView();
                return;
            }
            BackgroundWork::run(
                this, kRowsLabel, [reply] { return prizeSectionsFromReply(reply); },
                [this](QList<PrizeSection> sections) {
                    hideLoadingView();
                    // Replaced before the reload, as numberOfSections and cellForRow answer from
                    // this list.
                    m_sections = std::move(sections);
                    m_remindView->setVisible(m_sections.isEmpty());
                    m_collectionView->reloadData();
                });
        },
        [this](const APIError &) {
            hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void ScorePrizingViewController::finishPrize()
{
    // cellForRow reads points() anew, so the draw buttons follow the new balance as well as the
    // changed record.
    m_collectionView->reloadData();
}

void ScorePrizingViewController::finishPrizeBtnClickedWithModel(const ScorePrizeRef &model)
{
    // Tested before the detail is created, so none is left over without a stack to show it.
    if (!navigationController())
        return;
    auto *detail = new ScorePrizeDetailViewController;
    detail->setDelegate(this);
    detail->setScoreModel(model);
    navigationController()->pushViewController(detail, true);
}

void ScorePrizingViewController::scoreBtnClicked()
{
    if (navigationController())
        navigationController()->pushViewController(new ScoreHistoryViewController, true);
}

void ScorePrizingViewController::prizeBtnClicked()
{
    if (navigationController())
        navigationController()->pushViewController(new PrizeRuleViewController, true);
}

void ScorePrizingViewController::prizeListBtnClicked(int section)
{
    // The index was captured when the header was built, so it is checked against the present list.
    // The section's first prize is the record handed to the winners list.
    if (section < 0 || section >= m_sections.size() || m_sections[section].prizes.isEmpty() || !navigationController())
        return;
    auto *list = new PrizeListViewController;
    list->setPrizeModel(m_sections[section].prizes.first());
    navigationController()->pushViewController(list, true);
}

int ScorePrizingViewController::numberOfSections(const TableView *) const
{
    // The first header, with the points, shows even without competitions.
    return std::max<int>(1, int(m_sections.size()));
}

int ScorePrizingViewController::numberOfRows(const TableView *, int section) const
{
    // numberOfSections reports one section even for an empty list, and that one has no rows.
    if (section >= m_sections.size())
        return 0;
    // Rounds up: 4 prizes give 5 / 2 = 2 rows, 5 prizes give 3.
    return int((m_sections[section].prizes.size() + 1) / 2);
}

TableViewCell *ScorePrizingViewController::cellForRow(TableView *tableView, const IndexPath &path)
{
    auto *row = qobject_cast<ScorePrizingRowCell *>(tableView->dequeueReusableCell(ScorePrizingRowCell::identifier()));
    if (!row) {
        // Connected only when created: a reused row already has the connection, and a second one
        // would open two details per click.
        row = new ScorePrizingRowCell;
        connect(row, &ScorePrizingRowCell::finishPrizeBtnClickedWithModel, this,
                &ScorePrizingViewController::finishPrizeBtnClickedWithModel);
    }
    const QList<ScorePrizeRef> &prizes = m_sections[path.section].prizes;
    // Row 2 of 5 prizes takes index 4; index 5 is past the end, so the right place is null and
    // stays hidden.
    const qsizetype first = qsizetype(path.row) * 2;
    row->fill(prizes[first], first + 1 < prizes.size() ? prizes[first + 1] : ScorePrizeRef(), points(), screenWidth());
    return row;
}

// Rounds the item height as updateFrameWithModel does: at 375 points 135 + 12 = 147.
int ScorePrizingViewController::heightForRow(const TableView *, const IndexPath &) const
{
    // The item and the spacing below it (the section's bottom inset after its last row).
    return int(std::lround(PrizeGridGeometry(screenWidth()).itemHeight)) + PrizeGridGeometry::kSpacing;
}

// Builds a new header per call; m_headerView follows the latest first one so that viewWillAppear
// can refresh its points.
QWidget *ScorePrizingViewController::viewForHeader(TableView *, int section)
{
    const bool first = section == 0;
    auto *header = new ScoreHeaderReusableView(first, screenWidth());
    if (first) {
        m_headerView = header;
        header->scoreLabel()->setText(QString::number(points()));
        connect(header->scoreBtn(), &QPushButton::clicked, this, &ScorePrizingViewController::scoreBtnClicked);
        connect(header->prizeBtn(), &QPushButton::clicked, this, &ScorePrizingViewController::prizeBtnClicked);
        // Returns before the name is read: with no sections, m_sections[0] would be out of range.
        // The cover hides the empty bar and its button.
        if (m_sections.isEmpty()) {
            header->hiddenView()->show();
            header->hiddenView()->raise();
            return header;
        }
    }
    header->matchName()->setText(m_sections[section].name);
    connect(header->prizeListBtn(), &QPushButton::clicked, this, [this, section] { prizeListBtnClicked(section); });
    return header;
}

// Must agree with the height the header gives itself in its constructor.
int ScorePrizingViewController::heightForHeader(const TableView *, int section) const
{
    return section == 0 ? PrizeGridGeometry::kFirstHeaderHeight : PrizeGridGeometry::kHeaderHeight;
}

#include "moc_scoreprizingviewcontroller.cpp"
