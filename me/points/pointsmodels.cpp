/*
 * Turns replies of the points area into records of checked figures and plain texts, and tells what
 * a member's points allow. The fill methods read named fields of one dictionary, pass texts
 * through recordText() and hand each figure with its range to RefusedFigures, so a figure out of
 * range ends as a fallback and not as a wrong number. prizeSectionsFromReply() fills a whole grid
 * with one shared RefusedFigures, and the draw and cost helpers then work from a filled prize
 * alone.
 */
#include "pointsmodels.h"

#include "platform/backgroundwork.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfigure.h"
#include "shell/client/replyfields.h"

#include <QJsonValue>

#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Year 9999's last second: a later time is no date a row can show.
constexpr qint64 kLastTime = 253402300799;

// The reply's refusals given, or, for a record read alone, a line of its own in @p own.
RefusedFigures &refusals(RefusedFigures *given, std::optional<RefusedFigures> &own, QLatin1StringView reply)
{
    // The caller owns the optional, so one made here lives as long as the reference handed back.
    return given ? *given : own.emplace(reply);
}

} // namespace

QString recordText(const ReplyValue &value)
{
    if (value.isArray() || value.isObject())
        return QStringLiteral("");
    const QString text = textValueOf(value);
    // A null text becomes an empty one that is not null, so both kinds of missing text look the
    // same to a reader of the record.
    return text.isNull() ? QStringLiteral("") : text;
}

int integerValueOf(const QString &text)
{
    // Wrapped as a JSON string, the text goes through the same reading as a reply's own values.
    return intValueOf(ReplyValue::fromJson(QJsonValue(text)));
}

void ScorePrizeModel::setValueWithDic(const ReplyValue &dic, RefusedFigures *refused)
{
    // Every field is assigned, so a record filled again holds no value of the earlier fill.
    ReplyValue admin;
    ReplyValue num, apid, cost, mid, match;
    readFields(dic, {{"num"_L1, num},
                     {"apid"_L1, apid},
                     {"score"_L1, cost},
                     {"mid"_L1, mid},
                     {"match_name"_L1, match},
                     {"admin_prize"_L1, admin}});
    std::optional<RefusedFigures> own;
    RefusedFigures &noted = refusals(refused, own, "lottery_list"_L1);
    constexpr qint64 kMost = std::numeric_limits<int>::max();
    // A refused count falls back to 0, which canDrawPrize() takes as drawn out: a "num" of -3
    // gives 0.
    lastPrizeNum = int(noted.integer("num"_L1, num, 0, kMost).value_or(0));
    prize_id = recordText(apid);
    // A refused cost stays unknown instead of becoming 0, because a cost of 0 could be paid with
    // no points at all. The upper bound makes the cast to int lossless.
    const auto points = noted.integer("score"_L1, cost, 0, kMost);
    score = points ? std::optional<int>(int(*points)) : std::nullopt;
    competion_id = recordText(mid);
    matchName = recordText(match);

    // "admin_prize" that is not an object (absent, null, a list) reads as an empty one.
    ReplyValue priceV, linkV, nameV, typeV, photoV, descV;
    readFields(admin, {{"price"_L1, priceV},
                       {"desc_link"_L1, linkV},
                       {"name"_L1, nameV},
                       {"type"_L1, typeV},
                       {"photo"_L1, photoV},
                       {"prizedesc"_L1, descV}});
    price = recordText(priceV);
    desc_link = recordText(linkV);
    name = recordText(nameV);
    type = recordText(typeV);
    photo = recordText(photoV);
    desc = recordText(descV);
}

void ScoreHistoryModel::setValuesForKeysWithDictionary(const ReplyValue &dic, RefusedFigures *refused)
{
    // The figures are read as values and kept only once checked.
    struct Entry
    {
        ReplyValue score, time;
        QString scoreID, desc, award;
    };
    // The table is built on the first call and shared by later ones, so it holds only member
    // pointers and converters, nothing of a single record.
    static const ReplyTable<Entry> table{{"score"_L1, &Entry::score},
                                         {"record_time"_L1, &Entry::time},
                                         {"id"_L1, &Entry::scoreID, &recordText},
                                         {"desc"_L1, &Entry::desc, &recordText},
                                         {"award"_L1, &Entry::award, &recordText}};
    Entry entry;
    table.read(dic, entry);
    scoreID = std::move(entry.scoreID);
    desc = std::move(entry.desc);
    award = std::move(entry.award);

    std::optional<RefusedFigures> own;
    RefusedFigures &noted = refusals(refused, own, "score_record"_L1);
    // The range reaches below zero because spent points are negative: -50 is kept as "-50".
    const auto points = noted.integer("score"_L1, entry.score, std::numeric_limits<int>::min(),
                                         std::numeric_limits<int>::max());
    score = points ? QString::number(*points) : QStringLiteral("");
    // Here 0 is a figure in range and gives "0", which stays distinct from the empty text of a
    // refused time.
    const auto seconds = noted.integer("record_time"_L1, entry.time, 0, kLastTime);
    time = seconds ? QString::number(*seconds) : QStringLiteral("");
}

void PrizeListModel::setValuesForKeysWithDictionary(const ReplyValue &dic, RefusedFigures *refused)
{
    // The time is read as a value and kept only once checked.
    ReplyValue seconds;
    readFields(dic, {{"name"_L1, name, &recordText},
                     {"date_at"_L1, seconds},
                     {"icon"_L1, photoUrl, &recordText},
                     {"prizeName"_L1, prizeName, &recordText},
                     {"id"_L1, listID, &recordText}});
    std::optional<RefusedFigures> own;
    // The optional result is kept as it comes, so a refused time is no value and cannot be
    // mistaken for second 0.
    time = refusals(refused, own, "lottery_record"_L1).integer("date_at"_L1, seconds, 0, kLastTime);
}

QList<PrizeSection> prizeSectionsFromReply(const ReplyValue &reply)
{
    BackgroundWork::probeHere(kPrizeRowsBuiltLabel);
    QList<PrizeSection> sections;
    RefusedFigures refused("lottery_list"_L1);
    for (const ReplyValue &competition : objectForKeyNotNull(reply, "info"_L1)) {
        const ReplyValue prizes = objectForKeyNotNull(competition, "prizes"_L1);
        if (!prizes.isArray())
            continue;
        PrizeSection section;
        for (const ReplyValue &dic : prizes) {
            if (!dic.isObject())
                continue;
            auto prize = std::make_shared<ScorePrizeModel>();
            prize->setValueWithDic(dic, &refused);
            section.prizes.append(std::move(prize));
        }
        // A competition whose entries were all skipped gets no section; this also guarantees that
        // first() below has a prize to read.
        if (section.prizes.isEmpty())
            continue;
        // The section takes its title from the first prize kept; the names in its other prizes are
        // not compared with it.
        section.name = section.prizes.first()->matchName;
        sections.append(std::move(section));
    }
    return sections;
}

bool canPayForPrize(const ScorePrizeModel &prize, int points)
{
    // The cost is tested before it is read. With a cost of 100, 100 points pay and 99 do not.
    return prize.score && points >= *prize.score;
}

bool canDrawPrize(const ScorePrizeModel &prize, int points)
{
    return prize.lastPrizeNum >= 1 && canPayForPrize(prize, points);
}

QString prizeCostText(const ScorePrizeModel &prize)
{
    // A known cost of 0 shows as "0"; the dashes stand for an unknown one.
    return prize.score ? QString::number(*prize.score) : QStringLiteral("--");
}
