/*
 * Shows the member's points history as a table that grows page by page. A free function turns each
 * reply into a ScorePage, and applyPage then moves its records into m_dataArray, from which the
 * row callbacks read. Cells and row heights use the same measuring helpers at the table's width,
 * so a row is as high as the texts placed in it need. Exact heights are kept in the records
 * themselves; until one is known, the table gets an estimate.
 */
#include "scorehistoryviewcontroller.h"

#include "pointsui.h"
#include "platform/backgroundwork.h"
#include "platform/ui/outsidetext.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfigure.h"
#include "shell/foundation/dateextensions.h"
#include "shell/util/util.h"

#include <QLabel>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Has to equal the 12px in the type and award labels' style sheets, or the measured lines would
// not match the drawn ones.
constexpr int kFontSize = 12;
constexpr int kScoreTop = 6;
constexpr int kScoreHeight = 22;
// A line of the time's 12-point figures, 15 points as drawn, with a point to spare.
constexpr int kTimeHeight = 16;

// Both the measuring and the label take the prize line from here, so the shortened text is the one
// measured.
QString awardText(const ScoreHistoryModel &model)
{
    return QStringLiteral("抽中:%1").arg(OutsideText::shortened(model.award));
}

// The 170 points kept back are the left margin of 12, a gap of 8 and the 150 of the points column.
// At a width of 320 the text runs from 12 to 162 and the column starts at 170. Rounding up keeps a
// fractional height from cutting the last line.
int textHeight(const QString &text, int width, Util::TextHeight measure = &Util::getHeightWithText)
{
    return int(std::ceil(measure(text, kFontSize, width - 170)));
}

ShownLabel *rowLabel(QWidget *parent, const char *name, const QString &style)
{
    auto *label = PointsUi::label(parent, name, style);
    label->setWordWrap(true);
    return label;
}

} // namespace

ScoreHistoryTableViewCell::ScoreHistoryTableViewCell(QWidget *parent)
    : TableViewCell(identifier(), parent)
    , m_typeLabel(rowLabel(this, "typeLabel", QStringLiteral("font-size: 12px;")))
    , m_scoreLabel(rowLabel(this, "scoreLabel", QStringLiteral("font-size: 16px;")))
    , m_timeLabel(rowLabel(this, "timeLabel", QStringLiteral("font-size: 12px; color: #999999;")))
    , m_awardLabel(rowLabel(this, "awardLabel", QStringLiteral("font-size: 12px; color: #666666;")))
    , m_bottomImageView(new QWidget(this))
{
    m_bottomImageView->setObjectName(QStringLiteral("bottomImageView"));
    m_bottomImageView->setStyleSheet(QStringLiteral("background: #eeeeee;"));
    m_scoreLabel->setWordWrap(false);
    m_scoreLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

ScoreHistoryTableViewCell::~ScoreHistoryTableViewCell() = default;

bool ScoreHistoryTableViewCell::isSpent(const QString &score)
{
    return score.startsWith(u'-');
}

// Cells are reused, so texts and colours are set again for each record, an absent prize included;
// otherwise the previous record's would stay.
void ScoreHistoryTableViewCell::updateUIWithModel(const ScoreHistoryModel &model, int width)
{
    // The record keeps its figures checked: a refused one is empty and shows as "--".
    const QString none = QStringLiteral("--");
    m_timeLabel->setText(model.time.isEmpty() ? none : relativeTimeLabel(model.time.toLongLong()));
    m_awardLabel->setText(model.award.isEmpty() ? QString() : awardText(model));
    const bool spent = isSpent(model.score);
    // "-30" shows unchanged in the spent colour and "30" becomes "+30" in the earned one. An empty
    // figure shows "--", also in the earned colour.
    if (model.score.isEmpty())
        m_scoreLabel->setText(none);
    else
        m_scoreLabel->setText(spent ? model.score : QStringLiteral("+%1").arg(model.score));
    const QString colour = spent ? QStringLiteral("#20c1d7") : QStringLiteral("#f35a5a");
    m_typeLabel->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(colour));
    m_scoreLabel->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(colour));
    m_typeLabel->setText(model.desc);

    // Placement: the description and the prize line wrap in the width left by the points and time.
    const int height = getCellHeightWithModel(model, width);
    resize(width, height);
    const int typeHeight = textHeight(model.desc, width);
    m_typeLabel->setGeometry(12, 12, width - 170, typeHeight);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added before the gap of 5. A
    // description 15 high covers 12 to 26, and the prize line starts at 32.
    m_awardLabel->setGeometry(12, m_typeLabel->geometry().bottom() + 1 + 5, width - 170,
                              model.award.isEmpty() ? 0 : textHeight(awardText(model), width));
    // The points and their time share the room of the shortest row, a one-line entry's 45
    // points: the time's line ends above the separator, never on it.
    m_scoreLabel->setGeometry(width - 150, kScoreTop, 138, kScoreHeight);
    // The time covers 28 to 43, which leaves row 44 of a 45-point cell to the separator.
    m_timeLabel->setGeometry(width - 150, kScoreTop + kScoreHeight, 138, kTimeHeight);
    m_bottomImageView->setGeometry(0, height - 1, width, 1);
}

