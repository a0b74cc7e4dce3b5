#pragma once

#include "shell/util/util.h"
#include "cursorlistviewcontroller.h"
#include "pointsmodels.h"
#include "platform/ui/shownlabel.h"

#include <QLatin1StringView>

class QLabel;

/// One row of the points history: what the points were for, the signed points in the
/// colour of earned or spent, the time and the prize won.
class ScoreHistoryTableViewCell final : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreHistoryTableViewCell)
public:
    static QString identifier() { return QStringLiteral("ScoreHistoryTableViewCell"); }
    explicit ScoreHistoryTableViewCell(QWidget *parent = nullptr);
    ~ScoreHistoryTableViewCell() override;

    /// Fills the row for a screen @p width wide, then places its parts.
    void updateUIWithModel(const ScoreHistoryModel &model, int width);
    /// The row height of @p model on a screen @p width wide, its texts measured by @p textHeight.
    static int getCellHeightWithModel(const ScoreHistoryModel &model, int width,
                                      Util::TextHeight textHeight = &Util::getHeightWithText);
    /// Points spent begin with "-" and show as they are; anything else, empty included, is earned: "+".
    static bool isSpent(const QString &score);

private:
    ShownLabel *m_typeLabel;
    ShownLabel *m_scoreLabel;
    QLabel *m_timeLabel;
    ShownLabel *m_awardLabel;
    QWidget *m_bottomImageView;
};

/// The member's points history, paged with the list cursor from "score_record".
class ScoreHistoryViewController final : public CursorListViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreHistoryViewController)
public:
    /// BackgroundWork's label of the building of a page's rows, wherever it is called from.
    static constexpr QLatin1StringView kRowsBuiltLabel{"record rows built"};

    explicit ScoreHistoryViewController(QWidget *parent = nullptr);
    ~ScoreHistoryViewController() override;

    const QList<ScoreHistoryModel> &dataArray() const { return m_dataArray; }

protected:
    void viewDidLoad() override;
    bool isLastPage(const QString &cursor) const override;
    QVariantMap requestFields() const override;
    PageBuilder pageBuilder() const override;
    void applyPage(std::any &page, const QString &sentCursor) override;
    int rowCount() const override { return int(m_dataArray.size()); }
    TableViewCell *cellForRecord(TableView *tableView, int row) override;
    int heightForRecord(int row) const override;
    std::optional<int> estimatedHeightForRecord(int row) const override;

private:
    QList<ScoreHistoryModel> m_dataArray;
};
