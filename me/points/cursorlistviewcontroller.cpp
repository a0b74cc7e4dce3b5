/*
 * Runs a paged table whose cursor, nextID(), decides what is asked for next. Opening, pulling down
 * and loading more all set the cursor and then go through loadRequest(), which sends the request,
 * has the page built from the reply and lets the subclass apply it. Each path out of it ends in
 * endPullViews() or endLoading(), so the loading indicators are taken down whatever the outcome.
 * The subclass supplies the records, and this class adds the load-more row below them.
 */
#include "cursorlistviewcontroller.h"

#include "pointsui.h"
#include "platform/ui/tableview.h"
#include "shell/account/accountwidgets.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QPushButton>
#include <QResizeEvent>

using namespace Qt::Literals::StringLiterals;

CursorListViewController::CursorListViewController(QWidget *parent)
    : CursorRefreshTableViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
    auto *table = new TableView;
    table->setObjectName(QStringLiteral("tableView"));
    setTableView(table);
}

CursorListViewController::~CursorListViewController() = default;

void CursorListViewController::setUpHeader(const QString &title)
{
    QPushButton *back = AccountWidgets::header(this, title);
    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);
}

void CursorListViewController::viewDidLoad()
{
    CursorRefreshTableViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("CursorListViewController { background: white; }"));
    placeTable();
    tableView()->setDataSource(this);
    // Deselected at once, so a tapped row does not stay highlighted.
    connect(tableView(), &TableView::didSelectRow, this, [this](const IndexPath &path) { tableView()->deselectRow(path); });
    // The cursor must be set before loadRequest(), which reads it to decide whether anything is
    // sent.
    setNextID(QStringLiteral("0"));
    setHasMore(true);
    loadRequest();
}

void CursorListViewController::viewWillAppear(bool animated)
{
    CursorRefreshTableViewController::viewWillAppear(animated);
    PointsUi::setMainTabBarHidden(true);
}

void CursorListViewController::resizeEvent(QResizeEvent *event)
{
    CursorRefreshTableViewController::resizeEvent(event);
    placeTable();
}

// Runs after the base's resize handling, which would otherwise leave its own geometry in place.
void CursorListViewController::placeTable()
{
    // Below the title bar, over the whole width (the base fits it below the status strip first).
    if (tableView())
        tableView()->setGeometry(0, kTitleBarBottom, width(), std::max(0, height() - kTitleBarBottom));
}

void CursorListViewController::viewWillDisappear(bool animated)
{
    CursorRefreshTableViewController::viewWillDisappear(animated);
    PointsUi::setMainTabBarHidden(false);
}

void CursorListViewController::headerRefresh()
{
    restartCursor();
    loadRequest();
}

void CursorListViewController::footerRefresh()
{
    continueCursor();
    loadRequest();
}

// Takes down the indicators only; the rows and the load-more state stay as they were.
void CursorListViewController::endPullViews()
{
    hideLoadingView();
    endLoadingIndicators();
}

void CursorListViewController::endLoading()
{
    endPullViews();
    setHasMore(!isLastPage(nextID()));
    reloadData();
}

// Sends nothing when the cursor marks the end or nobody is signed in, but still finishes through
// endLoading(), so a pull does not keep spinning.
void CursorListViewController::loadRequest()
{
    if (isLastPage(nextID())) {
        endLoading();
        return;
    }
    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->userId() == 0) {
        endLoading();
        return;
    }
    // A pull-down already shows its own indicator.
    if (!isRefresh())
        showLoadingView();
    setLoading(true);
    QVariantMap fields = requestFields();
    // Inserted after the subclass's fields, so these values win if a key appears in both.
    fields.insert(QStringLiteral("user_id"), QString::number(member->userId()));
    fields.insert(QStringLiteral("vcode"), member->vcode());
    fields.insert(QStringLiteral("params"), QStringLiteral(""));
    requestPage<RecordPage>(
        fields, kRowsLabel,
        [build = pageBuilder()](const ReplyValue &reply) {
            RecordPage page;
            page.page = build(reply);
            return page;
        },
        [this](RecordPage &page, const QString &sentCursor) {
            const bool success = page.success;
            // The page must be applied before endLoading(), which works out hasMore from the
            // cursor and reloads the rows.
            if (success)
                applyPage(page.page, sentCursor);
            if (success || reloadsAfterRefusal())
                endLoading();
            else
                endPullViews();
        },
        [this] { endLoading(); });
}

// With 20 records and more to come the table has 21 rows, and row 20 is the load-more row. The row
// methods below use the same test, path.row >= rowCount(), and must stay in step with this count.
int CursorListViewController::numberOfRows(const TableView *, int) const
{
    return rowCount() + (hasMore() && showsMoreRow() ? 1 : 0);
}

TableViewCell *CursorListViewController::cellForRow(TableView *tableView, const IndexPath &path)
{
    if (path.row >= rowCount())
        return moreCell();
    return cellForRecord(tableView, path.row);
}

int CursorListViewController::heightForRow(const TableView *, const IndexPath &path) const
{
    return path.row >= rowCount() ? 40 : heightForRecord(path.row);
}

// The load-more row needs no estimate, as its height is fixed at 40.
std::optional<int> CursorListViewController::estimatedHeightForRow(const TableView *, const IndexPath &path) const
{
    return path.row >= rowCount() ? std::nullopt : estimatedHeightForRecord(path.row);
}

std::optional<int> CursorListViewController::estimatedHeightForRecord(int) const
{
    return std::nullopt;
}

#include "moc_cursorlistviewcontroller.cpp"
