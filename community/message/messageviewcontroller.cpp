/*
 * Runs a message centre of three tabs, where each kind has its own list, cursor, unread count and
 * badge, and a pager slides between them. A request goes out with the kind's cursor, a worker
 * turns the reply into records, and applyPage() puts them in the list, moves the cursor on and
 * zeroes the stored count. Each request takes a new serial number, and records that come back
 * under an older one are dropped. Row heights sit in a vector per kind that has to stay as long as
 * the list, so the two change together on the UI thread.
 */
#include "messageviewcontroller.h"

#include "messageroutes.h"
#include "messagesysdetailviewcontroller.h"

#include "community/personal/personalnoveltyviewcontroller.h"
#include "competitions/ranking/todayrankviewcontroller.h"
#include "platform/backgroundwork.h"
#include "platform/kits/analyticskit.h"
#include "platform/refresh/refreshheaderview.h"
#include "platform/settings.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/pagerview.h"
#include "platform/ui/tableview.h"
#include "shell/account/accountwidgets.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyvalue.h"
#include "shell/client/replyfigure.h"
#include "shell/client/responsestate.h"
#include "shell/kit/pullcontrols.h"
#include "shell/models/userinfo.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// What tells the three kinds apart.
struct KindInfo {
    QLatin1StringView func;
    bool params; // "message2" goes without "params"
    // Where the kind's unread count is stored: read on each appearance, zeroed by applyPage().
    QLatin1StringView settingsKey;
    QLatin1StringView event;
    const char *title;
    const char *remind;
};

// Looked up by a Kind's number, as are kObjectKinds and m_pages, so all of them keep one order:
// system, comments, praise. A row moved here alone would send one kind's request under another's
// tab.
const std::array<KindInfo, MessageViewController::kKinds> kKindInfo{{
    {"message1"_L1, true, "unReadSystem"_L1, "ID_GO_CLICK_SYSTEM_MESSAGE_ITEM"_L1, "系统消息", "暂无系统消息"},
    {"message2"_L1, false, "unReadComment"_L1, "ID_GO_CLICK_SNS_MESSAGE_ITEM"_L1, "评论", "暂无评论"},
    {"message3"_L1, true, "unReadPraise"_L1, "ID_GO_CLICK_ZAN_MESSAGE_ITEM"_L1, "赞", "暂无赞"},
}};

const QLatin1StringView kObjectKinds[] = {"system"_L1, "comment"_L1, "goodAt"_L1};

// A stored count from 0 to int's largest; anything else (a negative, a text, a figure past
// int) is no count and reads as 0.
int storedCount(const QString &key)
{
    const QString text = Settings::standard().value(key).toString();
    return int(integerFigure(QStringView(text), 0, std::numeric_limits<int>::max()).value_or(0));
}

void setMainTabBarHidden(bool hidden)
{
    if (GWTabBarController *tabs = GWTabBarController::mainTabBarController())
        tabs->setTabBarHidden(hidden);
}

// Changes the shared records in place and redraws nothing; the caller reloads the table to show
// it.
template<typename Ref>
void clearUnread(const QList<Ref> &records)
{
    for (const Ref &record : records)
        record->unRead = false;
}

// Appends a reply's records (a first page takes the list's place whole) and marks the
// first @p marks of this reply unread. The records a first page replaces are freed on a
// worker: a refresh of a long list freed them row by row on this thread.
template<typename Ref>
void appendRecords(QObject *owner, QList<Ref> &list, QList<Ref> records, bool firstPage, int marks)
{
    // Marking comes before the append, so it counts from the top of this reply and not of the
    // whole list. With 3 marks and 2 records both are marked, and with 0 marks none is.
    for (qsizetype i = 0; i < std::min<qsizetype>(marks, records.size()); ++i)
        records[i]->unRead = true;
    if (!firstPage) {
        list.append(std::move(records));
        return;
    }
    QList<Ref> replaced = std::exchange(list, std::move(records));
    // The old list is moved into the job, so no second copy here keeps its records alive. The
    // exchange inside the job empties it while the job runs; otherwise the rows would be freed
    // wherever the job object itself is destroyed.
    if (!replaced.isEmpty())
        BackgroundWork::run(
            owner, MessageViewController::kRowsLetGoLabel,
            [rows = std::move(replaced)]() mutable { return std::exchange(rows, {}).isEmpty(); }, [](bool) {});
}

} // namespace

