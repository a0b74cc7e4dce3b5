#pragma once

#include "feedlistviewcontroller.h"

#include "community/post/newtopicviewcontrollerdelegate.h"

#include <QLatin1StringView>

class QLabel;
class QPushButton;

/// The community tab's root: the organisation's feed, paged, with the daily-quiz row
/// first while a question waits; the first page is kept in "community.plist" and shown
/// while the phone is offline. Lives as long as the app.
class CommunityViewController final : public FeedListViewController, public NewTopicViewControllerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommunityViewController)
public:
    /// BackgroundWork's label of the work that builds the rows of the feed kept for offline use.
    static constexpr QLatin1StringView kOfflineRowsLabel{"offline feed rows"};

    static inline const QString kCacheFileName = QStringLiteral("community.plist");

    explicit CommunityViewController(QWidget *parent = nullptr);
    ~CommunityViewController() override;

    /// The observer of "notification_refresh_forum": a pull-down refresh.
    void doubleClickedHandle();
    /// The observer of "notification_login_success".
    void loginSuccess();
    /// The observer of "NOTIFICATION_DAILY_QUESTION_UPDATE".
    void dailyQuestionUpdate();
    /// Asks the service whether a question waits, unless the quiz was answered today.
    void loadDailyData();
    /// The quiz overlay on the app window.
    void showQuestionView();
    int questionPerDay() const { return m_questionPerDay; }

    void headerRereshing() override;
    void footerRereshing() override;

    // CommunityTableViewCellDelegate
    void finishGoodBtnClicked(const FeedRef &feed, const QString &type) override;
    void finishPhotoClickedWithModel(const FeedRef &feed) override;
    // NewTopicViewControllerDelegate
    void finishSendNewTopocWithZRTFeed(const FeedRef &feed) override;

Q_SIGNALS:
    /// The feed's pull-down refresh started from a double tap on the tab.
    void refreshRequested();
    /// A login happened; the feed reloads for the new member.
    void reloadRequested();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

    int leadingRows() const override { return m_questionPerDay; }
    TableViewCell *leadingCell(int row) override;
    int leadingHeight(int row) const override;
    void leadingRowSelected(int row) override;
    void firstPageArrived(const ReplyValue &reply) override;
    void pageReplied(bool success) override;
    bool commentOpensInput() const override { return true; }

private:
    void buildViews();
    void placeViews();
    /// The cached first page, shown while offline; no more pages until a pull-down.
    void showOfflinePage();
    void editBtnClicked();
    void goSetUserDataBtnClicked();

    int m_questionPerDay = 0;
    bool m_bannerShown = true;
    QWidget *m_titleBar = nullptr;
    QPushButton *m_editBtn = nullptr;
    QWidget *m_userDataView = nullptr;
    QLabel *m_remindView = nullptr;
};
