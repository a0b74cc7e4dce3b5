#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QVariantMap>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class HistoryBarChart;
class PagerView;
struct HistoryDayPage;
struct HistoryMonthPage;
struct HistorySummaryPanel;
class QLabel;
class WalkingViewController;
class QPushButton;

/// The member's sport history: seven day pages of hourly bars and six month pages of
/// daily bars, in two pagers with a page past each end that moves the window, loaded
/// from the service through a reply cache that lasts one visit.
///
/// A day here is the member's day, the device's calendar day, standing as its noon (see
/// SportHistoryDates); a month stands as a day in it.
/// Page indexes are 0 to 6 (days) and 0 to 5 (months); a pager's page is the index + 1,
/// its first and last pages being the edge pages.
class SportHistoryViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SportHistoryViewController)
public:
    /// BackgroundWork's labels: of the work that reads the cache files, of each file's reading
    /// (wherever it is called from), and of the work that reduces a reply to what a page shows.
    static constexpr QLatin1StringView kCachesLabel{"history caches"};
    static constexpr QLatin1StringView kCacheReadLabel{"history cache read"};
    static constexpr QLatin1StringView kReplyLabel{"history reply"};

    static constexpr int kDayPages = 9;
    static constexpr int kMonthPages = 8;
    /// A reply cache file is written only while it holds at most this many replies.
    static constexpr int kCacheKeys = 15;
    static inline const QString kWeekCacheFile = QStringLiteral("sportWeek.plist");
    static inline const QString kMonthCacheFile = QStringLiteral("sportMonth.plist");

    explicit SportHistoryViewController(QWidget *parent = nullptr);
    ~SportHistoryViewController() override;

    void backBtnClicked();
    void dayBtnClicked();
    void monthClicked();
    /// Chooses day button @p tag (1 to 7).
    void weekBtnClicked(int tag);
    /// Chooses month button @p tag (101 to 106).
    void monthBtnClicked(int tag);
    void lastWeekBtnClicked();
    void nextWeekBtnClicked();
    void lastMonthBtnClicked();
    void nextMonthBtnClicked();
    /// Whether the day (month) window is the newest one.
    bool isOrNoNextWeekBtn() const;
    bool isOrNoNextMonthBtn() const;

    /// Loads the day of currentDate() onto day page @p index, from the cache unless it is today.
    void loadWeekDataSourceWithIndex(int index);
    /// Loads the month of currentMonth() onto month page @p index, from the cache when there.
    void loadMonthDataSourceWithIndex(int index);

    QList<QDateTime> dateArray() const { return m_dateArray; }
    QList<QDateTime> monthArray() const { return m_monthArray; }
    QDateTime currentDate() const { return m_currentDate; }
    QDateTime currentMonth() const { return m_currentMonth; }
    PagerView *dayScrollView() const { return m_dayPager; }
    PagerView *monthScrollView() const { return m_monthPager; }
    /// The chosen day (month) page's index.
    int selectedDayIndex() const { return m_dayIndex; }
    int selectedMonthIndex() const { return m_monthIndex; }
    /// The chart of day page @p index (−1 and 7 are the edge pages), of month page @p index.
    HistoryBarChart *dayChart(int index) const;
    HistoryBarChart *monthChart(int index) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void buildTabs();
    void buildDayTab();
    void buildMonthTab();
    void layoutViews();
    void fitDayLabel();
    void fitMonthLabel();

    void selectDay(int index);
    void selectMonth(int index);
    void setWeekBtnTitle();
    void setMonthsBtntitles();
    void setDayCurrentDate();
    void setMonthCurrentMonth();
    void clampPagers();
    void scrollViewDidEndDecelerating(PagerView *pager);

    /// A page's service operation: its name, the field naming the day or month, its cache file.
    struct Operation {
        QString func;
        QString field;
        QString cacheFile;
    };
    /// Reads the caches off the UI thread, then shows the first pages.
    void startLoad();
    void showFirstPages();
    /// Keeps what a page shows of a reply in the visit's cache and its file.
    void keep(bool month, const QString &key, const QVariantMap &shown);
    /// Shows the reply under @p key from the cache (when @p fromCache allows) or from the service.
    void load(const Operation &operation, const QString &key, bool fromCache,
              const std::function<void(const QVariantMap &)> &show, const std::function<void()> &showRefused);
    /// Forgets the visit's replies once the cache files were emptied by another screen.
    void dropCachesEmptiedElsewhere();
    /// Shows a reply as shownDay() (shownMonth()) kept it on day (month) page @p index.
    void showDayReply(const QVariantMap &shown, int index);
    void showMonthReply(const QVariantMap &shown, int index);
    void drawDay(const QList<int> &values, int index);
    void drawMonth(const QList<int> &values, int index);
    void refreshWeekDataWithTopStep(int top);
    void refreshMonthDataWithTopStep(int top, int days);
    void setCountTypeWithDS(const QString &prefix);
    void setSourceTypeHidden(bool hidden);
    void checkPendingUpload();
    WalkingViewController *walkingScreen() const;

    QWidget *m_dayContentView = nullptr;
    QWidget *m_monthContentView = nullptr;
    QPushButton *m_dayBtn = nullptr;
    QPushButton *m_monthBtn = nullptr;
    QWidget *m_lineView = nullptr;
    PagerView *m_dayPager = nullptr;
    PagerView *m_monthPager = nullptr;
    QWidget *m_dayDateContentView = nullptr;
    QWidget *m_monthDateContentView = nullptr;
    QLabel *m_sourceTypeRemindView = nullptr;
    std::vector<HistoryDayPage> m_dayPages;
    std::vector<HistoryMonthPage> m_monthPages;
    std::unique_ptr<HistorySummaryPanel> m_daySummary;
    std::unique_ptr<HistorySummaryPanel> m_monthSummary;

    QList<QDateTime> m_dateArray;
    QList<QDateTime> m_monthArray;
    QDateTime m_currentDate;
    QDateTime m_currentMonth;
    int m_dayIndex = 6;
    int m_monthIndex = 5;
    bool m_monthTab = false;
    /// Counts the visits: a reply that comes back after its visit ended is dropped.
    int m_visit = 0;
    /// Loads (a cache read, a request) whose completion has not come yet.
    int m_pendingLoads = 0;
    /// What the pages show of the replies kept this visit, by day and by month: the cache
    /// files' contents, read once off the UI thread when the screen is first shown.
    QVariantMap m_weekCache;
    QVariantMap m_monthCache;
    /// How often the cache files had been emptied when the visit's caches last followed them.
    int m_cachesEmptied = 0;
};
