#pragma once

#include "rankrowcell.h"

#include "platform/ui/weakdelegate.h"
#include "platform/ui/shownlabel.h"

#include <memory>

class RankEntryCell;
class RankInfo;

/// What a ranking screen hears from its rows.
class RankCellDelegate
{
public:
    virtual ~RankCellDelegate() = default;
    /// The photo of @p entry was tapped.
    virtual void photoClickedWithModel(const std::shared_ptr<RankInfo> &entry) { Q_UNUSED(entry) }
    /// Never sent by the rows; part of the protocol the screens adopt.
    virtual void expandCell(RankEntryCell *cell) { Q_UNUSED(cell) }
};

/// A row of a competition ranking, showing one RankInfo that the screen's list owns.
/// The classes below differ only in their figures and group line.
class RankEntryCell : public RankRowCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankEntryCell)
public:
    enum Figure {
        Rate = 0x1, ///< the attainment rate, "%.1f"
        Steps = 0x2, ///< steps with 步, or 万 from 100000
        ShortSteps = 0x4, ///< steps, "%d万" from 1000000
    };
    enum class GroupLine { None, Shown, HiddenWhenEmpty };

    ~RankEntryCell() override;

    /// The member's place is 0 when the screen has none.
    void updateRankWithIndexPath(const IndexPath &path, const std::shared_ptr<RankInfo> &entry, qint64 memberPlace);

    /// The entry shown; empty once the screen's list no longer holds it.
    std::shared_ptr<RankInfo> rank() const { return m_rank.lock(); }
    /// The entry kind of the list: 2 compares the member's group, 3 the organisation, else the member.
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    /// Set by the screens; the row does not read it.
    bool expanding() const { return m_expanding; }
    void setExpanding(bool expanding) { m_expanding = expanding; }
    RankCellDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(RankCellDelegate *delegate) { m_delegate.set(delegate); }

protected:
    RankEntryCell(const QString &identifier, int figures, GroupLine groupLine, QWidget *parent);

    void layoutRow() override;
    void photoTapped() override;

private:
    int m_figures;
    GroupLine m_groupLine;
    std::weak_ptr<RankInfo> m_rank;
    int m_type = 0;
    bool m_expanding = false;
    WeakDelegate<RankCellDelegate> m_delegate;
    ShownLabel *m_userNameLabel;
    ShownLabel *m_groupNameLabel = nullptr;
    QLabel *m_standardLabel = nullptr;
    QLabel *m_stepCountLabel = nullptr;
    QLabel *m_unitLabel = nullptr;
};

/// The row classes, by reuse identifier (their class name).
#define KORVANE_RANK_ROW(Name)                                                                                     \
    class Name final : public RankEntryCell                                                                        \
    {                                                                                                              \
    public:                                                                                                        \
        static QString identifier() { return QStringLiteral(#Name); }                                             \
        explicit Name(QWidget *parent = nullptr);                                                                  \
    };

/// Person attainment ranking: group line and rate.
KORVANE_RANK_ROW(PersonGoalTableViewCell)
/// Person mileage ranking: group line and steps.
KORVANE_RANK_ROW(PersonMileageTableViewCell)
/// Team mileage ranking: steps.
KORVANE_RANK_ROW(TeamMileageTableViewCell)
/// National organisation ranking: rate.
KORVANE_RANK_ROW(NewRankTableViewCell)
/// Team attainment ranking: rate.
KORVANE_RANK_ROW(TeamGoalTableViewCell)
/// Standard ranking: a group line hidden when empty, steps in ten-thousands and rate.
KORVANE_RANK_ROW(RankCell)

#undef KORVANE_RANK_ROW
