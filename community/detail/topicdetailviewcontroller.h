#pragma once

#include "commentcell.h"
#include "topicdetailviewcontrollerdelegate.h"

#include "community/feed/zrtfeed.h"
#include "platform/ui/tableview.h"
#include "platform/ui/weakdelegate.h"
#include "shell/kit/cursorrefreshtableviewcontroller.h"

#include <QLatin1StringView>

class PostCardView;
class QLabel;
class QLineEdit;
class QPushButton;

/// One post: the post as the table's header, its comments paged below, and a bottom bar
/// with the like button and the comment input. Likes and comments change the opener's
/// post record in place (when the opener gave one) and are reported to the delegate.
class TopicDetailViewController final : public CursorRefreshTableViewController,
                                        public TableViewDataSource,
                                        public CommentCellDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopicDetailViewController)
public:
    /// BackgroundWork's label of the work that builds a page's comment rows.
    static constexpr QLatin1StringView kRowsLabel{"comment rows"};

    /// The comment limit, in UTF-16 units.
    static constexpr int kCommentLimit = 140;

    explicit TopicDetailViewController(QWidget *parent = nullptr);
    ~TopicDetailViewController() override;

    void setFid(int fid) { m_fid = fid; }
    int fid() const { return m_fid; }
    /// The opener's record of the post (may stay unset).
    void setFeed(const FeedRef &feed) { m_feed = feed; }
    void setIsComment(bool isComment) { m_isComment = isComment; }
    bool isComment() const { return m_isComment; }
    void setDelegate(TopicDetailViewControllerDelegate *delegate) { m_delegate = delegate; }

    FeedRef headerFeed() const { return m_headerFeed; }
    const QList<CommentRef> &comments() const { return m_commentArray; }
    QString atUserID() const { return m_atUserID; }

    /// Pull-down: the comments from the first page, then the post again.
    void headerRereshing();
    /// Pull-up: the next page of comments.
    void footerRereshing();
    /// Raises the comment bar and gives its field the keyboard.
    void showCommentView();
    /// Hides the comment bar and the keyboard (the return key does this).
    void hideCommentView();
    /// The keyboard comes up @p keyboardHeight high: the bottom bar sits on it.
    void keyboardWillShow(qreal keyboardHeight);
    /// The keyboard goes: the bottom bar back at the bottom.
    void keyboardWillHide();

    // TableViewDataSource
    int numberOfRows(const TableView *tableView, int section) const override;
    TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) override;
    int heightForRow(const TableView *tableView, const IndexPath &path) const override;
    std::optional<int> estimatedHeightForRow(const TableView *tableView, const IndexPath &path) const override;
    QWidget *viewForFooter(TableView *tableView, int section) override;
    int heightForFooter(const TableView *tableView, int section) const override;
    // CommentCellDelegate
    void finishPhotoClickedWithModel(const CommentRef &comment) override;

protected:
    // The list's own row hooks stay callable beside the table's.
    using CursorRefreshTableViewController::cellForRow;
    using CursorRefreshTableViewController::heightForRow;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // CursorRefreshTableViewController
    void pullDownRefresh() override { headerRereshing(); }
    void loadMoreRefresh() override { footerRereshing(); }
    void endPullViews() override;

private:
    /// What a "feed_comment_list" reply gives the list, built off the UI thread.
    struct CommentPage
    {
        bool success = false;
        QList<CommentRef> comments;
        QString next;
    };

    void buildViews();
    void placeViews();
    void loadDetail();
    void loadComments();
    void detailReplied(const ReplyValue &reply);
    void buildHeader();
    void goodAtBtnClicked();
    void sendCommentBtnClicked();
    void commentReplied(const ReplyValue &reply, const QString &text);
    void rowSelected(const IndexPath &path);
    void openPersonalPage(int userId);
    void showPhotoDetail();
    void textChanged(const QString &text);
    void followKeyboard();

    int m_fid = 0;
    FeedRef m_feed;
    bool m_isComment = false;
    WeakDelegate<TopicDetailViewControllerDelegate> m_delegate;
    FeedRef m_headerFeed;
    QList<CommentRef> m_commentArray;
    QString m_atUserID;
    QString m_atUserName;
    bool m_showRemind = false;
    qreal m_keyboardHeight = 0;

    QWidget *m_headerView = nullptr;
    PostCardView *m_card = nullptr;
    QWidget *m_bottomContentView = nullptr;
    QPushButton *m_bottomGoodAtBtn = nullptr;
    QLabel *m_bottomPlusOneImageView = nullptr;
    QWidget *m_commentView = nullptr;
    QLineEdit *m_commentTextField = nullptr;
    QPushButton *m_sendBtn = nullptr;
};
