#include "matchinfo.h"

#include "shell/client/nullreplace.h"

using namespace Qt::Literals::StringLiterals;

MatchInfo::MatchInfo(const ReplyValue &dic)
{
    // One pass over the members; a null reads as absent, as through objectForKeyNotNull().
    for (const ReplyValue::Member &member : dic.members()) {
        const ReplyValue &v = member.value();
        if (v.isNull())
            continue;
        if (member.hasKey("mid"_L1))
            m_matchID = intValueOf(v);
        else if (member.hasKey("name"_L1))
            m_matchName = textValueOf(v);
        else if (member.hasKey("icon"_L1))
            m_matchIcon = textValueOf(v);
        else if (member.hasKey("title"_L1))
            m_matchSecondName = textValueOf(v);
        else if (member.hasKey("persons"_L1))
            m_matchCount = intValueOf(v);
        else if (member.hasKey("match_type"_L1))
            m_matchType = intValueOf(v);
        else if (member.hasKey("rank"_L1))
            m_matchRank = intValueOf(v);
        else if (member.hasKey("end_time"_L1))
            m_endTime = intValueOf(v);
        else if (member.hasKey("start_time"_L1))
            m_startTime = intValueOf(v);
        else if (member.hasKey("has_map"_L1))
            m_newMap = intValueOf(v);
        else if (member.hasKey("way"_L1))
            m_way = intValueOf(v);
        else if (member.hasKey("type"_L1))
            m_type = intValueOf(v);
        else if (member.hasKey("organize"_L1))
            m_organize = intValueOf(v);
        else if (member.hasKey("info"_L1))
            m_desc = textValueOf(v);
        else if (member.hasKey("show_at"_L1))
            m_showAt = intValueOf(v);
        else if (member.hasKey("pace_all"_L1))
            m_dayGoalStep = textValueOf(v);
        else if (member.hasKey("pace_day"_L1))
            m_dayHightestStep = textValueOf(v);
        else if (member.hasKey("scope"_L1))
            m_scope = intValueOf(v);
        else if (member.hasKey("status"_L1))
            m_status = intValueOf(v);
    }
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
