#include "matchinfo.h"

#include "rankinfo.h"

#include "shell/client/nullreplace.h"
#include "shell/client/replyfields.h"
#include "shell/client/replyfigure.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// A figure of a card: a missing one is none, one out of range is none and noted.
std::optional<qint64> cardFigure(RefusedFigures *refused, QLatin1StringView field, const ReplyValue &v, qint64 min,
                                 qint64 max)
{
    if (v.isUndefined())
        return std::nullopt;
    const std::optional<qint64> figure = integerFigure(v, min, max);
    if (!figure && refused)
        refused->note(field, v);
    return figure;
}

} // namespace

MatchInfo::MatchInfo(const ReplyValue &dic, RefusedFigures *refused, std::optional<double> nowSeconds)
{
    // One pass over the members; a null reads as absent, as through objectForKeyNotNull().
    static const ReplyTable<MatchInfo> table{{{"mid"_L1, &MatchInfo::m_matchID},
                                              {"name"_L1, &MatchInfo::m_matchName},
                                              {"icon"_L1, &MatchInfo::m_matchIcon},
                                              {"title"_L1, &MatchInfo::m_matchSecondName},
                                              {"match_type"_L1, &MatchInfo::m_matchType},
                                              {"has_map"_L1, &MatchInfo::m_newMap},
                                              {"way"_L1, &MatchInfo::m_way},
                                              {"type"_L1, &MatchInfo::m_type},
                                              {"organize"_L1, &MatchInfo::m_organize},
                                              {"info"_L1, &MatchInfo::m_desc},
                                              {"scope"_L1, &MatchInfo::m_scope},
                                              {"status"_L1, &MatchInfo::m_status}},
                                             ReplyNulls::Skip};
    table.read(dic, *this);
    // The figures and times, read checked: found by key, as the table's reading does.
    ReplyValue persons, rank, endTime, startTime, showAt, goal, cap;
    readFields(dic, {{"persons"_L1, persons}, {"rank"_L1, rank}, {"end_time"_L1, endTime}, {"start_time"_L1, startTime},
                     {"show_at"_L1, showAt}, {"pace_all"_L1, goal}, {"pace_day"_L1, cap}},
               ReplyNulls::Skip);
    m_matchCount = cardFigure(refused, "persons"_L1, persons, 0, RankFigures::kMaxPlace);
    m_matchRank = cardFigure(refused, "rank"_L1, rank, 1, RankFigures::kMaxPlace);
    // A time is a second of the int range, and no later than the reach ahead of now when
    // now is known; anything else is none (0).
    qint64 latest = std::numeric_limits<int>::max();
    if (nowSeconds && std::isfinite(*nowSeconds))
        latest = std::clamp(qint64(*nowSeconds) + kTimeReachSeconds, qint64(0), latest);
    const auto time = [refused, latest](QLatin1StringView field, const ReplyValue &v) {
        return int(cardFigure(refused, field, v, 0, latest).value_or(0));
    };
    m_endTime = time("end_time"_L1, endTime);
    m_startTime = time("start_time"_L1, startTime);
    m_showAt = time("show_at"_L1, showAt);
    // The daily goal and cap: a day's steps, kept as the text of the number (none when absent
    // or out of range).
    const auto daySteps = [refused](QLatin1StringView field, const ReplyValue &v) {
        if (v.isUndefined())
            return QString();
        const std::optional<double> figure = decimalFigure(v, 0, double(RankFigures::kMaxDaySteps));
        if (!figure) {
            if (refused)
                refused->note(field, v);
            return QString();
        }
        return QString::number(*figure, 'g', 16);
    };
    m_dayGoalStep = daySteps("pace_all"_L1, goal);
    m_dayHightestStep = daySteps("pace_day"_L1, cap);
}

std::optional<std::vector<MatchInfoPtr>> MatchInfo::matchArrayWithDic(const ReplyValue &reply)
{
    const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
    if (!reply.isObject() || !info.isArray())
        return std::nullopt;
    std::vector<MatchInfoPtr> matches;
    matches.reserve(std::size_t(info.size()));
    RefusedFigures refused("match_list"_L1);
    for (const ReplyValue &entry : info)
        matches.push_back(std::make_shared<const MatchInfo>(entry, &refused));
    return matches;
}
