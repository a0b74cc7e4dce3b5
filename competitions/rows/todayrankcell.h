#pragma once

#include "rankrowcell.h"

#include "platform/ui/weakdelegate.h"
#include "platform/ui/shownlabel.h"

#include <memory>

class QLabel;
class QPushButton;
struct TodayRankModel;

/// What today's ranking hears from its rows; both are optional.
class TodayRankCellDelegate
{
public:
    virtual ~TodayRankCellDelegate() = default;
    virtual void finishPhotoBtnClickWithModel(const std::shared_ptr<TodayRankModel> &model) { Q_UNUSED(model) }
    /// @p type is "1" when the like button was selected at the tap, "0" when not.
    virtual void finishGoodBtnClickedWithModel(const std::shared_ptr<TodayRankModel> &model, QPushButton *selectedBtn,
                                               QLabel *countLabel, const QString &type, QLabel *plusImageView)
    {
        Q_UNUSED(model)
        Q_UNUSED(selectedBtn)
        Q_UNUSED(countLabel)
        Q_UNUSED(type)
        Q_UNUSED(plusImageView)
    }
};

/// A row of today's group or organisation ranking: section 0 holds the member's own
/// row (with a strip under it and no like), section 1 the list.
class TodayRankCell final : public RankRowCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayRankCell)
public:
    static QString identifier() { return QStringLiteral("TodayRankCell"); }
    static constexpr int kOwnRowHeight = 75;
    static constexpr int kExpandedHeight = 128;
    /// A group name is cut to this width.
    static constexpr int kMaxGroupWidth = 100;

    explicit TodayRankCell(QWidget *parent = nullptr);
    ~TodayRankCell() override;

    /// The height of @p text in the app font of @p fontSize within @p width, at most 1000
    /// (the shared text measure); the row itself does not use it.
    static qreal getHeightWithText(const QString &text, int fontSize, qreal width);

    /// The place a row of @p model at @p row shows: the model's rank, else the row's
    /// number; "--" for a row without steps.
    static QString shownRank(const TodayRankModel &model, int row);

    /// Nothing happens without a model.
    void updateUIWithModel(const std::shared_ptr<TodayRankModel> &model, const IndexPath &path, qint64 memberRank);

    std::shared_ptr<TodayRankModel> model() const { return m_model; }
    bool expanding() const { return m_expanding; }
    void setExpanding(bool expanding) { m_expanding = expanding; }
    TodayRankCellDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(TodayRankCellDelegate *delegate) { m_delegate.set(delegate); }

protected:
    void layoutRow() override;
    void photoTapped() override;

private:
    void goodButtonClicked();

    std::shared_ptr<TodayRankModel> m_model;
    bool m_expanding = false;
    WeakDelegate<TodayRankCellDelegate> m_delegate;
    ShownLabel *m_competitorLabel;
    QLabel *m_allSportLabel;
    ShownLabel *m_departmentLabel;
    QWidget *m_moreView;
    QLabel *m_moreLine;
    QLabel *m_goodLabel;
    QLabel *m_plusImageView;
    QPushButton *m_goodButton;
    int m_goodTop = 7;
};
