#pragma once

#include "cursorlistviewcontroller.h"
#include "pointsmodels.h"
#include "platform/ui/shownlabel.h"

#include <QLatin1StringView>

class QLabel;

/// One winner: avatar, name, prize and when it was won.
class PrizeListTableViewCell final : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrizeListTableViewCell)
public:
    static QString identifier() { return QStringLiteral("PrizeListTableViewCell"); }
    static constexpr int kRowHeight = 53;
    explicit PrizeListTableViewCell(QWidget *parent = nullptr);
    ~PrizeListTableViewCell() override;

    void updateUIWithModel(const PrizeListModel &model, int width);

private:
    QLabel *m_photoImageView;
    ShownLabel *m_nameLabel;
    ShownLabel *m_prizeLabel;
    QLabel *m_timeLabel;
};

/// The winners of one competition's draws, paged from "lottery_record" by the id of the
/// last row; a pale footer fills the screen below the rows.
class PrizeListViewController final : public CursorListViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrizeListViewController)
public:
    /// BackgroundWork's label of the building of a page's rows, wherever it is called from.
    static constexpr QLatin1StringView kRowsBuiltLabel{"prize record rows built"};
    /// BackgroundWork's label of letting go of the rows a first page replaces.
    static constexpr QLatin1StringView kRowsLetGoLabel{"prize record rows let go"};

    explicit PrizeListViewController(QWidget *parent = nullptr);
    ~PrizeListViewController() override;

    /// The first prize of the competition: its id and name.
    void setPrizeModel(const ScorePrizeRef &model) { m_prizeModel = model; }
    const QList<PrizeListModel> &dataArr() const { return m_dataArr; }
    /// The pale footer's height on a screen @p screenHeight high with @p rows rows; never below 0.
    static int footerHeight(int screenHeight, int rows);

    // TableViewDataSource
    QWidget *viewForFooter(TableView *tableView, int section) override;
    int heightForFooter(const TableView *tableView, int section) const override;

protected:
    void viewDidLoad() override;
    bool isLastPage(const QString &cursor) const override;
    QVariantMap requestFields() const override;
    PageBuilder pageBuilder() const override;
    void applyPage(std::any &page, const QString &sentCursor) override;
    bool reloadsAfterRefusal() const override { return true; }
    // The pull-up below the rows asks for more; a row for it would lengthen the list past the
    // footer that fills the screen, and the list would rest that far up.
    bool showsMoreRow() const override { return false; }
    int rowCount() const override { return int(m_dataArr.size()); }
    TableViewCell *cellForRecord(TableView *tableView, int row) override;
    int heightForRecord(int) const override { return PrizeListTableViewCell::kRowHeight; }

private:
    ScorePrizeRef m_prizeModel;
    QList<PrizeListModel> m_dataArr;
};