// One page of the pager: its list with its pull controls and empty-list notice, and
// its tab with the badge.
class MessageViewController::Page final : public TableViewDataSource, public RefreshHeaderDelegate
{
public:
    Page(MessageViewController &owner, Kind kind)
        : m_owner(owner)
        , m_kind(kind)
    {
    }

    int numberOfRows(const TableView *, int) const override
    {
        const int rows = m_owner.rowCount(m_kind);
        // The load-more row comes after the records and has no record of its own. With 20 records
        // and more pages there are 21 rows, and row 20 is the one cellForRow() answers with the
        // load-more cell.
        return rows + (hasMoreRow() ? 1 : 0);
    }

    TableViewCell *cellForRow(TableView *table, const IndexPath &path) override
    {
        if (path.row >= m_owner.rowCount(m_kind))
            return pull->moreCell();
        switch (m_kind) {
        case System: return makeCell<MsgSystemCell>(table, m_owner.m_systemArray.at(path.row), path);
        case Comments: return makeCell<MsgCommentCell>(table, m_owner.m_commentArray.at(path.row), path);
        case Praise: return makeCell<MsgGoodAtCell>(table, m_owner.m_goodAtArray.at(path.row), path);
        }
        return nullptr;
    }

    int heightForRow(const TableView *, const IndexPath &path) const override
    {
        // An index past the height vector is the load-more row, 40 high. The bound is the vector's
        // own size, so rowHeight() gets no index it cannot look up.
        return path.row < int(m_owner.m_heights.at(m_kind).size()) ? m_owner.rowHeight(m_kind, path.row) : 40;
    }
    std::optional<int> estimatedHeightForRow(const TableView *, const IndexPath &path) const override
    {
        // The load-more row has no estimate. A record's row gives its kept height if it was
        // measured before, else a guess that is not kept.
        if (path.row >= int(m_owner.m_heights.at(m_kind).size()))
            return std::nullopt;
        return m_owner.rowHeight(m_kind, path.row, true);
    }

    void refreshHeaderDidTriggerRefresh() override { m_owner.headerRefresh(m_kind); }
    bool refreshHeaderDataSourceIsLoading() const override { return m_owner.m_states.at(m_kind).loading; }

    // The load-more row shows under a list that has rows and more pages.
    bool hasMoreRow() const
    {
        // A cursor of -1 means the last page has come. A cursor without a value reads as 0 and so
        // still counts as more pages.
        return m_owner.rowCount(m_kind) > 0 && msgInt(m_owner.m_states.at(m_kind).nextID) != -1;
    }

    QWidget *page = nullptr;
    TableView *table = nullptr;
    PullControls *pull = nullptr;
    QLabel *remind = nullptr;
    QPushButton *tab = nullptr;
    QLabel *badge = nullptr;

private:
    template<typename Cell, typename Ref>
    TableViewCell *makeCell(TableView *table, const Ref &record, const IndexPath &path)
    {
        // A reused cell may have shown another record, so the delegate and the record are set on
        // new and reused cells alike. The cast relies on each identifier belonging to one cell
        // class.
        auto *cell = static_cast<Cell *>(table->dequeueReusableCell(Cell::identifier()));
        if (!cell)
            cell = new Cell;
        cell->setDelegate(&m_owner);
        cell->updateUIWithModel(record, path);
        return cell;
    }

    MessageViewController &m_owner;
    Kind m_kind;
};

MessageViewController::MessageViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("MessageViewController"));
    setHidesBottomBarWhenPushed(true);
}

