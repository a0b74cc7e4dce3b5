#pragma once

#include "competitions/ranking/todayranksummarymodel.h"
#include "competitions/rows/todayrankcell.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/tableview.h"
#include "platform/ui/weakdelegate.h"
#include "shell/client/replyvalue.h"
#include "shell/ui/fqbaseviewcontroller.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

class NavBar;
class QLabel;
class QPushButton;
class SevenDayChartView;
struct TodayRankModel;

/// Told when today's ranking goes away, so the opener can reload its rank panel.
class TodayRankViewControllerDelegate
{
public:
    virtual ~TodayRankViewControllerDelegate() = default;
    virtual void refreshTodayRankData() = 0;
};

/// Today's ranking of the member's group (type 1) or organisation (type 2).
/// The home screen opens it with its summary and itself as delegate; the message
/// centre with the type alone. A row expands into the member's 7-day step chart.
class TodayRankViewController final : public FQBaseViewController,
                                      public TableViewDataSource,
                                      public TodayRankCellDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayRankViewController)
public:
    /// BackgroundWork's labels: of the work that builds a page's rows, and of the building itself
    /// (wherever it is called from, so a test sees rows built on the UI thread too).
    static constexpr QLatin1StringView kRowsLabel{"today rank rows"};
    static constexpr QLatin1StringView kRowsBuiltLabel{"today rank rows built"};

    using ModelPtr = std::shared_ptr<TodayRankModel>;

    /// A ranking reply's "info" read in one pass: the rows with steps, in reply order,
    /// and the member's own entry (listed or not) with its index in the reply.
    struct Ranking {
        QList<ModelPtr> rows;
        ModelPtr own;
        int ownIndex = -1;
    };
    static Ranking rankingFromInfo(const ReplyValue &info, qint64 memberId);
    /// One entry, key by key; unknown keys are ignored.
    static ModelPtr modelWithDic(const ReplyValue &entry);

    explicit TodayRankViewController(int type, std::optional<TodayRankSummaryModel> summary = std::nullopt,
                                     TodayRankViewControllerDelegate *delegate = nullptr,
                                     QWidget *parent = nullptr);
    ~TodayRankViewController() override;

    int type() const { return m_type; }
    const std::optional<TodayRankSummaryModel> &todayModel() const { return m_todayModel; }

    const QList<ModelPtr> &todayArray() const { return m_todayArray; }
    ModelPtr myRankModel() const { return m_myRankModel; }
    ModelPtr selfModel() const { return m_selfModel; }
    int myRankIndex() const { return m_myRankIndex; }
    IndexPath expandingIndexPath() const { return m_expandingIndexPath; }
    SevenDayChartView *chartView() const;
    TableView *tableView() const { return m_tableView; }

    // TableViewDataSource
    int numberOfSections(const TableView *tableView) const override;
    int numberOfRows(const TableView *tableView, int section) const override;
    TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) override;
    int heightForRow(const TableView *tableView, const IndexPath &path) const override;

    // TodayRankCellDelegate
    void finishPhotoBtnClickWithModel(const ModelPtr &model) override;
    void finishGoodBtnClickedWithModel(const ModelPtr &model, QPushButton *selectedBtn, QLabel *countLabel,
                                       const QString &type, QLabel *plusImageView) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildHeader();
    void layoutScreen();
    void loadTodayRankData();
    void receivedRanking(const ReplyValue &reply);
    void showRanking(Ranking ranking);
    void loadSelfTodayRankData();
    /// The member's row of the list takes the own rank's figures and moves to its place.
    void placeOwnRow(const ModelPtr &own);
    void updateHeaderData();
    /// A like of the member with @p userId was taken: their rows count it and are drawn again.
    void likeReplied(const QString &userId);
    void didSelectRow(const IndexPath &path);
    void loadDetailForIndexPath(const IndexPath &path);
    void shareWeiXinBtnClicked();
    bool containsChartViewWithRankCell(const TableViewCell *cell) const;
    ModelPtr memberModel() const;
    QString summarySteps() const;

    int m_type;
    std::optional<TodayRankSummaryModel> m_todayModel;
    WeakDelegate<TodayRankViewControllerDelegate> m_delegate;

    QList<ModelPtr> m_todayArray;
    ModelPtr m_myRankModel;
    ModelPtr m_selfModel;
    int m_myRankIndex = -1;
    IndexPath m_expandingIndexPath;
    ReplyValue m_sevenDaysRankData;
    /// Only the latest 7-day request's reply fills the chart.
    int m_detailSequence = 0;
    /// The members (ids) whose like is on its way.
    QSet<QString> m_likesSent;

    NavBar *m_navBar = nullptr;
    ShownLabel *m_navBarTitle = nullptr;
    QPushButton *m_shareWXBtn = nullptr;
    QWidget *m_headerView = nullptr;
    QLabel *m_matchIconImageView = nullptr;
    ShownLabel *m_matchNameLabel = nullptr;
    QLabel *m_matchTimeLabel = nullptr;
    ShownLabel *m_matchCountLabel = nullptr;
    ShownLabel *m_allStepsLabel = nullptr;
    ShownLabel *m_myRankLabel = nullptr;
    QLabel *m_remindImageView = nullptr;
    TableView *m_tableView = nullptr;
    QPointer<SevenDayChartView> m_chartView;
};
