#pragma once

#include "messagecells.h"

#include "community/detail/topicdetailviewcontrollerdelegate.h"

#include "platform/ui/weakdelegate.h"
#include "shell/ui/fqbaseviewcontroller.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

class PagerView;
class PullControls;
class QLabel;
class QPushButton;
class ReplyValue;
class TableView;

/// Told when the message centre goes away: the sum of the three unread counts.
class MessageViewControllerDelegate
{
public:
    virtual ~MessageViewControllerDelegate() = default;
    virtual void finishReadWithUnReadMessage(int count) = 0;
};

/// Where each kind of a message list stands. The flags only ever go from false to true.
struct MessageListState {
    /// The cursor of the next request ("0" the first page, "-1" no more).
    QString nextID = QStringLiteral("0");
    /// A reply succeeded once.
    bool isFirst = false;
    /// The tab was chosen after the first successful reply: no more unread marks.
    bool loadMoreIsFirst = false;
    /// Pulled down or up once: requests show no loading view any more.
    bool refresh = false;
    /// The unread count read when the centre last came on screen.
    int unReadCount = 0;
    /// The number of the latest request; only its reply is applied.
    int latest = 0;
    /// A request is under way.
    bool loading = false;
};

/// The message centre: the member's system messages, comments on the member's posts
/// and likes, on three pages of a horizontal pager, each a list paged with a cursor,
/// pulled down to start again and up for more. The tabs carry the unread counts the
/// home screen stored; the first rows of freshly loaded lists carry an unread mark.
/// A row opens what it is about.
class MessageViewController final : public FQBaseViewController,
                                    public MsgSystemCellDelegate,
                                    public MsgCommentCellDelegate,
                                    public MsgGoodAtCellDelegate,
                                    public TopicDetailViewControllerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageViewController)
public:
    /// BackgroundWork's labels: of the work that builds a page's rows, and of the building itself
    /// (wherever it is called from, so a test sees rows built on the UI thread too).
    static constexpr QLatin1StringView kRowsLabel{"message rows"};
    static constexpr QLatin1StringView kRowsBuiltLabel{"message rows built"};
    /// BackgroundWork's label of freeing the records a first page replaces.
    static constexpr QLatin1StringView kRowsLetGoLabel{"message rows let go"};

    enum Kind { System = 0, Comments = 1, Praise = 2 };
    static constexpr int kKinds = 3;
    static constexpr int kTabBarTop = kStatusStripHeight + 44;
    static constexpr int kTabBarHeight = 40;
    static constexpr std::chrono::milliseconds kSwitchDuration{500};

    explicit MessageViewController(QWidget *parent = nullptr);
    ~MessageViewController() override;

    /// 1, 2 or 3 opens the system, comment or like page, on every appearance.
    void setJumpType(int jumpType) { m_jumpType = jumpType; }
    int jumpType() const { return m_jumpType; }
    void setDelegate(MessageViewControllerDelegate *delegate) { m_delegate = delegate; }

    /// The kind whose tab is marked selected.
    Kind selectedKind() const { return m_selected; }
    const MessageListState &state(Kind kind) const { return m_states.at(kind); }
    /// The records of each kind; empty while the kind has none.
    const QList<MsgSystemRef> &systemArray() const { return m_systemArray; }
    const QList<MsgCommentRef> &commentArray() const { return m_commentArray; }
    const QList<MsgGoodAtRef> &goodAtArray() const { return m_goodAtArray; }
    /// Whether a reply has brought the kind's records list (it may have been emptied since).
    bool hasRecords(Kind kind) const { return m_hasList.at(kind); }

    TableView *tableView(Kind kind) const;
    PullControls *pullControls(Kind kind) const;
    QPushButton *tabButton(Kind kind) const;
    QLabel *unReadLabel(Kind kind) const;
    QLabel *remindView(Kind kind) const;
    PagerView *pager() const { return m_scrollView; }
    QWidget *lineView() const { return m_lineView; }
    /// Where the pager is going (its offset once the switch animation ends).
    int pagerTarget() const;

    /// The tab switch, as a tap on the kind's tab does it.
    void switchTo(Kind kind);
    /// Pull-down: the first page again. Pull-up: the page after the cursor.
    void headerRefresh(Kind kind);
    void footerRefresh(Kind kind);
    /// Sends the kind's request (nothing at the end of the list or without a member).
    void messageRequest(Kind kind);
    /// The fields of the kind's request, "func" included, with @p cursor as "next".
    static QVariantMap requestFields(Kind kind, int userId, const QString &vcode, const QString &cursor);

    /// A row of @p kind was chosen.
    void didSelectRow(Kind kind, int row);

    // Row callbacks
    void finishDetailBtnClickedWithModel(const MsgSystemRef &model) override;
    void finishCommentPhotoClickedWithModel(const MsgCommentRef &model) override;
    void finishGoodAtPhotoClickedWithModel(const MsgGoodAtRef &model) override;
    /// The post detail opened from here: the member commented, or liked.
    void finishComment(int feedId) override;
    void finishGoodAt(int feedId, bool liked) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Page;

    void layoutPages();
    /// What a reply gives the list of its kind, built off the UI thread.
    struct MessagePage
    {
        bool success = false;
        QList<MsgSystemRef> system;
        QList<MsgCommentRef> comments;
        QList<MsgGoodAtRef> praise;
        QString next;
        /// The records of a reply whose status the UI thread read as a success; on a worker.
        static MessagePage build(Kind kind, const ReplyValue &reply);
    };

    void applyPage(Kind kind, MessagePage page, const QString &sentCursor);
    void endPullViews(Kind kind);
    void clearMarks(Kind kind);
    void showBadge(Kind kind, int count);
    void updateRemindView(Kind kind);
    void scrollViewDidEndDecelerating(int offset);
    void openSystemPage(const MsgSystemRef &model);
    void openPost(const QString &titleID);
    void openPersonalPage(const QString &replyUID);
    void push(ViewController *screen);
    /// Makes room for the row heights of @p kind's new records, none measured yet.
    void measureHeights(Kind kind);
    /// The height of @p kind's record @p row, measured once, as the row comes near sight;
    /// with @p guess, a guess that lays nothing out for a record not measured yet.
    int rowHeight(Kind kind, int row, bool guess = false);
    int rowCount(Kind kind) const;

    int m_jumpType = 0;
    Kind m_selected = System;
    std::array<MessageListState, kKinds> m_states;
    std::array<bool, kKinds> m_hasList{};
    QList<MsgSystemRef> m_systemArray;
    QList<MsgCommentRef> m_commentArray;
    QList<MsgGoodAtRef> m_goodAtArray;
    // By record; -1 where not measured yet.
    std::array<std::vector<int>, kKinds> m_heights;
    int m_measuredWidth = 0;

    std::array<std::unique_ptr<Page>, kKinds> m_pages;
    PagerView *m_scrollView = nullptr;
    QWidget *m_lineView = nullptr;
    WeakDelegate<MessageViewControllerDelegate> m_delegate;
};
