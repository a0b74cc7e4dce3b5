/*
 * Places caption and value labels at fixed coordinates and shifts them for each kind of
 * competition. The constructor builds a default arrangement; applyLayout(), hideCap() and
 * setDescriptionHeight() then adjust it from the geometry they find. They don't reset it: a row
 * once hidden stays hidden. setTexts() and applyLayout() may come in either order, as each refits
 * a two-line rule.
 */
#include "rulerows.h"

#include "platform/ui/drawntext.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/colouremoji.h"

#include <QLabel>
#include <QTextEdit>

namespace {

constexpr int kCaptionLeft = 12;
constexpr int kCaptionWidth = 70;
constexpr int kValueLeft = kCaptionLeft + kCaptionWidth;

// Setting a style sheet replaces the whole former one, so colour and size are written together; a
// change of size alone would lose the grey.
QString rowStyle(int pixelSize)
{
    return QStringLiteral("color: #666666; font-size: %1px;").arg(pixelSize);
}

ShownLabel *row(QWidget *parent, const char *name, const QString &text = {})
{
    auto *l = new ShownLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(rowStyle(RuleRows::kRowFontSize));
    // A caption in Chinese and its value in figures share the row's baseline.
    l->setAlignment(Qt::AlignLeft | Qt::AlignBaseline);
    return l;
}

// Only the value takes the given height. The caption keeps one row's height, so positions measured
// from a caption ignore a taller value beside it.
void placeRow(QLabel *caption, QLabel *value, int top, int width, int height = RuleRows::kRowHeight)
{
    caption->setGeometry(kCaptionLeft, top, kCaptionWidth, RuleRows::kRowHeight);
    // With a width of 300 the value starts at 82 and gets 300 - 82 - 12 = 206. The clamp keeps a
    // very narrow panel from giving a negative width.
    value->setGeometry(kValueLeft, top, std::max(0, width - kValueLeft - kCaptionLeft), height);
}

} // namespace

RuleRows::RuleRows(QWidget *panel, int width)
    : timeLabel(row(panel, "timeLabel"))
    , typeLabel(row(panel, "typeLabe"))
    , ruleTextLabel(row(panel, "ruleTextLabel", QStringLiteral("获胜规则：")))
    , ruleLabel(row(panel, "ruleLabel"))
    , dayGoalTextLabel(row(panel, "dayGoalTextLabel", QStringLiteral("每日目标：")))
    , goalLabel(row(panel, "goalLabel"))
    , desContentView(new QWidget(panel))
    , limitToastLabel(row(desContentView, "limitToastLabel", QStringLiteral("每日上限：")))
    , limitLabel(row(desContentView, "limitLabel"))
    , desTextLabel(row(desContentView, "desTextLabel", QStringLiteral("竞赛说明：")))
    , desTextView(new QTextEdit(desContentView))
    , m_width(width)
{
    desContentView->setObjectName(QStringLiteral("desContentView"));
    desTextView->setObjectName(QStringLiteral("desTextView"));
    desTextView->setReadOnly(true);
    new ColourEmoji(desTextView->document());
    desTextView->setAcceptRichText(false);
    desTextView->setFrameShape(QFrame::NoFrame);
    // Without the document's default margin the description lines up with its caption at the left.
    desTextView->document()->setDocumentMargin(0);
    desTextView->setStyleSheet(QStringLiteral("color: #666666; font-size: 12px; background: transparent;"));
    // These two captions aren't kept as members, since no layout moves or hides them; the panel
    // owns them.
    auto *timeCaption = row(panel, "timeTextLabel", QStringLiteral("竞赛时间："));
    auto *typeCaption = row(panel, "typeTextLabel", QStringLiteral("竞赛类型："));
    placeRow(timeCaption, timeLabel, 12, width);
    placeRow(typeCaption, typeLabel, 30, width);
    placeRow(ruleTextLabel, ruleLabel, kRuleTop, width);
    ruleLabel->setWordWrap(true);
    placeRow(dayGoalTextLabel, goalLabel, kRuleTop + kRowHeight, width);
    // QRect::bottom() is top + height - 1, so the + 1 gives the true edge: 66 + 18 = 84, and the
    // gap of 2 puts the block at 86. Its height of 0 keeps the rows inside it from showing until
    // setDescriptionHeight() is called.
    desContentView->setGeometry(0, dayGoalTextLabel->geometry().bottom() + 1 + 2, width, 0);
    placeRow(limitToastLabel, limitLabel, 0, width);
    desTextLabel->setGeometry(kCaptionLeft, 20, width - 2 * kCaptionLeft, kRowHeight);
    desTextView->setGeometry(kCaptionLeft, 40, descriptionWidth(), 0);
}