MessageViewController::~MessageViewController()
{
    // The pages go before the view's children: nothing may reach them from a table
    // or a pull control that is still being taken down.
    for (const auto &page : m_pages) {
        if (!page)
            continue;
        // The tables are child widgets, which the base class deletes only after this class's
        // members, m_pages among them, are gone. With the source left set, a table would outlive
        // the Page it asks for rows.
        if (page->table)
            page->table->setDataSource(nullptr);
        if (page->pull) {
            page->pull->refreshHeaderView()->setDelegate(nullptr);
            delete page->pull;
        }
    }
}

// Null until viewDidLoad() has made the page, as with the four getters that follow; callers that
// can run earlier check for it.
TableView *MessageViewController::tableView(Kind kind) const
{
    return m_pages.at(kind) ? m_pages.at(kind)->table : nullptr;
}

PullControls *MessageViewController::pullControls(Kind kind) const
{
    return m_pages.at(kind) ? m_pages.at(kind)->pull : nullptr;
}

QPushButton *MessageViewController::tabButton(Kind kind) const
{
    return m_pages.at(kind) ? m_pages.at(kind)->tab : nullptr;
}

QLabel *MessageViewController::unReadLabel(Kind kind) const
{
    return m_pages.at(kind) ? m_pages.at(kind)->badge : nullptr;
}

QLabel *MessageViewController::remindView(Kind kind) const
{
    return m_pages.at(kind) ? m_pages.at(kind)->remind : nullptr;
}

void MessageViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("MessageViewController { background: white; }"
                                 "QPushButton[tab=\"true\"] { border: none; color: #666666; font-size: 15px; }"
                                 "QPushButton[tab=\"true\"][selected=\"true\"] { color: #20c1d7; }"));
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("消息"));
    connect(back, &QPushButton::clicked, this, [this] {
        setMainTabBarHidden(false);
        // Pushed from a screen, or presented on its own (a tapped push message).
        if (navigationController())
            backAction();
        else
            dismissViewController(true);
    });

    m_scrollView = new PagerView(this);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setPagingEnabled(true);
    // A swipe reaches the tabs through this signal: the pager moves first, and the tab follows
    // once it has come to rest.
    connect(m_scrollView, &PagerView::settled, this,
            [this](int, int offset) { scrollViewDidEndDecelerating(offset); });

    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = Kind(k);
        const QString name = QString(kObjectKinds[k]);
        auto page = std::make_unique<Page>(*this, kind);
        page->tab = new QPushButton(QString::fromUtf8(kKindInfo[k].title), this);
        page->tab->setObjectName(name + QStringLiteral("Btn"));
        page->tab->setProperty("tab", true);
        page->tab->setFocusPolicy(Qt::NoFocus);
        connect(page->tab, &QPushButton::clicked, this, [this, kind] { switchTo(kind); });
        page->badge = new ShownLabel(page->tab);
        page->badge->setObjectName(name + QStringLiteral("UnReadLabel"));
        page->badge->setTextFormat(Qt::PlainText);
        page->badge->setAlignment(Qt::AlignCenter);
        page->badge->setStyleSheet(
            QStringLiteral("background: #f35a5a; color: white; font-size: 10px; border-radius: 8px; padding: 0 4px;"));
        page->badge->hide();

        page->page = new QWidget(m_scrollView->contentView());
        page->page->setObjectName(name + QStringLiteral("Page"));
        page->table = new TableView(page->page);
        page->table->setObjectName(name + QStringLiteral("TableView"));
        page->remind = new ShownLabel(QString::fromUtf8(kKindInfo[k].remind), page->page);
        page->remind->setObjectName(name + QStringLiteral("RemindView"));
        page->remind->setAlignment(Qt::AlignCenter);
        page->remind->setStyleSheet(QStringLiteral("color: #999999; font-size: 14px;"));
        page->remind->hide();
        // The table and the pull controls keep the Page's plain address. Moving the unique_ptr
        // into m_pages below leaves the object where it is, so that address stays valid.
        page->table->setDataSource(page.get());
        page->pull = new PullControls(page->table, page.get(), this);
        connect(page->pull, &PullControls::loadMoreRequested, this, [this, kind] { footerRefresh(kind); });
        // The load-more row is deselected like the others, but the check keeps it from being
        // opened as a record.
        connect(page->table, &TableView::didSelectRow, this, [this, kind](const IndexPath &path) {
            tableView(kind)->deselectRow(path);
            if (path.row < rowCount(kind))
                didSelectRow(kind, path.row);
        });
        m_pages[k] = std::move(page);
    }

    m_lineView = new QWidget(this);
    m_lineView->setObjectName(QStringLiteral("lineView"));
    m_lineView->setAttribute(Qt::WA_StyledBackground);
    m_lineView->setStyleSheet(QStringLiteral("background: #20c1d7;"));

    AccountWidgets::setSelected(tabButton(System), true);
    m_selected = System;
    // Has to come after the loop and the line view, because layoutPages() uses both without a null
    // check once the pager exists.
    layoutPages();

    // A cursor of 0 asks for the first page. All three are set before anything is requested, but
    // only the system list is fetched here; the other two wait for switchTo().
    for (MessageListState &state : m_states)
        state.nextID = QStringLiteral("0");
    messageRequest(System);
}

void MessageViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    layoutPages();
}

void MessageViewController::layoutPages()
{
    // A resize can come before viewDidLoad() has built the pager and the pages.
    if (!m_scrollView)
        return;
    const int w = width();
    const int third = w / kKinds;
    const int pagerTop = kTabBarTop + kTabBarHeight;
    const int pageHeight = std::max(0, height() - pagerTop);
    for (int k = 0; k < kKinds; ++k) {
        Page &page = *m_pages[k];
        // Both edges are worked out from the full width, so rounding leaves no gap between the
        // tabs. At a width of 320 they start at 0, 106 and 213 and are 106, 107 and 107 wide.
        page.tab->setGeometry(k * w / kKinds, kTabBarTop, (k + 1) * w / kKinds - k * w / kKinds, kTabBarHeight);
        // The least width equals the height and twice the corner radius, so a short count sits in
        // a circle. A longer one grows to the left, as the right edge stays 6 from the tab's.
        const int badgeWidth = std::max(16, page.badge->sizeHint().width());
        page.badge->setGeometry(page.tab->width() - badgeWidth - 6, 4, badgeWidth, 16);
        page.page->setGeometry(k * w, 0, w, pageHeight);
        page.table->setGeometry(0, 0, w, pageHeight);
        page.remind->setGeometry(0, pageHeight / 3, w, 30);
    }
    m_scrollView->setGeometry(0, pagerTop, w, pageHeight);
    m_scrollView->setContentWidth(kKinds * w);
    m_lineView->setGeometry(m_selected * w / kKinds, kTabBarTop + kTabBarHeight - 2, third, 2);
    // The selected page at the new width; a slide under way goes on to it.
    const int target = m_selected * w;
    if (m_scrollView->isScrolling())
        m_scrollView->scrollTo(target, kSwitchDuration);
    else if (m_scrollView->contentOffset() != target)
        m_scrollView->setContentOffset(target);
    // Text wraps by width, so the kept heights hold for one width only. A call at an unchanged
    // width, such as the one from showBadge(), keeps them and reloads nothing.
    if (m_measuredWidth != w) {
        m_measuredWidth = w;
        for (int k = 0; k < kKinds; ++k) {
            // Cleared first because measureHeights() leaves existing entries alone and fills in
            // only the ones that are lacking.
            m_heights[k].clear();
            measureHeights(Kind(k));
            m_pages[k]->table->reloadData();
        }
    }
}

