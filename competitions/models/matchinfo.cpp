#include "matchinfo.h"

#include "shell/client/nullreplace.h"
#include "shell/client/replyfields.h"

using namespace Qt::Literals::StringLiterals;

MatchInfo::MatchInfo(const ReplyValue &dic)
{
    // One pass over the members; a null reads as absent, as through objectForKeyNotNull().
    static const ReplyTable<MatchInfo> table{{{"mid"_L1, &MatchInfo::m_matchID},
                                              {"name"_L1, &MatchInfo::m_matchName},
                                              {"icon"_L1, &MatchInfo::m_matchIcon},
                                              {"title"_L1, &MatchInfo::m_matchSecondName},
                                              {"persons"_L1, &MatchInfo::m_matchCount},
                                              {"match_type"_L1, &MatchInfo::m_matchType},
                                              {"rank"_L1, &MatchInfo::m_matchRank},
                                              {"end_time"_L1, &MatchInfo::m_endTime},
                                              {"start_time"_L1, &MatchInfo::m_startTime},
                                              {"has_map"_L1, &MatchInfo::m_newMap},
                                              {"way"_L1, &MatchInfo::m_way},
                                              {"type"_L1, &MatchInfo::m_type},
                                              {"organize"_L1, &MatchInfo::m_organize},
                                              {"info"_L1, &MatchInfo::m_desc},
                                              {"show_at"_L1, &MatchInfo::m_showAt},
                                              {"pace_all"_L1, &MatchInfo::m_dayGoalStep},
                                              {"pace_day"_L1, &MatchInfo::m_dayHightestStep},
                                              {"scope"_L1, &MatchInfo::m_scope},
                                              {"status"_L1, &MatchInfo::m_status}},
                                             ReplyNulls::Skip};
    table.read(dic, *this);
}

std::optional<std::vector<MatchInfoPtr>> MatchInfo::matchArrayWithDic(const ReplyValue &reply)
{
    const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
    if (!reply.isObject() || !info.isArray())
        return std::nullopt;
    std::vector<MatchInfoPtr> matches;
    matches.reserve(std::size_t(info.size()));
    for (const ReplyValue &entry : info)
        matches.push_back(std::make_shared<const MatchInfo>(entry));
    return matches;
}
