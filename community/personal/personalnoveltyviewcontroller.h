#pragma once

#include "community/feed/feedlistviewcontroller.h"
#include "platform/ui/shownlabel.h"

class QLabel;
class SevenDayChartView;

/// A member's personal page: avatar, name, organisation and group from the first page,
/// the member's 7-day step chart, and the member's posts, paged. Opened with plain
/// construction, then setUserID() before the push.
class PersonalNoveltyViewController final : public FeedListViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersonalNoveltyViewController)
public:
    /// The list offset past which the title bar with the member's name shows.
    static constexpr int kTitleBarOffset = 114;

    explicit PersonalNoveltyViewController(QWidget *parent = nullptr);
    ~PersonalNoveltyViewController() override;

    int userID() const { return m_userID; }
    void setUserID(int userID) { m_userID = userID; }
    /// The member's 7-day step chart in the header.
    SevenDayChartView *chartView() const { return m_chartView; }

    // TableViewDataSource
    QWidget *viewForFooter(TableView *tableView, int section) override;
    int heightForFooter(const TableView *tableView, int section) const override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

    int listOwner() const override { return m_userID; }
    QVariantMap extraListFields() const override;
    bool showsLoadingForPage() const override { return true; }
    void pageArrived(const ReplyValue &reply) override;
    void pageReplied(bool success) override;
    bool likeShowsLoading() const override { return true; }
    QString deleteFailedText() const override { return QStringLiteral("删除失败"); }
    void postDeleted() override { m_showToast = posts().isEmpty(); }

private:
    void buildHeader();
    void initChartView();
    void loadPace();
    void showRankDetail(const ReplyValue &paceDic);
    void scrollViewDidScroll();

    int m_userID = 0;
    bool m_headerShown = false;
    bool m_showToast = false;
    QWidget *m_headerContentView = nullptr;
    QLabel *m_headerView = nullptr;
    ShownLabel *m_name = nullptr;
    ShownLabel *m_company = nullptr;
    ShownLabel *m_department = nullptr;
    QWidget *m_navContentView = nullptr;
    ShownLabel *m_nameTitleLabel = nullptr;
    SevenDayChartView *m_chartView = nullptr;
};