// The counts are read from the settings anew on each appearance, so one that changed while another
// screen was on top shows now. A jump type counts from 1: 1 opens the system page and 3 the praise
// page, while any other value leaves the selected tab as it is.
void MessageViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_COME_MAIN_MESSAGE"));
    setMainTabBarHidden(true);
    for (int k = 0; k < kKinds; ++k) {
        const int count = storedCount(QString(kKindInfo[k].settingsKey));
        // applyPage() takes the number of rows to mark from this copy. Zeroing the stored count
        // later does not touch it; the next appearance reads it again.
        m_states[k].unReadCount = count;
        showBadge(Kind(k), count);
    }
    if (m_lineView)
        m_lineView->resize(width() / kKinds, m_lineView->height());
    // The jump is kept: every appearance, the return from a row's screen too, opens its page.
    if (m_jumpType >= 1 && m_jumpType <= kKinds)
        switchTo(Kind(m_jumpType - 1));
    setMainTabBarHidden(true);
}

// Reports what is still unread in the settings, where applyPage() has zeroed the kinds that were
// loaded. If 4 system messages were loaded while 2 comments and 1 like were not, the delegate is
// told 3.
void MessageViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    if (auto *delegate = m_delegate.get()) {
        // Each count is within int; their sum is taken wide and held to int's range.
        qint64 sum = 0;
        for (const char *key : {"unReadSystem", "unReadPraise", "unReadComment"})
            sum += storedCount(QLatin1String(key));
        delegate->finishReadWithUnReadMessage(
            int(std::clamp<qint64>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    }
    setMainTabBarHidden(false);
}

// Zero hides the badge. Any other count lays the pages out again, since the badge's width follows
// its text. Before the page exists the call does nothing.
void MessageViewController::showBadge(Kind kind, int count)
{
    QLabel *badge = unReadLabel(kind);
    if (!badge)
        return;
    if (count != 0) {
        badge->setText(QString::number(count));
        badge->show();
        layoutPages();
    } else {
        badge->hide();
        badge->clear();
    }
}

// The cursor is passed in and not read from the state, so the request carries the same value by
// which applyPage() later judges the reply.
QVariantMap MessageViewController::requestFields(Kind kind, int userId, const QString &vcode, const QString &cursor)
{
    const KindInfo &info = kKindInfo[kind];
    QVariantMap fields{
        {QStringLiteral("func"), QString(info.func)},
        {QStringLiteral("user_id"), QString::asprintf("%i", userId)},
        {QStringLiteral("vcode"), vcode},
        {QStringLiteral("next"), cursor},
    };
    if (info.params)
        fields.insert(QStringLiteral("params"), QStringLiteral(""));
    return fields;
}

void MessageViewController::messageRequest(Kind kind)
{
    MessageListState &state = m_states[kind];
    // At the last page there is nothing to ask for, so the pull is ended at once. headerRefresh()
    // sets the cursor back to 0 beforehand and therefore gets past this.
    if (msgInt(state.nextID) == -1) {
        hideLoadingView();
        endPullViews(kind);
        return;
    }
    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->userId() == 0)
        return;
    if (!state.refresh)
        showLoadingView();
    state.loading = true;
    // Taken only when the request is sure to go out: an early return above must not turn the reply
    // of a request still under way into an outdated one.
    const int serial = ++state.latest;
    // Travels with the callbacks, since nextID can be set back to 0 while they wait. What counts
    // for the reply is the cursor it was asked with.
    const QString sentCursor = state.nextID;
    APIClient::sharedClient()->requestPath(
        QString(), requestFields(kind, member->userId(), member->vcode(), sentCursor),
        [this, kind, serial, sentCursor](const ReplyValue &reply) {
            // A reply overtaken by a later request of its kind is dropped, also while its
            // records are built off the UI thread.
            if (serial != m_states[kind].latest) {
                hideLoadingView();
                endPullViews(kind);
                return;
            }
            // The status is read here, on the UI thread (it may start the forced re-login); the
            // worker builds the records of a reply that succeeded.
            const bool success = ResponseState::responseStateWithDic(reply).isSuccess();
            // The job captures the kind, the reply and the status but not the screen, so nothing
            // on the worker touches the lists or states that the UI thread uses.
            BackgroundWork::run(
                this, kRowsLabel,
                [kind, reply, success] { return success ? MessagePage::build(kind, reply) : MessagePage(); },
                [this, kind, serial, sentCursor](MessagePage page) {
                    hideLoadingView();
                    endPullViews(kind);
                    // Checked a second time because a newer request may have started while the
                    // worker was building the records.
                    if (serial != m_states[kind].latest)
                        return;
                    // Only the newest request clears the flag. If request 3 comes back after
                    // request 4 was sent, the kind is still loading.
                    m_states[kind].loading = false;
                    // A reply with a failed status ends the loading and nothing more: the list,
                    // the cursor and the stored count stay as they were.
                    if (page.success)
                        applyPage(kind, std::move(page), sentCursor);
                });
        },
        [this, kind, serial](const APIError &) {
            hideLoadingView();
            endPullViews(kind);
            // A failure of an overtaken request stays silent; the newer request reports its own
            // outcome.
            if (serial != m_states[kind].latest)
                return;
            m_states[kind].loading = false;
            showNetworkNotAvailable();
        },
        this);
}

