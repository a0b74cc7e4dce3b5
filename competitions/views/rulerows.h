#pragma once

#include "platform/ui/shownlabel.h"

#include <QString>

class QLabel;
class QTextEdit;
class QWidget;

/// The rows that tell a competition's rules, shared by the not-begun page and the
/// rule popup: dates, kind, winning rule, daily goal, then a block with the daily
/// cap over the description. Positions are in the panel's coordinates.
class RuleRows
{
public:
    /// How the rows stand for a kind of competition.
    enum class Layout {
        NoRule, ///< standard and national: no rule row, the goal row at 48
        TwoLineRule, ///< attainment: the rule on two lines, the goal 14 below it
        NoGoal, ///< mileage: one-line rule, no goal row
        AsBuilt, ///< any other code: the rows as built
    };
    static constexpr int kRowHeight = 18;
    static constexpr int kRuleTop = 48;
    static constexpr int kTwoLineRuleHeight = 30;
    /// The rows' font size; a two-line rule takes a smaller one where it needs to.
    static constexpr int kRowFontSize = 13;
    static constexpr int kSmallestRuleFontSize = 9;
    /// The description's font size and how far the cap's absence lifts it.
    static constexpr int kDescriptionFontSize = 12;
    static constexpr int kNoCapLift = 10;

    /// Builds the rows as children of @p panel, @p width points wide.
    RuleRows(QWidget *panel, int width);

    void setTexts(const QString &period, const QString &kind, const QString &rule, const QString &goal,
                  const QString &cap, const QString &description);
    void applyLayout(Layout layout);
    /// Sets the description's height; the block around it follows.
    void setDescriptionHeight(int height);
    /// Hides the description and its caption (an empty description).
    void hideDescription();
    /// Hides the cap row and lifts the description's caption and text by 10 points.
    void hideCap();
    int descriptionWidth() const;

    QLabel *timeLabel;
    ShownLabel *typeLabel;
    QLabel *ruleTextLabel;
    ShownLabel *ruleLabel;
    QLabel *dayGoalTextLabel;
    ShownLabel *goalLabel;
    QWidget *desContentView;
    QLabel *limitToastLabel;
    ShownLabel *limitLabel;
    QLabel *desTextLabel;
    QTextEdit *desTextView;

private:
    /// Sizes a two-line rule's font so that both lines, as drawn, fit its 30 points.
    void fitRule();

    int m_width;
    bool m_twoLineRule = false;
};
