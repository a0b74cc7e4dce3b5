#include "rankinfo.h"

#include "shell/client/nullreplace.h"
#include "shell/client/replyfields.h"

#include <QJsonValue>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// The id keys of an entry, noted during the one pass over its members and decided
// after it: the keys' order decides which wins, not the order the reply wrote them in.
struct IdKeys {
    enum Key { UserId, OrganizeId, CId, GId, Count };
    std::array<bool, Count> present{};
    std::array<int, Count> value{};

    bool note(const ReplyValue::Member &member)
    {
        static constexpr std::array<QLatin1StringView, Count> names{"user_id"_L1, "organize_id"_L1, "c_id"_L1,
                                                                     "g_id"_L1};
        for (int k = 0; k < Count; ++k) {
            if (member.hasKey(names[std::size_t(k)])) {
                present[std::size_t(k)] = true;
                // A present null counts as present, with id 0.
                value[std::size_t(k)] = intValueOf(member.value());
                return true;
            }
        }
        return false;
    }
    /// Sets the id and kind from the keys in @p order (key, kind): the last present wins.
    template<std::size_t N>
    void decide(RankInfo &entry, const std::array<std::pair<Key, int>, N> &order) const
    {
        for (const auto &[key, kind] : order) {
            if (present[std::size_t(key)]) {
                entry.setIdentifier(value[std::size_t(key)]);
                entry.setCompetionType(kind);
            }
        }
    }
};

// The texts every entry reads the same way; true when @p member was one of them.
bool readText(RankInfo &entry, const ReplyValue::Member &member)
{
    const ReplyValue &v = member.value();
    if (member.hasKey("group_name"_L1))
        entry.setGroupName(textValueOf(v));
    else if (member.hasKey("name"_L1))
        entry.setName(textValueOf(v));
    else if (member.hasKey("icon"_L1))
        entry.setIcon(textValueOf(v));
    else
        return false;
    return true;
}

ReplyValue notNull(const ReplyValue &v)
{
    return v.isNull() ? ReplyValue() : v;
}

} // namespace

float RankInfo::rateValue() const
{
    return float(doubleValueOf(m_rate));
}

RankInfo RankInfo::initWithDict(const ReplyValue &dic)
{
    RankInfo entry;
    IdKeys ids;
    for (const ReplyValue::Member &member : dic.members()) {
        if (ids.note(member) || readText(entry, member))
            continue;
        if (member.hasKey("pace"_L1))
            entry.m_pace = intValueOf(member.value());
        else if (member.hasKey("rate"_L1))
            entry.m_rate = notNull(member.value());
    }
    ids.decide(entry, std::array<std::pair<IdKeys::Key, int>, 3>{
                          {{IdKeys::UserId, Person}, {IdKeys::GId, Group}, {IdKeys::CId, Organisation}}});
    return entry;
}

RankInfo RankInfo::initWithNewDict(const ReplyValue &dic)
{
    RankInfo entry;
    IdKeys ids;
    ReplyValue value;
    ReplyValue rate;
    bool hasRate = false;
    for (const ReplyValue::Member &member : dic.members()) {
        if (ids.note(member) || readText(entry, member))
            continue;
        if (member.hasKey("value"_L1)) {
            value = notNull(member.value());
        } else if (member.hasKey("rate"_L1)) {
            hasRate = true;
            rate = notNull(member.value());
        }
    }
    ids.decide(entry, std::array<std::pair<IdKeys::Key, int>, 4>{{{IdKeys::UserId, Person},
                                                                  {IdKeys::OrganizeId, Group},
                                                                  {IdKeys::CId, Organisation},
                                                                  {IdKeys::GId, Organisation}}});
    entry.m_pace = intValueOf(value);
    // "rate", when present, replaces "value" even as a null: the rate is then absent.
    entry.m_rate = hasRate ? rate : value;
    return entry;
}

void MeInfoModel::initWithDic(const ReplyValue &dic)
{
    ReplyValue rank, value, pace, rate, icon, name;
    readFields(dic, {{"rank"_L1, rank},
                     {"value"_L1, value},
                     {"pace"_L1, pace},
                     {"rate"_L1, rate},
                     {"icon"_L1, icon},
                     {"name"_L1, name}});
    // A present "pace" or "rate", even a null one, replaces "value".
    const bool paceOrRate = !pace.isUndefined() || !rate.isUndefined();
    // A missing or null key is the empty text, so the header shows "--" for it.
    const auto text = [](const ReplyValue &v) {
        const QString t = textValueOf(v);
        return t.isNull() ? QStringLiteral("") : t;
    };
    m_rank = text(rank);
    m_pace = text(paceOrRate ? pace : value);
    m_rate = text(paceOrRate ? rate : value);
    m_photoUrl = text(icon);
    m_name = text(name);
}

void MeInfoModel::setValue(const QString &key, const QJsonValue &value)
{
    const QString text = value.isNull() ? QString(u""_s) : textValueOf(value);
    const std::array<std::pair<QLatin1StringView, QString *>, 10> texts{{{"rank"_L1, &m_rank},
                                                                         {"pace"_L1, &m_pace},
                                                                         {"rate"_L1, &m_rate},
                                                                         {"photoUrl"_L1, &m_photoUrl},
                                                                         {"ruleDes"_L1, &m_ruleDes},
                                                                         {"matchTypeText"_L1, &m_matchTypeText},
                                                                         {"matchRuleText"_L1, &m_matchRuleText},
                                                                         {"dayGoalStep"_L1, &m_dayGoalStep},
                                                                         {"dayHightestStep"_L1, &m_dayHightestStep},
                                                                         {"name"_L1, &m_name}}};
    for (const auto &[name, field] : texts) {
        if (key == name) {
            *field = text;
            return;
        }
    }
    if (key == "rankType"_L1)
        m_rankType = intValueOf(value);
    else if (key == "startTime"_L1)
        m_startTime = doubleValueOf(value);
    else if (key == "endTime"_L1)
        m_endTime = doubleValueOf(value);
}