void MessageViewController::endPullViews(Kind kind)
{
    if (PullControls *pull = pullControls(kind))
        pull->endLoading();
}

// Runs on the worker and uses nothing but its arguments. It fills the list of the given kind only,
// and applyPage() reads that same one.
MessageViewController::MessagePage MessageViewController::MessagePage::build(Kind kind, const ReplyValue &reply)
{
    MessagePage page;
    page.success = true;
    BackgroundWork::probeHere(kRowsBuiltLabel);
    switch (kind) {
    case System: page.system = messageRecords<MsgSystemModel>(reply); break;
    case Comments: page.comments = messageRecords<MsgCommentModel>(reply); break;
    case Praise: page.praise = messageRecords<MsgGoodAtModel>(reply); break;
    }
    page.next = textValueOf(reply.value("info"_L1).value("next"_L1));
    return page;
}

// Puts one successful page into its list. The heights follow the list before the table reloads,
// because the table asks for both. A page without records leaves the list, the heights and the
// cursor alone, yet the stored count and the badge still go to zero.
void MessageViewController::applyPage(Kind kind, MessagePage page, const QString &sentCursor)
{
    MessageListState &state = m_states[kind];
    // From here on switchTo() treats a switch to this kind as a return to a loaded list and clears
    // its marks.
    state.isFirst = true;
    const bool firstPage = msgInt(sentCursor) == 0;
    // With 5 unread and a first page of 20, rows 0 to 4 are marked. After a switch back to the
    // loaded tab, pages that arrive later are not marked at all.
    const int marks = state.loadMoreIsFirst ? 0 : state.unReadCount;
    bool any = false;
    switch (kind) {
    case System:
        if (!page.system.isEmpty()) {
            appendRecords(this, m_systemArray, std::move(page.system), firstPage, marks);
            any = true;
        }
        break;
    case Comments:
        if (!page.comments.isEmpty()) {
            appendRecords(this, m_commentArray, std::move(page.comments), firstPage, marks);
            any = true;
        }
        break;
    case Praise:
        if (!page.praise.isEmpty()) {
            appendRecords(this, m_goodAtArray, std::move(page.praise), firstPage, marks);
            any = true;
        }
        break;
    }
    if (any) {
        // A first page replaces the records, so the old heights belong to rows that are gone. A
        // further page keeps them, as its records go on at the end.
        if (firstPage)
            m_heights[kind].clear();
        // Stops switchTo() from fetching this kind on each visit; from now on new pages come
        // through the pulls or a refresh.
        m_hasList[kind] = true;
        state.nextID = page.next;
        measureHeights(kind);
    }
    tableView(kind)->reloadData();
    Settings &settings = Settings::standard();
    settings.setInt(QString(kKindInfo[kind].settingsKey), 0);
    settings.sync();
    showBadge(kind, 0);
    updateRemindView(kind);
}

// The notice starts hidden and is decided only once a page has been applied, so a list that is
// still loading is not announced as empty.
void MessageViewController::updateRemindView(Kind kind)
{
    if (QLabel *remind = remindView(kind))
        remind->setVisible(rowCount(kind) == 0);
}

