#pragma once

#include "shell/client/replyvalue.h"

class RefusedFigures;

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <memory>

// The records of the points area. Every field is text, also where the service sends a
// number; screens take the integer value where they compare or count. A missing or
// null value is the empty text (its integer value is 0).

/// One prize of one competition, as the prize grid receives it. Shared by reference
/// among the grid, its cell and the prize detail, which changes it in place.
class ScorePrizeModel
{
public:
    ScorePrizeModel() = default;
    /// Fills the record from one prize dictionary of a "lottery_list" reply.
    void setValueWithDic(const ReplyValue &dic);

    QString prize_id;
    QString competion_id;
    QString lastPrizeNum;
    QString score;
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
    void setValuesForKeysWithDictionary(const ReplyValue &dic);

    QString name;
    QString time;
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

/// The draw button takes touches: something is left and the member can pay for a draw.
bool canDrawPrize(const ScorePrizeModel &prize, int points);