int ScoreHistoryTableViewCell::getCellHeightWithModel(const ScoreHistoryModel &model, int width, Util::TextHeight measure)
{
    int height = textHeight(model.desc, width, measure);
    if (!model.award.isEmpty())
        height += textHeight(awardText(model), width, measure);
    // With a prize line, 28 is 12 above, 5 between the texts and 11 below. Without one, 16 remain
    // below the description. These must change together with the placement in updateUIWithModel.
    return height + 28;
}

ScoreHistoryViewController::ScoreHistoryViewController(QWidget *parent)
    : CursorListViewController(parent)
{
    setObjectName(QStringLiteral("ScoreHistoryViewController"));
}

ScoreHistoryViewController::~ScoreHistoryViewController() = default;

void ScoreHistoryViewController::viewDidLoad()
{
    setUpHeader(QStringLiteral("积分明细"));
    CursorListViewController::viewDidLoad();
}

// A cursor of -1 marks the end of the history.
bool ScoreHistoryViewController::isLastPage(const QString &cursor) const
{
    return integerValueOf(cursor) == -1;
}

QVariantMap ScoreHistoryViewController::requestFields() const
{
    return {{QStringLiteral("func"), QStringLiteral("score_record")}};
}

namespace {

// A page of the points history: its records, and the cursor of the next.
struct ScorePage
{
    QList<ScoreHistoryModel> records;
    QString next;
};

// Works on the reply alone and touches no controller state. A missing or empty list gives an empty
// std::any, which applyPage takes as nothing to apply.
std::any buildScorePage(const ReplyValue &reply)
{
    BackgroundWork::probeHere(ScoreHistoryViewController::kRowsBuiltLabel);
    const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
    const ReplyValue list = objectForKeyNotNull(info, "list"_L1);
    if (!list.isArray() || list.isEmpty())
        return {};
    ScorePage page;
    page.records.reserve(list.size());
    RefusedFigures refused("score_record"_L1);
    for (const ReplyValue &entry : list) {
        // Entries that are not objects are skipped, so a page may hold fewer records than the list
        // has entries.
        if (!entry.isObject())
            continue;
        ScoreHistoryModel model;
        model.setValuesForKeysWithDictionary(entry, &refused);
        page.records.append(std::move(model));
    }
    page.next = recordText(info.value("next"_L1));
    return page;
}

} // namespace

CursorListViewController::PageBuilder ScoreHistoryViewController::pageBuilder() const
{
    return &buildScorePage;
}

void ScoreHistoryViewController::applyPage(std::any &built, const QString &sentCursor)
{
    // The pointer form of any_cast gives null for an empty or different value instead of throwing,
    // so such a page leaves both the rows and the cursor as they were.
    auto *page = std::any_cast<ScorePage>(&built);
    if (!page)
        return;
    // A first page replaces the rows only when it brings entries.
    if (integerValueOf(sentCursor) == 0)
        m_dataArray.clear();
    // A first page's rows are taken whole: moving a long list row by row holds the UI thread.
    if (m_dataArray.isEmpty())
        m_dataArray.swap(page->records);
    else
        m_dataArray.append(std::move(page->records));
    setNextID(page->next);
}

TableViewCell *ScoreHistoryViewController::cellForRecord(TableView *tableView, int row)
{
    auto *cell = qobject_cast<ScoreHistoryTableViewCell *>(tableView->dequeueReusableCell(ScoreHistoryTableViewCell::identifier()));
    if (!cell)
        cell = new ScoreHistoryTableViewCell;
    cell->updateUIWithModel(m_dataArray[row], tableView->width());
    return cell;
}

int ScoreHistoryViewController::heightForRecord(int row) const
{
    const ScoreHistoryModel &model = m_dataArray[row];
    const int width = tableView()->width();
    // A height holds only for the width it was measured at: one kept for 320 is measured again at
    // 375. The record is const here, yet its height fields can be written as a cache.
    if (model.heightMeasuredFor != width) {
        model.height = ScoreHistoryTableViewCell::getCellHeightWithModel(model, width);
        model.heightMeasuredFor = width;
    }
    return model.height;
}

std::optional<int> ScoreHistoryViewController::estimatedHeightForRecord(int row) const
{
    const ScoreHistoryModel &model = m_dataArray[row];
    const int width = tableView()->width();
    if (model.heightMeasuredFor == width)
        return model.height;
    // The estimate is not stored, so heightForRecord cannot mistake it for an exact height.
    return ScoreHistoryTableViewCell::getCellHeightWithModel(model, width, &Util::estimatedHeightWithText);
}

#include "moc_scorehistoryviewcontroller.cpp"
