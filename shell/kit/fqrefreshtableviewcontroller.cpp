#include "fqrefreshtableviewcontroller.h"

#include "fqmorebutton.h"

#include "platform/clock.h"
#include "platform/refresh/dragscrollview.h"

#include <QEvent>

FQRefreshTableViewController::FQRefreshTableViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
}

FQRefreshTableViewController::~FQRefreshTableViewController()
{
    // The load-more row may be out of the table between reloads.
    if (m_moreCell && !m_moreCell->parent())
        delete m_moreCell;
}

void FQRefreshTableViewController::setTableView(DragScrollView *tableView)
{
    m_tableView = tableView;
}

void FQRefreshTableViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    if (!m_tableView) {
        m_tableView = new DragScrollView(this);
        m_tableView->setObjectName(QStringLiteral("tableView"));
        fitTableView();
    }
    if (!m_tableView->parent())
        m_tableView->setParent(this);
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
            layoutCells();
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

QWidget *FQRefreshTableViewController::moreCell()
{
    if (!m_moreCell) {
        m_moreCell = new QWidget;
        m_moreCell->setObjectName(QStringLiteral("MoreCell"));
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
    if (!m_tableView)
        return;
    const QList<QWidget *> old = std::exchange(m_cells, {});
    m_heights.clear();
    const int rows = numberOfRows();
    for (int row = 0; row < rows; ++row) {
        QWidget *cell = cellForRow(row);
        if (!cell || m_cells.contains(cell))
            cell = new QWidget; // an empty row rather than none
        cell->setParent(m_tableView->contentView());
        cell->show();
        m_cells.append(cell);
        m_heights.append(heightForRow(row));
    }
    for (QWidget *cell : old) {
        if (m_cells.contains(cell))
            continue;
        if (cell == m_moreCell) {
            cell->hide();
            cell->setParent(nullptr);
        } else {
            cell->deleteLater();
        }
    }
    layoutCells();
}

void FQRefreshTableViewController::layoutCells()
{
    if (!m_tableView)
        return;
    int y = 0;
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells.at(i)->setGeometry(0, y, m_tableView->width(), m_heights.at(i));
        if (m_cells.at(i) == m_moreCell && m_moreButton)
            m_moreButton->setGeometry(0, 0, m_tableView->width(), m_heights.at(i));
        y += m_heights.at(i);
    }
    m_tableView->setContentLength(y);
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

QWidget *FQRefreshTableViewController::cellForRow(int row)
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
