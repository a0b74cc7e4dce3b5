#pragma once

#include "pointsmodels.h"
#include "scoreprizedetailviewcontroller.h"
#include "scoreprizingcells.h" // QPointer needs the whole header type
#include "shell/ui/fqbaseviewcontroller.h"
#include "platform/ui/tableview.h"

#include <QLatin1StringView>
#include <QPointer>

class QLabel;


/// The entry of the points area: the member's points with the history and rules
/// buttons, and the prizes of each competition two to a row, under the competition's
/// header with its winners button. Loads "lottery_list" once; a prize opens its detail,
/// which changes the shared record and tells the grid to redraw.
class ScorePrizingViewController final : public FQBaseViewController,
                                         public TableViewDataSource,
                                         public ScorePrizeDetailViewControllerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScorePrizingViewController)
public:
    /// BackgroundWork's label of the work that builds the prize grid.
    static constexpr QLatin1StringView kRowsLabel{"prize rows"};

    explicit ScorePrizingViewController(QWidget *parent = nullptr);
    ~ScorePrizingViewController() override;

    /// Redraws the cells from the records in memory (a draw changed one).
    void finishPrize() override;
    /// Opens the prize detail of @p model.
    void finishPrizeBtnClickedWithModel(const ScorePrizeRef &model);
    void scoreBtnClicked();
    void prizeBtnClicked();
    void prizeListBtnClicked(int section);

    const QList<PrizeSection> &sections() const { return m_sections; }
    TableView *collectionView() const { return m_collectionView; }
    ScoreHeaderReusableView *headerView() const { return m_headerView; }
    QLabel *remindView() const { return m_remindView; }

    // TableViewDataSource
    int numberOfSections(const TableView *tableView) const override;
    int numberOfRows(const TableView *tableView, int section) const override;
    TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) override;
    int heightForRow(const TableView *tableView, const IndexPath &path) const override;
    QWidget *viewForHeader(TableView *tableView, int section) override;
    int heightForHeader(const TableView *tableView, int section) const override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadData();
    void layoutViews();
    int points() const;
    int screenWidth() const;

    TableView *m_collectionView = nullptr;
    QPointer<ScoreHeaderReusableView> m_headerView;
    QLabel *m_remindView = nullptr;
    QList<PrizeSection> m_sections;
};
