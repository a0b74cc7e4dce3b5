#pragma once

#include "pointsmodels.h"
#include "platform/ui/tableview.h"
#include "platform/ui/shownlabel.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

/// Where the parts of the prize grid sit for a screen @p width points wide: the cell
/// is the base 142 × 120 cell of a 320-point screen, its picture area growing by 75
/// points per unit of width ratio.
struct PrizeGridGeometry {
    explicit PrizeGridGeometry(int width);
    static constexpr int kSpacing = 12;
    static constexpr int kFirstHeaderHeight = 77;
    static constexpr int kHeaderHeight = 37;
    float ratio = 1;         // the cell width over the base width, in single precision
    float itemWidth = 142;
    float itemHeight = 120;
    float pictureHeight = 75;
    float soldOutTop = 7;
};

/// One prize of the grid: picture, name, cost with its unit word, the draw button and
/// the sold-out mark.
class ScorePrizingCollectionViewCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScorePrizingCollectionViewCell)
public:
    explicit ScorePrizingCollectionViewCell(QWidget *parent = nullptr);
    ~ScorePrizingCollectionViewCell() override;

    /// Shows @p model for a member with @p points.
    /// @p width is the screen's, which sizes the picture.
    void updateUIWithModel(const ScorePrizeRef &model, int points, int width);
    /// Places the parts for a screen @p width wide.
    void updateFrameWithModel(int width);
    ScorePrizeRef model() const { return m_model; }

Q_SIGNALS:
    /// The draw button was tapped.
    void finishPrizeBtnClickedWithModel(const ScorePrizeRef &model);

private:
    ScorePrizeRef m_model;
    QLabel *m_imageView;
    ShownLabel *m_titleLabel;
    ShownLabel *m_scoreLabel;
    QLabel *m_jiFenLabel;
    QPushButton *m_prizeBtn;
    QLabel *m_prizeEndImageView;
};

/// A row of the grid: two prize cells side by side. It remembers which half a press
/// fell on, so that the table's tap can open the right prize.
class ScorePrizingRowCell final : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScorePrizingRowCell)
public:
    static QString identifier() { return QStringLiteral("ScorePrizingCollectionViewCell"); }
    explicit ScorePrizingRowCell(QWidget *parent = nullptr);
    ~ScorePrizingRowCell() override;

    /// Shows @p left and, when not null, @p right, for a screen @p width wide.
    void fill(const ScorePrizeRef &left, const ScorePrizeRef &right, int points, int width);
    ScorePrizingCollectionViewCell *item(int index) const { return m_items[index]; }
    /// The prize under the last press (null when it fell between or beside the cells).
    ScorePrizeRef pressedModel() const { return m_pressed; }

Q_SIGNALS:
    void finishPrizeBtnClickedWithModel(const ScorePrizeRef &model);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    ScorePrizingCollectionViewCell *m_items[2];
    ScorePrizeRef m_pressed;
};

/// The header of a grid section: the competition bar (name and winners button); on the
/// first section also the member's points with the history and rules buttons, and a
/// cover over the bar when there is no competition.
class ScoreHeaderReusableView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreHeaderReusableView)
public:
    ScoreHeaderReusableView(bool first, int width, QWidget *parent = nullptr);
    ~ScoreHeaderReusableView() override;

    QLabel *scoreLabel() const { return m_scoreLabel; }
    QPushButton *scoreBtn() const { return m_scoreBtn; }
    QPushButton *prizeBtn() const { return m_prizeBtn; }
    QPushButton *prizeListBtn() const { return m_prizeListBtn; }
    ShownLabel *matchName() const { return m_matchName; }
    QWidget *hiddenView() const { return m_hiddenView; }
    QWidget *scoreContentView() const { return m_scoreContentView; }
    QWidget *ruleContentView() const { return m_ruleContentView; }
    /// Where a lucky plate would go, under the points row; nothing fills it.
    QWidget *prizePlateContentView() const { return m_prizePlateContentView; }

private:
    QWidget *m_scoreContentView = nullptr;
    QWidget *m_ruleContentView = nullptr;
    QWidget *m_prizePlateContentView = nullptr;
    ShownLabel *m_scoreLabel = nullptr;
    QPushButton *m_scoreBtn = nullptr;
    QPushButton *m_prizeBtn = nullptr;
    QWidget *m_bottomView;
    ShownLabel *m_matchName;
    QPushButton *m_prizeListBtn;
    QWidget *m_hiddenView;
};
