#include "fqrefreshtableviewcontroller.h"

#include "fqmorebutton.h"

#include "platform/clock.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/ui/tableview.h"

#include <QEvent>
#include <QResizeEvent>

namespace {

// The load-more row: its button fills it.
class MoreCell final : public TableViewCell
{
public:
    MoreCell()
        : TableViewCell(QStringLiteral("MoreCell"))
    {
        setObjectName(QStringLiteral("MoreCell"));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        TableViewCell::resizeEvent(event);
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(rect());
    }
};

} // namespace

// The table's data source: one section of the controller's rows.
class FQRefreshTableViewController::Rows final : public TableViewDataSource
{
public:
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

FQRefreshTableViewController::~FQRefreshTableViewController()
{
    // Made but never shown, the load-more row is in no table.
    if (m_moreCell && !m_moreCell->parent())
        delete m_moreCell.data();
}

void FQRefreshTableViewController::setTableView(TableView *tableView)
{
    m_tableView = tableView;
}

void FQRefreshTableViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    if (!m_tableView) {
        m_tableView = new TableView(this);
        m_tableView->setObjectName(QStringLiteral("tableView"));
        fitTableView();
    }
    if (!m_tableView->parent())
        m_tableView->setParent(this);
    m_tableView->setDataSource(m_rows.get());
    m_tableView->installEventFilter(this);
    installEventFilter(this);
    connect(m_tableView, &DragScrollView::didScroll, this, &FQRefreshTableViewController::scrollViewDidScroll);
    connect(m_tableView, &DragScrollView::didEndDragging, this,
            &FQRefreshTableViewController::scrollViewDidEndDragging);

    m_hasMore = false;
    if (!m_refreshHeaderView) {
        // Just above the content, as tall as the table.
        const int h = m_tableView->height();
        m_refreshHeaderView = new RefreshHeaderView;
        m_refreshHeaderView->setDelegate(this);
        m_tableView->addContentSubview(m_refreshHeaderView, QRect(0, -h, width(), h));
    }
    m_refreshHeaderView->refreshLastUpdatedDate();
}

bool FQRefreshTableViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_tableView) {
        if (watched == this && m_tableView->parent() == this) {
            fitTableView();
        } else if (watched == m_tableView) {
            const int h = m_tableView->height();
            if (m_refreshHeaderView)
                m_tableView->setContentSubviewFrame(m_refreshHeaderView, QRect(0, -h, m_tableView->width(), h));
        }
    }
    return FQBaseViewController::eventFilter(watched, event);
}

void FQRefreshTableViewController::fitTableView()
{
    const int top = statusLucency() ? 0 : kStatusStripHeight;
    m_tableView->setGeometry(0, top, width(), std::max(0, height() - top));
}

void FQRefreshTableViewController::loadDataForPage(int page)
{
    Q_UNUSED(page)
}

void FQRefreshTableViewController::reloadTableViewDataSource()
{
    m_loading = true;
    loadDataForPage(1);
}

void FQRefreshTableViewController::loadMore()
{
    if (!m_hasMore)
        return;
    m_loading = true;
    if (m_moreButton)
        m_moreButton->displayIndicator();
    loadDataForPage(m_pageIndex + 1);
}

void FQRefreshTableViewController::doneLoadingData()
{
    m_loading = false;
    if (m_moreButton)
        m_moreButton->hideIndicator();
    if (m_refreshHeaderView && m_tableView)
        m_refreshHeaderView->scrollViewDataSourceDidFinishedLoading(m_tableView);
    reloadData();
}

TableViewCell *FQRefreshTableViewController::moreCell()
{
    if (!m_moreCell) {
        m_moreCell = new MoreCell;
        m_moreButton = FQMoreButton::button();
        m_moreButton->setParent(m_moreCell);
        connect(m_moreButton, &QPushButton::clicked, this, &FQRefreshTableViewController::loadMore);
    }
    return m_moreCell;
}

int FQRefreshTableViewController::numberOfRows() const
{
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
    if (!m_tableView)
        return 0;
    return std::max<qreal>(m_tableView->contentLength(), m_tableView->height());
}

qreal FQRefreshTableViewController::endOfTableView(DragScrollView *scrollView) const
{
    return tableViewHeight() - scrollView->height() - scrollView->contentOffset();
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
    return Clock::current()->now();
}

TableViewCell *FQRefreshTableViewController::cellForRow(int row)
{
    Q_UNUSED(row)
    return nullptr;
}

int FQRefreshTableViewController::heightForRow(int row) const
{
    return m_hasMore && row == int(m_dataArray.size()) ? 40 : 44;
}

void FQRefreshTableViewController::scrollViewDidScroll()
{
    if (m_refreshHeaderView)
        m_refreshHeaderView->scrollViewDidScroll(m_tableView);
}

void FQRefreshTableViewController::scrollViewDidEndDragging()
{
    if (endOfTableView(m_tableView) <= -kLoadMoreDistance && !m_loading) {
        loadMore();
        return;
    }
    if (m_refreshHeaderView)
        m_refreshHeaderView->scrollViewDidEndDragging(m_tableView);
}

#include "moc_fqrefreshtableviewcontroller.cpp"