// Counts records only; the load-more row is added by Page.
int MessageViewController::rowCount(Kind kind) const
{
    switch (kind) {
    case System: return int(m_systemArray.size());
    case Comments: return int(m_commentArray.size());
    case Praise: return int(m_goodAtArray.size());
    }
    return 0;
}

void MessageViewController::measureHeights(Kind kind)
{
    // Records already measured keep their heights; the new ones are measured as their rows
    // come near sight (rowHeight()), never all at once.
    const int fixed = kind == Praise ? MsgGoodAtCell::kHeight : -1;
    // A height of -1 means not measured yet. With 20 rows measured and 10 appended, the first 20
    // keep their values and the 10 new ones start at -1. Praise rows share one fixed height and
    // need no measuring.
    m_heights[kind].resize(std::size_t(rowCount(kind)), fixed);
}

// Measures a row on first need and writes the result through the reference into m_heights, so
// later calls just read it. A guess is returned without being kept, or it would stand in for the
// exact height from then on. The row must lie within the height vector.
int MessageViewController::rowHeight(Kind kind, int row, bool guess)
{
    int &height = m_heights[kind][std::size_t(row)];
    if (height >= 0)
        return height;
    const int w = width();
    const Util::TextHeight text = guess ? &Util::estimatedHeightWithText : &Util::getHeightWithText;
    // Praise rows have returned by now with their fixed height, so a kind other than System is a
    // comment here.
    const qreal measured = kind == System ? MsgSystemCell::getCellHeightWithModel(*m_systemArray.at(row), w, text)
                                          : MsgCommentCell::getCellHeightWithModel(*m_commentArray.at(row), w, text);
    if (guess)
        return int(std::lround(measured));
    height = int(std::lround(measured));
    return height;
}

// Starts again from the first page. The present rows stay on view until the reply replaces them,
// and sending the new request outdates one still under way.
void MessageViewController::headerRefresh(Kind kind)
{
    m_states[kind].refresh = true;
    m_states[kind].nextID = QStringLiteral("0");
    messageRequest(kind);
}

void MessageViewController::footerRefresh(Kind kind)
{
    m_states[kind].refresh = true;
    // Begun before the request, because messageRequest() may end the pull at once when the cursor
    // is -1. The cursor is left alone, so the page after the last one loaded is asked for.
    if (PullControls *pull = pullControls(kind))
        pull->beginLoadingMore();
    messageRequest(kind);
}

void MessageViewController::clearMarks(Kind kind)
{
    switch (kind) {
    case System: clearUnread(m_systemArray); break;
    case Comments: clearUnread(m_commentArray); break;
    case Praise: clearUnread(m_goodAtArray); break;
    }
}

// Reached from a tapped tab, a swipe that has settled and a jump on appearance. Comments and
// praise are fetched on the first visit, and again on later ones until a page with records has
// come. The system list is left out, as viewDidLoad() requests it.
void MessageViewController::switchTo(Kind kind)
{
    if (!m_scrollView)
        return;
    AnalyticsKit::instance().event(QString(kKindInfo[kind].event));
    MessageListState &state = m_states[kind];
    // Marks last until the first switch to the tab after a page was applied. The flag set here
    // then makes applyPage() mark no rows of later pages.
    if (state.isFirst) {
        state.loadMoreIsFirst = true;
        clearMarks(kind);
    }
    tableView(kind)->reloadData();
    if (kind != System && !m_hasList[kind])
        messageRequest(kind);
    // The old tab is turned off before the new one is turned on, so choosing the selected tab
    // again leaves it selected.
    AccountWidgets::setSelected(tabButton(m_selected), false);
    m_selected = kind;
    AccountWidgets::setSelected(tabButton(kind), true);

    const int w = width();
    m_lineView->move(kind * w / kKinds, m_lineView->y());
    m_scrollView->scrollTo(kind * w, kSwitchDuration);
}

