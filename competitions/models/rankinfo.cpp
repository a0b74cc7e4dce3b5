#include "rankinfo.h"

#include "shell/client/nullreplace.h"
#include "shell/client/replyfields.h"
#include "shell/client/replyfigure.h"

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

// A figure of an entry: a missing or null one is simply absent, anything else out of its
// range is noted as refused.
std::optional<qint64> wholeFigure(RefusedFigures *refused, QLatin1StringView field, const ReplyValue &v, qint64 min,
                                  qint64 max)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const std::optional<qint64> figure = integerFigure(v, min, max);
    if (!figure && refused)
        refused->note(field, v);
    return figure;
}

std::optional<double> rateFigure(RefusedFigures *refused, QLatin1StringView field, const ReplyValue &v)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const std::optional<double> figure = decimalFigure(v, 0, RankFigures::kMaxRate);
    if (!figure && refused)
        refused->note(field, v);
    return figure;
}

// "value", a ranking's one deciding figure: steps, or a rate when it is one.
struct ValueFigure {
    std::optional<qint64> steps;
    std::optional<double> rate;
};

ValueFigure valueFigure(RefusedFigures *refused, const ReplyValue &v)
{
    if (v.isUndefined() || v.isNull())
        return {};
    const std::optional<double> figure = decimalFigure(v, 0, double(RankFigures::kMaxSteps));
    if (!figure) {
        if (refused)
            refused->note("value"_L1, v);
        return {};
    }
    ValueFigure read;
    read.steps = qint64(*figure); // a rate's value counts its whole steps, as it always did
    if (*figure <= RankFigures::kMaxRate)
        read.rate = *figure;
    return read;
}

} // namespace

RankInfo RankInfo::initWithDict(const ReplyValue &dic, RefusedFigures *refused)
{
    RankInfo entry;
    IdKeys ids;
    for (const ReplyValue::Member &member : dic.members()) {
        if (ids.note(member) || readText(entry, member))
            continue;
        if (member.hasKey("pace"_L1))
            entry.m_pace = wholeFigure(refused, "pace"_L1, member.value(), 0, RankFigures::kMaxSteps);
        else if (member.hasKey("rate"_L1))
            entry.m_rate = rateFigure(refused, "rate"_L1, member.value());
    }
    ids.decide(entry, std::array<std::pair<IdKeys::Key, int>, 3>{
                          {{IdKeys::UserId, Person}, {IdKeys::GId, Group}, {IdKeys::CId, Organisation}}});
    return entry;
}

RankInfo RankInfo::initWithNewDict(const ReplyValue &dic, RefusedFigures *refused)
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
    const ValueFigure read = valueFigure(refused, value);
    entry.m_pace = read.steps;
    // "rate", when present, replaces "value" even as a null: the rate is then absent.
    entry.m_rate = hasRate ? rateFigure(refused, "rate"_L1, rate) : read.rate;
    return entry;
}

void MeInfoModel::initWithDic(const ReplyValue &dic, RefusedFigures *refused)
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
    m_rank = wholeFigure(refused, "rank"_L1, rank, 1, RankFigures::kMaxPlace);
    if (paceOrRate) {
        m_pace = wholeFigure(refused, "pace"_L1, pace, 0, RankFigures::kMaxSteps);
        m_rate = rateFigure(refused, "rate"_L1, rate);
    } else {
        const ValueFigure read = valueFigure(refused, value);
        m_pace = read.steps;
        m_rate = read.rate;
    }
    m_photoUrl = text(icon);
    m_name = text(name);
}

void MeInfoModel::takeReplyFields(const MeInfoModel &read)
{
    m_rank = read.m_rank;
    m_pace = read.m_pace;
    m_rate = read.m_rate;
    m_photoUrl = read.m_photoUrl;
    m_name = read.m_name;
}

void MeInfoModel::setValue(const QString &key, const QJsonValue &value)
{
    const QString text = value.isNull() ? QString(u""_s) : textValueOf(value);
    if (key == "rank"_L1) {
        m_rank = integerFigure(QStringView(text), 1, RankFigures::kMaxPlace);
        return;
    }
    if (key == "pace"_L1) {
        m_pace = integerFigure(QStringView(text), 0, RankFigures::kMaxSteps);
        return;
    }
    if (key == "rate"_L1) {
        const QByteArray bytes = text.toUtf8();
        m_rate = decimalFigure(QUtf8StringView(bytes), 0, RankFigures::kMaxRate);
        return;
    }
    const std::array<std::pair<QLatin1StringView, QString *>, 7> texts{{{"photoUrl"_L1, &m_photoUrl},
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
