#pragma once

#include "competitions/models/matchinfo.h"
#include "platform/refresh/refreshheaderview.h"
#include "platform/ui/tableview.h"
#include "shell/ui/fqbaseviewcontroller.h"

#include <QLatin1StringView>

#include <optional>
#include <vector>

class MatchViewController;
class QLabel;

/// The competitions tab's root: the member's competitions as cards, from the cache
/// file at first and from "match_list" after; reloaded on a pull-down, after an hour
/// and after each login. A tapped card opens the screen its codes call for.
class CompetitionsViewController final : public FQBaseViewController,
                                         public TableViewDataSource,
                                         public RefreshHeaderDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompetitionsViewController)
public:
    /// BackgroundWork's labels: of the work that builds a page's rows, and of the building itself
    /// (wherever it is called from, so a test sees rows built on the UI thread too).
    static constexpr QLatin1StringView kRowsLabel{"competition rows"};
    static constexpr QLatin1StringView kRowsBuiltLabel{"competition rows built"};
    /// The same for the list kept in the cache file.
    static constexpr QLatin1StringView kCacheLabel{"competitions cache"};
    static constexpr QLatin1StringView kCacheBuiltLabel{"competitions cache built"};

    /// The Documents file of the last non-empty "info" list, as the service sent it.
    static QString cacheFileName() { return QStringLiteral("com.tessaly.competitions.json"); }
    /// An appearance reloads the list when the last success is older than this (seconds).
    static constexpr double kReloadAge = 3600;
    /// Rows are the width divided by this.
    static constexpr double kRowRatio = 2.6;

    /// What a tapped competition opens, in the order the rule tests them.
    enum class Route { NotBegun, Standard, National, PersonGoal, PersonMileage, TeamGoal, TeamMileage, Nothing };
    static Route routeFor(const MatchInfo &match, double nowSeconds);
    /// The analytics event sent after the push; empty for none.
    static QString routeEvent(Route route);
    /// The screen of @p route, made with @p match; nullptr for Route::Nothing.
    static ViewController *screenFor(Route route, const MatchInfoPtr &match);

    explicit CompetitionsViewController(QWidget *parent = nullptr);
    ~CompetitionsViewController() override;

    /// The competitions shown; nullopt right after a login until a reply with entries.
    const std::optional<std::vector<MatchInfoPtr>> &competitions() const { return m_competitions; }
    double updateTime() const { return m_updateTime; }
    bool isRefresh() const { return m_isRefresh; }
    TableView *tableView() const { return m_tableView; }
    QLabel *remindView() const { return m_remindView; }
    RefreshHeaderView *refreshHeaderView() const { return m_refreshHeader; }

    /// Sends "match_list" for the signed-in member (nothing without one).
    void loadData();
    /// The pull-down: from now on no load shows the loading view.
    void headerRereshing();
    /// Takes a "match_list" reply: its rows are built off the UI thread and shown when
    /// ready (the latest reply's only), its "info" written to the cache file as sent.
    void received(const ReplyValue &reply);
    /// The competitions of a successful reply's "info" shown by @p nowSeconds, or nullopt
    /// when it holds no entries. It reads the reply only: a reply's rows are built off the UI thread.
    static std::optional<std::vector<MatchInfoPtr>> shownMatches(const ReplyValue &info, double nowSeconds);
    /// Shows @p matches, when a reply held entries, in place of the list; the notice and
    /// the table follow.
    void showMatchList(std::optional<std::vector<MatchInfoPtr>> matches);

    // TableViewDataSource
    int numberOfRows(const TableView *tableView, int section) const override;
    TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) override;
    int heightForRow(const TableView *tableView, const IndexPath &path) const override;
    QWidget *viewForFooter(TableView *tableView, int section) override;
    int heightForFooter(const TableView *tableView, int section) const override;

    // RefreshHeaderDelegate
    void refreshHeaderDidTriggerRefresh() override { headerRereshing(); }
    bool refreshHeaderDataSourceIsLoading() const override { return m_loading; }
    QDateTime refreshHeaderDataSourceLastUpdated() const override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// What a "match_list" reply gives the list, built off the UI thread.
    struct MatchPage
    {
        bool success = false;
        ReplyValue info;
        std::optional<std::vector<MatchInfoPtr>> shown;
    };

    void refreshSetting();
    void restoreCache();
    /// The competitions of the cache file at @p filePath, read at @p nowSeconds; it runs on a worker.
    static std::vector<MatchInfoPtr> restoredMatches(const QString &filePath, double nowSeconds);
    void loginSuccess();
    void didSelectRow(const IndexPath &path);
    void endRefreshing();
    void checkPendingUpload();
    void layoutViews();

    std::optional<std::vector<MatchInfoPtr>> m_competitions;
    double m_updateTime = 0;
    int m_latestReply = 0; // the number of the latest reply received
    int m_listEpoch = 0;   // counts the lists shown in place of the one before
    bool m_restoring = false;
    bool m_isRefresh = false;
    bool m_loading = false;
    TableView *m_tableView = nullptr;
    QLabel *m_remindView = nullptr;
    RefreshHeaderView *m_refreshHeader = nullptr;
};