int MessageViewController::pagerTarget() const
{
    return m_scrollView ? m_scrollView->endOffset() : 0;
}

// The offset has to match a page's edge exactly. At a width of 320, 640 selects the third tab,
// while 500 lies between two pages and changes nothing.
void MessageViewController::scrollViewDidEndDecelerating(int offset)
{
    const int w = width();
    for (int k = 0; k < kKinds; ++k) {
        if (offset == k * w) {
            switchTo(Kind(k));
            return;
        }
    }
}

void MessageViewController::didSelectRow(Kind kind, int row)
{
    if (row < 0 || row >= rowCount(kind))
        return;
    switch (kind) {
    case System: {
        // A copy of the shared pointer, not a reference into the list, so the record stays alive
        // even if the list changes while its page is being opened.
        const MsgSystemRef record = m_systemArray.at(row);
        record->unRead = false;
        tableView(kind)->reloadData();
        openSystemPage(record);
        break;
    }
    case Comments: {
        const MsgCommentRef record = m_commentArray.at(row);
        record->unRead = false;
        tableView(kind)->reloadData();
        openPost(record->titleID);
        break;
    }
    case Praise: {
        const MsgGoodAtRef record = m_goodAtArray.at(row);
        record->unRead = false;
        tableView(kind)->reloadData();
        // A missing event type reads as 0 and is treated as a like on a post. A number other than
        // 0, 1 or 2 opens nothing, though the row still loses its mark.
        switch (msgInt(record->eventType)) {
        case 0: openPost(record->titleID); break;
        case 1: push(new TodayRankViewController(1)); break;
        case 2: push(new TodayRankViewController(2)); break;
        default: break;
        }
        break;
    }
    }
}

// Opens a page only for a link value of 1. A missing one reads as 0, so the tap then just clears
// the mark. The address is set before the push because the page reads it while loading its view.
void MessageViewController::openSystemPage(const MsgSystemRef &model)
{
    if (msgInt(model->link) != 1)
        return;
    auto *page = new MessageSysDetailViewController;
    page->setLinkUrl(model->href);
    push(page);
}

void MessageViewController::openPost(const QString &titleID)
{
    push(MessageRoutes::postDetail(msgInt(titleID), this));
}

// Takes over the screen in either case: the navigation controller gets it, or it is deleted when
// there is none, as when the centre was presented on its own. Callers must not use it afterwards.
void MessageViewController::push(ViewController *screen)
{
    if (!screen)
        return;
    if (NavigationController *nav = navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}

// Takes the same steps as a tap on a system row, but is given the record itself, so there is no
// row number to check.
void MessageViewController::finishDetailBtnClickedWithModel(const MsgSystemRef &model)
{
    // Held here: the reload below refills the rows, and @p model may be a row's own.
    const MsgSystemRef record = model;
    if (!record)
        return;
    record->unRead = false;
    tableView(System)->reloadData();
    openSystemPage(record);
}

void MessageViewController::finishCommentPhotoClickedWithModel(const MsgCommentRef &model)
{
    if (model)
        openPersonalPage(model->replyUID);
}

void MessageViewController::finishGoodAtPhotoClickedWithModel(const MsgGoodAtRef &model)
{
    if (model)
        openPersonalPage(model->replyUID);
}

void MessageViewController::openPersonalPage(const QString &replyUID)
{
    auto *page = new PersonalNoveltyViewController;
    page->setUserID(msgInt(replyUID));
    push(page);
}

// Called by the post detail that openPost() opened with this object as its delegate. The id is not
// needed, since the whole first page of comments is fetched again.
void MessageViewController::finishComment(int feedId)
{
    Q_UNUSED(feedId)
    headerRefresh(Comments);
}

// Fetches the praise list again whether the like was given or taken back.
void MessageViewController::finishGoodAt(int feedId, bool liked)
{
    Q_UNUSED(feedId)
    Q_UNUSED(liked)
    headerRefresh(Praise);
}

#include "moc_messageviewcontroller.cpp"
