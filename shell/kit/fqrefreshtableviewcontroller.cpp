/*
 * Runs a paged table with pull-to-refresh and a load-more row. A refresh asks loadDataForPage()
 * for page 1 and loadMore() asks for the page after m_pageIndex; both mark the controller as
 * loading until doneLoadingData() or endLoadingIndicators() clears it. Rows passes the table's
 * questions on to the controller, while PullControls handles the header and the load-more row.
 * PullControls is made in viewDidLoad(), so the accessors return null or 0 before that.
 */
#include "fqrefreshtableviewcontroller.h"

#include "fqmorebutton.h"
#include "pullcontrols.h"

#include "platform/clock.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/ui/tableview.h"

#include <QEvent>
#include <QResizeEvent>

// The table's data source: one section of the controller's rows.
class FQRefreshTableViewController::Rows final : public TableViewDataSource
{
public:
    // The controller owns this object through m_rows, so the reference is valid for as long as the
    // object lives.
    explicit Rows(FQRefreshTableViewController &owner)
        : m_owner(owner)
    {
    }
    int numberOfRows(const TableView *, int) const override { return m_owner.numberOfRows(); }
    TableViewCell *cellForRow(TableView *, const IndexPath &path) override { return m_owner.cellForRow(path.row); }
    int heightForRow(const TableView *, const IndexPath &path) const override { return m_owner.heightForRow(path.row); }

private:
    FQRefreshTableViewController &m_owner;
};

FQRefreshTableViewController::FQRefreshTableViewController(QWidget *parent)
    : FQBaseViewController(parent)
    , m_rows(std::make_unique<Rows>(*this))
{
}

FQRefreshTableViewController::~FQRefreshTableViewController() = default;

RefreshHeaderView *FQRefreshTableViewController::refreshHeaderView() const
{
    return m_pull ? m_pull->refreshHeaderView() : nullptr;
}

FQMoreButton *FQRefreshTableViewController::moreButton() const
{
    return m_pull ? m_pull->moreButton() : nullptr;
}

void FQRefreshTableViewController::setTableView(TableView *tableView)
{
    m_tableView = tableView;
}

void FQRefreshTableViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    // A table handed over through setTableView() before loading is kept; one is made only when
    // there is none.
    if (!m_tableView) {
        m_tableView = new TableView(this);
        m_tableView->setObjectName(QStringLiteral("tableView"));
        fitTableView();
    }
    if (!m_tableView->parent())
        m_tableView->setParent(this);
    m_tableView->setDataSource(m_rows.get());
    // The controller filters its own events, so that eventFilter() sees its resizes.
    installEventFilter(this);

    m_hasMore = false;
    // Made once, so a repeated load does not connect loadMore() twice.
    if (!m_pull) {
        m_pull = new PullControls(m_tableView, this, this);
        connect(m_pull, &PullControls::loadMoreRequested, this, &FQRefreshTableViewController::loadMore);
    }
}

bool FQRefreshTableViewController::eventFilter(QObject *watched, QEvent *event)
{
    // A table placed under another parent keeps the geometry it was given.
    if (event->type() == QEvent::Resize && m_tableView && watched == this && m_tableView->parent() == this)
        fitTableView();
    return FQBaseViewController::eventFilter(watched, event);
}

void FQRefreshTableViewController::fitTableView()
{
    const int top = statusLucency() ? 0 : kStatusStripHeight;
    // A controller lower than the strip gives the table height 0 rather than a negative one.
    m_tableView->setGeometry(0, top, width(), std::max(0, height() - top));
}

void FQRefreshTableViewController::loadDataForPage(int page)
{
    Q_UNUSED(page)
}

void FQRefreshTableViewController::reloadTableViewDataSource()
{
    // Set before the request, so a load that finishes within the call is not marked as running
    // afterwards.
    m_loading = true;
    loadDataForPage(1);
}

void FQRefreshTableViewController::loadMore()
{
    if (!m_hasMore)
        return;
    m_loading = true;
    if (m_pull)
        m_pull->beginLoadingMore();
    // m_pageIndex is only read here, not advanced: at 1 this asks for page 2.
    loadDataForPage(m_pageIndex + 1);
}

void FQRefreshTableViewController::doneLoadingData()
{
    endLoadingIndicators();
    reloadData();
}

// Ends the loading state without reloading the table, which doneLoadingData() does in addition.
void FQRefreshTableViewController::endLoadingIndicators()
{
    m_loading = false;
    if (m_pull)
        m_pull->endLoading();
}

TableViewCell *FQRefreshTableViewController::moreCell()
{
    return m_pull ? m_pull->moreCell() : nullptr;
}

int FQRefreshTableViewController::numberOfRows() const
{
    // With 20 entries and more to come there are 21 rows, and row 20 is the load-more row.
    return int(m_dataArray.size()) + (m_hasMore ? 1 : 0);
}

void FQRefreshTableViewController::reloadData()
{
    if (m_tableView)
        m_tableView->reloadData();
}

QList<TableViewCell *> FQRefreshTableViewController::visibleCells() const
{
    return m_tableView ? m_tableView->visibleCells() : QList<TableViewCell *>();
}

qreal FQRefreshTableViewController::tableViewHeight() const
{
    return m_pull ? m_pull->tableViewHeight() : 0;
}

qreal FQRefreshTableViewController::endOfTableView(DragScrollView *scrollView) const
{
    // What is left below the visible part: 1000 - 400 - 500 = 100. It is 0 at the end and negative
    // beyond it. The scroll view must not be null.
    return tableViewHeight() - scrollView->visibleLength() - scrollView->contentOffset();
}

void FQRefreshTableViewController::refreshHeaderDidTriggerRefresh()
{
    reloadTableViewDataSource();
}

bool FQRefreshTableViewController::refreshHeaderDataSourceIsLoading() const
{
    return m_loading;
}

QDateTime FQRefreshTableViewController::refreshHeaderDataSourceLastUpdated() const
{
    // This is the time at the moment of asking; no time of a load is kept here.
    return Clock::current()->now();
}

TableViewCell *FQRefreshTableViewController::cellForRow(int row)
{
    Q_UNUSED(row)
    return nullptr;
}

int FQRefreshTableViewController::heightForRow(int row) const
{
    // The row just past the data is the load-more row, as counted in numberOfRows(); its 40
    // matches the height FQMoreButton::button() sets.
    return m_hasMore && row == int(m_dataArray.size()) ? 40 : 44;
}

#include "moc_fqrefreshtableviewcontroller.cpp"
