/*
 * Builds and fills rows that show one RankInfo of a competition ranking. The constructor creates
 * just the labels that the figure flags and the group line ask for, and the later methods test
 * those pointers, so a row class is no more than a choice of flags. A fill writes the texts first
 * and ends with setSeparatorFor, which runs layoutRow, because the columns are measured from the
 * texts. A tap on the photo goes to the delegate with the entry.
 */
#include "rankentrycell.h"

#include "competitions/models/rankinfo.h"

#include "platform/ui/shownlabel.h"

#include <QLabel>

namespace {

ShownLabel *label(QWidget *parent, const char *name, const char *style)
{
    auto *l = new ShownLabel(parent);
    l->setObjectName(QLatin1String(name));
    // Names come from the entries; plain text keeps markup in them from being interpreted.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QLatin1String(style));
    return l;
}

} // namespace

RankEntryCell::RankEntryCell(const QString &identifier, int figures, GroupLine groupLine, QWidget *parent)
    : RankRowCell(identifier, parent)
    , m_figures(figures)
    , m_groupLine(groupLine)
    , m_userNameLabel(label(this, "userNameLabel", "color: #333333; font-size: 15px;"))
{
    m_userNameLabel->setElideMode(Qt::ElideRight);
    if (groupLine != GroupLine::None) {
        m_groupNameLabel = label(this, "groupNameLabel", "color: #999999; font-size: 12px;");
        m_groupNameLabel->setElideMode(Qt::ElideRight);
    }
    if (figures & Rate) {
        m_standardLabel = label(this, "standardLabel", "color: #20c1d7; font-size: 15px;");
        m_standardLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Both step formats share this label, and a row with both flags would be filled in the Steps
    // format.
    if (figures & (Steps | ShortSteps)) {
        m_stepCountLabel = label(this, "stepCountLabel", "color: #333333; font-size: 15px;");
        m_stepCountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // ShortSteps gets no unit label because its 万 is part of the figure's text.
    if (figures & Steps)
        m_unitLabel = label(this, "unitLabel", "color: #999999; font-size: 12px;");
}

RankEntryCell::~RankEntryCell() = default;

// The type must be set before this call, since the own-row tint is decided from m_type here.
void RankEntryCell::updateRankWithIndexPath(const IndexPath &path, const std::shared_ptr<RankInfo> &entry,
                                            qint64 memberPlace)
{
    // A missing entry is shown as a default RankInfo, so every label is still overwritten. The
    // copy serves only this fill; m_rank refers to the list's own object.
    const RankInfo shown = entry ? *entry : RankInfo();
    setPosition(path.row);
    m_rank = entry;
    m_userNameLabel->setText(shown.name());
    if (m_groupNameLabel) {
        m_groupNameLabel->setText(shown.groupName());
        m_groupNameLabel->setVisible(m_groupLine == GroupLine::Shown || !shown.groupName().isEmpty());
    }
    if (m_standardLabel)
        m_standardLabel->setText(rateText(shown.rate()));
    if (m_figures & Steps) {
        // 123456 steps give "12.35" and 万, while 99999 give "99999" and 步.
        const auto [steps, unit] = stepsWithUnit(shown.pace());
        m_stepCountLabel->setText(steps);
        m_unitLabel->setText(unit);
    } else if (m_figures & ShortSteps) {
        m_stepCountLabel->setText(shortSteps(shown.pace()));
    }
    setPhoto(shown.icon(), shown.competionType());
    setOwn(ownId(m_type) == shown.identifier());
    // Must stay last: it lays the row out again, using the new texts and the group label's
    // visibility.
    setSeparatorFor(path.row, memberPlace);
}

// Works from the right edge inwards, and the name takes what is left. In a 375 wide mileage row
// whose texts fit their columns, the unit takes 345 to 363, the steps 273 to 343, and the name
// gets 267 - 94 = 173.
void RankEntryCell::layoutRow()
{
    RankRowCell::layoutRow();
    const int w = width();
    const int textLeft = 94;
    int right = w - kSeparatorInset;
    // Each figure in its column, or wider as drawn: a figure is never cut, the name gives way.
    const auto placeFigure = [&right](QLabel *figure, int column, int gap) {
        figure->ensurePolished(); // measured in its style sheet's font
        const int figureWidth = std::max(column, figure->sizeHint().width());
        figure->setGeometry(right - figureWidth, 21, figureWidth, 21);
        right -= figureWidth + gap;
    };
    if (m_unitLabel)
        placeFigure(m_unitLabel, 18, 2);
    if (m_standardLabel)
        placeFigure(m_standardLabel, 50, 6);
    if (m_stepCountLabel)
        placeFigure(m_stepCountLabel, 70, 6);
    // isHidden reads the label's own flag as the fill set it; isVisible would also be false while
    // the row is not yet on screen.
    const bool groupShown = m_groupNameLabel && !m_groupNameLabel->isHidden();
    const int nameTop = groupShown ? 12 : 24;
    m_userNameLabel->setGeometry(textLeft, m_groupNameLabel ? nameTop : 21, std::max(0, right - textLeft), 18);
    if (m_groupNameLabel)
        m_groupNameLabel->setGeometry(textLeft, 32, std::max(0, right - textLeft), 16);
}

void RankEntryCell::photoTapped()
{
    // An entry the screen's list no longer holds is not reported.
    const std::shared_ptr<RankInfo> entry = m_rank.lock();
    // The local shared pointer keeps the entry alive through the call, even if the delegate
    // replaces the list.
    if (RankCellDelegate *delegate = m_delegate.get(); delegate && entry)
        delegate->photoClickedWithModel(entry);
}

PersonGoalTableViewCell::PersonGoalTableViewCell(QWidget *parent)
    : RankEntryCell(identifier(), Rate, GroupLine::Shown, parent)
{
}

PersonMileageTableViewCell::PersonMileageTableViewCell(QWidget *parent)
    : RankEntryCell(identifier(), Steps, GroupLine::Shown, parent)
{
}

TeamMileageTableViewCell::TeamMileageTableViewCell(QWidget *parent)
    : RankEntryCell(identifier(), Steps, GroupLine::None, parent)
{
}

NewRankTableViewCell::NewRankTableViewCell(QWidget *parent)
    : RankEntryCell(identifier(), Rate, GroupLine::None, parent)
{
}

TeamGoalTableViewCell::TeamGoalTableViewCell(QWidget *parent)
    : RankEntryCell(identifier(), Rate, GroupLine::None, parent)
{
}

// The one class with two figures: the rate is placed first, at the right edge, and the steps to
// its left.
RankCell::RankCell(QWidget *parent)
    : RankEntryCell(identifier(), ShortSteps | Rate, GroupLine::HiddenWhenEmpty, parent)
{
}

#include "moc_rankentrycell.cpp"
