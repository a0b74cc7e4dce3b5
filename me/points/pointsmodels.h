#pragma once

#include "shell/client/replyvalue.h"

class RefusedFigures;

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The records of the points area. Texts are kept as the service sends them; a figure is
// kept only as a number in its field's range, read once when the reply is read.

/// One prize of one competition, as the prize grid receives it. Shared by reference
/// among the grid, its cell and the prize detail, which changes it in place.
class ScorePrizeModel
{
public:
    ScorePrizeModel() = default;
    /// Fills the record from one prize dictionary of a "lottery_list" reply; a refused
    /// figure is noted in @p refused (or in a line of its own without one).
    void setValueWithDic(const ReplyValue &dic, RefusedFigures *refused = nullptr);

    QString prize_id;
    QString competion_id;
    /// How many are left, from 0 to int's largest; anything else reads as 0 (drawn out).
    int lastPrizeNum = 0;
    /// The points a draw costs, from 0 to int's largest; nothing when the reply's is no
    /// figure in that range, and then the prize cannot be drawn.
    std::optional<int> score;
    QString name;
    QString photo;
    QString price;
    QString desc_link;
    QString type;
    QString desc;
    QString matchName;
};
using ScorePrizeRef = std::shared_ptr<ScorePrizeModel>;

/// One row of the member's points history.
class ScoreHistoryModel
{
public:
    ScoreHistoryModel() = default;
    /// Fills the record from one entry of a "score_record" list; other keys are ignored.
    /// The points and the time are kept only as figures in range, in decimal; anything else
    /// is the empty text, noted in @p refused (or in a line of its own without one).
    void setValuesForKeysWithDictionary(const ReplyValue &dic, RefusedFigures *refused = nullptr);

    /// Signed points (a leading "-" is points spent) within int, or empty.
    QString score;
    /// Unix seconds from 1970 to the end of year 9999, or empty.
    QString time;
    QString scoreID;
    QString desc;
    QString award;
    /// The row height, kept once measured for the width in heightMeasuredFor: a reload (a
    /// page more) finds the rows above the screen at their heights, and nothing moves.
    mutable int height = 0;
    mutable int heightMeasuredFor = -1;
};

/// One winner of a competition's draw.
class PrizeListModel
{
public:
    PrizeListModel() = default;
    /// Fills the record from one entry of a "lottery_record" list; other keys are ignored.
    /// The time is kept only as a figure in range; anything else is none, noted in
    /// @p refused (or in a line of its own without one).
    void setValuesForKeysWithDictionary(const ReplyValue &dic, RefusedFigures *refused = nullptr);

    QString name;
    /// Unix seconds from 1970 to the end of year 9999, or none.
    std::optional<qint64> time;
    QString photoUrl;
    QString prizeName;
    QString listID;
};

/// A reply value as the records keep it: a text as itself, a number in decimal, anything
/// else (missing, null, a list or an object) the empty text.
QString recordText(const ReplyValue &value);
/// A record's text read as an integer: its leading decimal integer, 0 when there is none.
int integerValueOf(const QString &text);

/// One section of the prize grid: a competition's name and its prizes in reply order.
struct PrizeSection {
    QString name;
    QList<ScorePrizeRef> prizes;
};

/// The sections of a "lottery_list" reply, one per competition of "info" that has
/// prizes, in reply order (two competitions of one name stay two sections). Entries or
/// prizes that are not objects, and "prizes" that is not a list, are skipped.
QList<PrizeSection> prizeSectionsFromReply(const ReplyValue &reply);
/// BackgroundWork's label of prizeSectionsFromReply(), wherever it is called from.
inline constexpr QLatin1StringView kPrizeRowsBuiltLabel{"prize rows built"};

/// The draw button takes touches: something is left and the member can pay for a draw
/// of a known cost.
bool canDrawPrize(const ScorePrizeModel &prize, int points);
/// The member's @p points pay for a draw of @p prize: its cost is known and not above them.
bool canPayForPrize(const ScorePrizeModel &prize, int points);
/// A prize's cost as its labels show it: the number, or "--" when it is not known.
QString prizeCostText(const ScorePrizeModel &prize);
