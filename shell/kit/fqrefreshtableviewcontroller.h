#pragma once

#include "platform/refresh/refreshheaderview.h"
#include "shell/kit/pullcontrols.h"
#include "platform/ui/progresshud.h" // FQBaseViewController::HUD() needs the whole type
#include "shell/ui/fqbaseviewcontroller.h"

#include <QPointer>
#include <QVariantList>

#include <memory>

class FQMoreButton;
class TableView;
class TableViewCell;

/// The base of a paged list: a table with a pull-down refresh header above its
/// content and a load-more row at its end, which also loads when the list is
/// dragged 65 points past its end.
///
/// A subclass requests pages in loadDataForPage(), keeps pageIndex, hasMore and
/// dataArray up to date, gives its rows in cellForRow() (moreCell() for the extra
/// last row while hasMore), and calls doneLoadingData() when a page arrived or failed.
/// The table builds only the rows in sight: cellForRow() is asked as rows come into
/// view and should take its cells from tableView()->dequeueReusableCell().
class FQRefreshTableViewController : public FQBaseViewController, public RefreshHeaderDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQRefreshTableViewController)
public:
    static constexpr int kLoadMoreDistance = PullControls::kLoadMoreDistance;

    explicit FQRefreshTableViewController(QWidget *parent = nullptr);
    ~FQRefreshTableViewController() override;

    RefreshHeaderView *refreshHeaderView() const;
    bool loading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int index) { m_pageIndex = index; }
    int pageSize() const { return m_pageSize; }
    void setPageSize(int size) { m_pageSize = size; }
    bool hasMore() const { return m_hasMore; }
    void setHasMore(bool hasMore) { m_hasMore = hasMore; }
    FQMoreButton *moreButton() const;
    TableView *tableView() const { return m_tableView; }
    /// Set before the view loads to use a table of the subclass's own (the screen owns it).
    void setTableView(TableView *tableView);
    QVariantList dataArray() const { return m_dataArray; }
    void setDataArray(const QVariantList &items) { m_dataArray = items; }

    /// The subclass's page request; nothing in the base.
    virtual void loadDataForPage(int page);
    /// A refresh: loading, and page 1.
    void reloadTableViewDataSource();
    /// The next page (pageIndex + 1), only while hasMore.
    void loadMore();
    /// The page arrived or failed: not loading, spinner off, header back, table reloaded.
    void doneLoadingData();
    /// doneLoadingData() without the reload, for a list that keeps its rows as drawn.
    void endLoadingIndicators();
    /// The load-more row (reuse identifier "MoreCell"), made on first use.
    TableViewCell *moreCell();

    /// Rows: the items, plus the load-more row while hasMore.
    int numberOfRows() const;
    /// Asks for the rows in sight again.
    void reloadData();
    /// The row widgets built (those in sight), in order.
    QList<TableViewCell *> visibleCells() const;

    /// The content height, or the height the table shows (clear of a tab bar) when the content is shorter.
    qreal tableViewHeight() const;
    /// How far the list is from its end; negative by the distance dragged past it.
    qreal endOfTableView(DragScrollView *scrollView) const;

    // RefreshHeaderDelegate
    void refreshHeaderDidTriggerRefresh() override;
    bool refreshHeaderDataSourceIsLoading() const override;
    QDateTime refreshHeaderDataSourceLastUpdated() const override;

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// The subclass's cell for @p row (the table takes it); nothing in the base.
    virtual TableViewCell *cellForRow(int row);
    virtual int heightForRow(int row) const;

private:
    class Rows;

    /// The table made by the controller fills it below the status strip.
    void fitTableView();

    PullControls *m_pull = nullptr;
    bool m_loading = false;
    int m_pageIndex = 0;
    int m_pageSize = 0;
    bool m_hasMore = false;
    TableView *m_tableView = nullptr;
    QVariantList m_dataArray;
    std::unique_ptr<Rows> m_rows;
};
