#pragma once

#include "communitytableviewcell.h"
#include "platform/ui/tableview.h"
#include "zrtfeed.h"

#include "community/detail/topicdetailviewcontrollerdelegate.h"
#include "shell/kit/cursorrefreshtableviewcontroller.h"
#include "shell/ui/zrtwaitingview.h"

#include <QLatin1StringView>
#include <QString>
#include <QVariantMap>

#include <optional>

/// A paged list of posts ("feed_list") in feed rows, with likes, deletion of one's own
/// posts, the post detail and the photo viewer: the community tab and the personal page.
///
/// Pages follow the text cursor, whose "-1" sends nothing.
class FeedListViewController : public CursorRefreshTableViewController,
                               public CommunityTableViewCellDelegate,
                               public TopicDetailViewControllerDelegate,
                               public ZRTWaitingViewDelegate,
                               public TableViewDataSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedListViewController)
public:
    /// BackgroundWork's label of the work that builds a page's rows.
    static constexpr QLatin1StringView kRowsLabel{"feed rows"};

    explicit FeedListViewController(QWidget *parent = nullptr);
    ~FeedListViewController() override;

    const FeedList &posts() const { return m_posts; }

    /// Pull-down: the first page again.
    virtual void headerRereshing();
    /// Load more: the page named by the cursor.
    virtual void footerRereshing();
    /// One "feed_list" request for the page named by the cursor.
    void loadData();

    // TableViewDataSource
    int numberOfRows(const TableView *tableView, int section) const override;
    TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) override;
    int heightForRow(const TableView *tableView, const IndexPath &path) const override;
    std::optional<int> estimatedHeightForRow(const TableView *tableView, const IndexPath &path) const override;

    // CommunityTableViewCellDelegate
    void finishGoodBtnClicked(const FeedRef &feed, const QString &type) override;
    void finishCommentBtnClickedWithIndexPath(const IndexPath &path) override;
    void finishDeleteBtnWithModel(const FeedRef &feed) override;
    void finishShowPhotoDetail(const QString &photoPath) override;
    // TopicDetailViewControllerDelegate
    void finishGoodAt(int feedId, bool liked) override;
    void finishComment(int feedId) override;
    // ZRTWaitingViewDelegate
    void finishDeleteBtnClicked() override;

protected:
    // The list's own row hooks stay callable beside the table's.
    using CursorRefreshTableViewController::cellForRow;
    using CursorRefreshTableViewController::heightForRow;
    void viewDidLoad() override;
    // CursorRefreshTableViewController
    void pullDownRefresh() override { headerRereshing(); }
    void loadMoreRefresh() override { footerRereshing(); }
    void endPullViews() override;

    /// Rows above the posts (the community tab's quiz row).
    virtual int leadingRows() const { return 0; }
    virtual TableViewCell *leadingCell(int row) { Q_UNUSED(row) return nullptr; }
    virtual int leadingHeight(int row) const { Q_UNUSED(row) return 0; }
    virtual void leadingRowSelected(int row) { Q_UNUSED(row) }
    /// The member whose posts are asked for, beside the common fields; 0 sends nothing.
    virtual int listOwner() const;
    /// "feed_list" fields beside "user_id", "vcode", "next" and "params".
    virtual QVariantMap extraListFields() const { return {}; }
    /// The full-screen loading view is shown for a page load.
    virtual bool showsLoadingForPage() const { return !isRefresh(); }
    /// A successful first page arrived (the list is already emptied).
    virtual void firstPageArrived(const ReplyValue &reply) { Q_UNUSED(reply) }
    /// Any successful page arrived (before its posts are added).
    virtual void pageArrived(const ReplyValue &reply) { Q_UNUSED(reply) }
    /// After a reply to the latest request was read, success or not.
    virtual void pageReplied(bool success) { Q_UNUSED(success) }
    /// The like request shows the loading view.
    virtual bool likeShowsLoading() const { return false; }
    /// The detail opened by a comment button raises its comment bar.
    virtual bool commentOpensInput() const { return false; }
    virtual QString deleteFailedText() const { return QStringLiteral("删除失败!"); }
    /// A post was removed from the list after a confirmed delete.
    virtual void postDeleted() {}
    /// Replaces the posts shown (the offline page).
    void setPosts(const FeedList &posts) { m_posts = posts; }
    /// The row of @p path's post, or nullptr for another row.
    FeedRef postAt(int row) const;
    /// Opens the post detail for @p feed.
    void openDetail(const FeedRef &feed, bool isComment);

    /// What a "feed_list" reply gives the list.
    struct FeedPage
    {
        ReplyValue reply;
        bool success = false;
        std::optional<FeedList> posts;
        QString next;
    };
    /// Reads a successful reply's posts and cursor: it runs off the UI thread, so it reads the
    /// reply's rows only (its status is read on the UI thread).
    static FeedPage buildPage(const ReplyValue &reply);
    /// Shows a built page, the reply to the request sent with @p sentCursor.
    void applyPage(FeedPage &page, const QString &sentCursor);

private:
    void rowSelected(const IndexPath &path);
    void likeReplied(int feedId, const QString &type);
    /// Gives the post @p feedId of the list as it is now the like state @p liked.
    void applyLike(int feedId, bool liked);

    FeedList m_posts;
    FeedRef m_deleteFeed;
};
