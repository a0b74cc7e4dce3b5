#pragma once

#include "shell/kit/cursorrefreshtableviewcontroller.h"
#include "platform/ui/tableview.h"

#include <QLatin1StringView>
#include <QVariantMap>

#include <any>

class ReplyValue;

/// A list of the points area that pages with a text cursor. The pull-down header starts
/// again at "0"; the load-more row (or a drag past the end) asks for the page after the cursor.
class CursorListViewController : public CursorRefreshTableViewController, public TableViewDataSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CursorListViewController)
public:
    /// BackgroundWork's label of the work that builds a page's rows.
    static constexpr QLatin1StringView kRowsLabel{"record rows"};

    explicit CursorListViewController(QWidget *parent = nullptr);
    ~CursorListViewController() override;

    /// Pull-down: the first page again.
    void headerRefresh();
    /// Pull-up: the page after the cursor.
    void footerRefresh();

    // TableViewDataSource
    int numberOfRows(const TableView *tableView, int section) const override;
    TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) override;
    int heightForRow(const TableView *tableView, const IndexPath &path) const override;
    std::optional<int> estimatedHeightForRow(const TableView *tableView, const IndexPath &path) const override;

protected:
    // The list's own row hooks stay callable beside the table's.
    using CursorRefreshTableViewController::cellForRow;
    using CursorRefreshTableViewController::heightForRow;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    // CursorRefreshTableViewController
    void pullDownRefresh() override { headerRefresh(); }
    void loadMoreRefresh() override { footerRefresh(); }
    void endPullViews() override;

    /// The cursor that means "no more pages" (nothing is sent).
    virtual bool isLastPage(const QString &cursor) const = 0;
    /// The operation's own fields ("func" and the keys beside "user_id", "vcode", "next").
    virtual QVariantMap requestFields() const = 0;
    /// Builds a successful reply's records (and whatever else applyPage() needs) on a worker
    /// thread: it reads the reply only.
    using PageBuilder = std::any (*)(const ReplyValue &reply);
    virtual PageBuilder pageBuilder() const = 0;
    /// Applies what pageBuilder() built to the request sent with @p sentCursor.
    virtual void applyPage(std::any &page, const QString &sentCursor) = 0;
    /// Whether the table reloads after a reply that did not succeed.
    virtual bool reloadsAfterRefusal() const { return false; }
    /// Whether more pages are offered by a load-more row under the records; without it only the
    /// drag past the end loads them.
    virtual bool showsMoreRow() const { return true; }
    virtual int rowCount() const = 0;
    virtual TableViewCell *cellForRecord(TableView *tableView, int row) = 0;
    virtual int heightForRecord(int row) const = 0;
    /// A guess at heightForRecord() that lays nothing out, where the height costs a text
    /// layout: the row is measured as it comes near sight. None by default.
    virtual std::optional<int> estimatedHeightForRecord(int row) const;
    /// The title shown across the top.
    void setUpHeader(const QString &title);

private:
    /// What a reply gives the list: whether it succeeded, and pageBuilder()'s page.
    struct RecordPage
    {
        bool success = false;
        std::any page;
    };

    void loadRequest();
    void placeTable();
    /// endPullViews(), then the table shows the rows (and the load-more row while there are pages).
    void endLoading();
};