int RuleRows::descriptionWidth() const
{
    return m_width - 2 * kCaptionLeft;
}

void RuleRows::setTexts(const QString &period, const QString &kind, const QString &rule, const QString &goal,
                        const QString &cap, const QString &description)
{
    // The rule popup's kind and rule, the goal, the cap and the description are the
    // service's texts: none reaches a layout whole, and the description is cut as the
    // page measures it.
    timeLabel->setText(period);
    typeLabel->setText(kind);
    ruleLabel->setText(rule);
    goalLabel->setText(goal);
    limitLabel->setText(cap);
    desTextView->setPlainText(OutsideText::shortenedBody(description));
    fitRule();
}

void RuleRows::fitRule()
{
    if (!m_twoLineRule)
        return;
    QFont font = ruleLabel->font();
    // Starts again from the full size, so a font shrunk for an earlier, longer rule doesn't carry
    // over to this one.
    font.setPixelSize(kRowFontSize);
    const int size = DrawnText::fittingPixelSize(ruleLabel->text(), font, ruleLabel->width(), 2, kTwoLineRuleHeight,
                                                 kRowFontSize, kSmallestRuleFontSize);
    ruleLabel->setStyleSheet(rowStyle(size));
}

void RuleRows::applyLayout(Layout layout)
{
    const auto below = [](QWidget *w, int gap) { return w->geometry().bottom() + 1 + gap; };
    switch (layout) {
    case Layout::NoRule:
        ruleLabel->hide();
        ruleTextLabel->hide();
        // The goal takes the rule's place at 48, and the block follows at 48 + 18 + 2 = 68.
        placeRow(dayGoalTextLabel, goalLabel, kRuleTop, m_width);
        desContentView->move(0, below(dayGoalTextLabel, 2));
        break;
    case Layout::TwoLineRule:
        placeRow(ruleTextLabel, ruleLabel, kRuleTop, m_width, kTwoLineRuleHeight);
        // fitRule() returns at once without this flag, and it reads the label's width, so both the
        // flag and the row's placement come before the call.
        m_twoLineRule = true;
        fitRule();
        // Measured from the one-row caption: 48 + 18 + 14 = 80, which is 2 below the end of the
        // rule's value at 78.
        placeRow(dayGoalTextLabel, goalLabel, below(ruleTextLabel, 14), m_width);
        desContentView->move(0, below(dayGoalTextLabel, 2));
        break;
    case Layout::NoGoal:
        dayGoalTextLabel->hide();
        goalLabel->hide();
        desContentView->move(0, below(ruleTextLabel, 2));
        break;
    case Layout::AsBuilt:
        break;
    }
}

void RuleRows::setDescriptionHeight(int height)
{
    // The text is resized first, because the block's height is read from its bottom edge: with the
    // text at 40 and a height of 100 the block becomes 140 tall. Call this after hideCap(), which
    // moves the text but leaves the block's height as it was.
    desTextView->resize(desTextView->width(), height);
    desContentView->resize(m_width, desTextView->geometry().bottom() + 1);
}

void RuleRows::hideDescription()
{
    desTextView->hide();
    desTextLabel->hide();
}

void RuleRows::hideCap()
{
    limitLabel->hide();
    limitToastLabel->hide();
    // The move is relative, so this is for one call per object: the caption goes from 20 to 10 and
    // the text from 40 to 30, and a second call would lift them again.
    desTextLabel->move(desTextLabel->pos() - QPoint(0, kNoCapLift));
    desTextView->move(desTextView->pos() - QPoint(0, kNoCapLift));
}
