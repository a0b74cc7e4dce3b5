#pragma once

#include "shell/client/replyvalue.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QJsonValue;
class RefusedFigures;

/// The ranges of a ranking's figures: a figure outside its range is no figure.
namespace RankFigures {
/// A place in a ranking.
inline constexpr qint64 kMaxPlace = 10000000;
/// A ranking's steps: a day's, or a whole competition's summed for an organisation. More
/// than any organisation walks in a competition, and what a header's figure has room for
/// ("10000000万").
inline constexpr qint64 kMaxSteps = 100000000000;
/// A day's steps: a daily goal or cap.
inline constexpr qint64 kMaxDaySteps = 480000;
/// An attainment rate, in percent.
inline constexpr double kMaxRate = 100;
} // namespace RankFigures

/// One entry of a ranking's "list": a person, a group or an organisation.
///
/// A screen's list owns its entries (std::shared_ptr); rows hold them weakly.
class RankInfo
{
public:
    /// Entry kinds.
    enum Kind { Person = 1, Group = 2, Organisation = 3 };

    RankInfo() = default;

    /// For the scope rankings of a standard competition: "user_id" kind 1, "g_id" kind 2,
    /// "c_id" kind 3, the last of them present (in that order) giving the id; steps from "pace".
    /// Figures out of range are left absent and noted in @p refused when given.
    static RankInfo initWithDict(const ReplyValue &dic, RefusedFigures *refused = nullptr);
    /// For the newer rankings: "user_id" kind 1, "organize_id" kind 2, "c_id" and "g_id"
    /// kind 3, the last present in that order winning; steps from "value", the rate from
    /// "value" unless "rate" is present ("value" is the ranking's one figure: steps or a
    /// rate, so a value above a rate's range is a count of steps and no rate).
    static RankInfo initWithNewDict(const ReplyValue &dic, RefusedFigures *refused = nullptr);

    int identifier() const { return m_identifier; }
    void setIdentifier(int v) { m_identifier = v; }
    int competionType() const { return m_competionType; }
    void setCompetionType(int v) { m_competionType = v; }
    /// Steps, 0 to RankFigures::kMaxSteps; absent when the reply gave no such figure.
    std::optional<qint64> pace() const { return m_pace; }
    void setPace(std::optional<qint64> v) { m_pace = v; }
    QString groupName() const { return m_groupName; }
    void setGroupName(const QString &v) { m_groupName = v; }
    /// The attainment rate in percent, 0 to 100; absent when the reply gave no such figure.
    std::optional<double> rate() const { return m_rate; }
    void setRate(std::optional<double> v) { m_rate = v; }
    QString icon() const { return m_icon; }
    void setIcon(const QString &v) { m_icon = v; }
    QString name() const { return m_name; }
    void setName(const QString &v) { m_name = v; }
    /// Day text "yyyy-MM-dd" to that day's steps; set by whoever shows the 7-day chart.
    QVariantMap paceDic() const { return m_paceDic; }
    void setPaceDic(const QVariantMap &v) { m_paceDic = v; }

    // The entry's other fields: neither initialiser fills them and no screen reads them.
    int avgPace() const { return m_avgPace; }
    void setAvgPace(int v) { m_avgPace = v; }
    int matchAvg() const { return m_matchAvg; }
    void setMatchAvg(int v) { m_matchAvg = v; }
    int rank() const { return m_rank; }
    void setRank(int v) { m_rank = v; }
    int userNum() const { return m_userNum; }
    void setUserNum(int v) { m_userNum = v; }
    int type() const { return m_type; }
    void setType(int v) { m_type = v; }
    QString companyName() const { return m_companyName; }
    void setCompanyName(const QString &v) { m_companyName = v; }
    QString maxPage() const { return m_maxPage; }
    void setMaxPage(const QString &v) { m_maxPage = v; }
    QString slogan() const { return m_slogan; }
    void setSlogan(const QString &v) { m_slogan = v; }
    QVariantList paceArray() const { return m_paceArray; }
    void setPaceArray(const QVariantList &v) { m_paceArray = v; }

private:
    int m_identifier = 0;
    int m_competionType = 0;
    int m_avgPace = 0;
    int m_matchAvg = 0;
    int m_rank = 0;
    std::optional<qint64> m_pace;
    int m_userNum = 0;
    int m_type = 0;
    QString m_groupName;
    QString m_companyName;
    std::optional<double> m_rate;
    QString m_maxPage;
    QString m_icon;
    QString m_name;
    QString m_slogan;
    QVariantList m_paceArray;
    QVariantMap m_paceDic;
};

/// The member's own row of a ranking: the reply's "me" plus what the ranking screen
/// copies in for the rule popup (kind and rule texts, times, goal and cap).
///
/// The figures are kept as numbers read when the reply is, each absent when the reply
/// gave none in its range (the header shows "--" for it).
class MeInfoModel
{
public:
    /// Overwrites rank, pace, rate, photoUrl and name from "me"; a missing or null text
    /// gives the empty text and a missing, null or refused figure none (refusals noted in
    /// @p refused when given). Every other field keeps what the screen set.
    void initWithDic(const ReplyValue &dic, RefusedFigures *refused = nullptr);
    /// Takes the fields initWithDic() sets from @p read, keeping the screen's own.
    void takeReplyFields(const MeInfoModel &read);
    /// Sets the field named @p key: a null sets the empty text or no figure, "rank", "pace"
    /// and "rate" are read as figures, and a key that names no field is ignored.
    void setValue(const QString &key, const QJsonValue &value);

    /// The member's place, 1 to RankFigures::kMaxPlace.
    std::optional<qint64> rank() const { return m_rank; }
    void setRank(std::optional<qint64> v) { m_rank = v; }
    /// Steps, 0 to RankFigures::kMaxSteps.
    std::optional<qint64> pace() const { return m_pace; }
    void setPace(std::optional<qint64> v) { m_pace = v; }
    /// The attainment rate in percent, 0 to 100.
    std::optional<double> rate() const { return m_rate; }
    void setRate(std::optional<double> v) { m_rate = v; }
    QString photoUrl() const { return m_photoUrl; }
    void setPhotoUrl(const QString &v) { m_photoUrl = v; }
    int rankType() const { return m_rankType; }
    void setRankType(int v) { m_rankType = v; }
    QString ruleDes() const { return m_ruleDes; }
    void setRuleDes(const QString &v) { m_ruleDes = v; }
    double endTime() const { return m_endTime; }
    void setEndTime(double v) { m_endTime = v; }
    double startTime() const { return m_startTime; }
    void setStartTime(double v) { m_startTime = v; }
    QString matchTypeText() const { return m_matchTypeText; }
    void setMatchTypeText(const QString &v) { m_matchTypeText = v; }
    QString matchRuleText() const { return m_matchRuleText; }
    void setMatchRuleText(const QString &v) { m_matchRuleText = v; }
    QString dayGoalStep() const { return m_dayGoalStep; }
    void setDayGoalStep(const QString &v) { m_dayGoalStep = v; }
    QString dayHightestStep() const { return m_dayHightestStep; }
    void setDayHightestStep(const QString &v) { m_dayHightestStep = v; }
    QString name() const { return m_name; }
    void setName(const QString &v) { m_name = v; }

private:
    std::optional<qint64> m_rank;
    std::optional<qint64> m_pace;
    std::optional<double> m_rate;
    QString m_photoUrl;
    int m_rankType = 0;
    QString m_ruleDes;
    double m_endTime = 0;
    double m_startTime = 0;
    QString m_matchTypeText;
    QString m_matchRuleText;
    QString m_dayGoalStep;
    QString m_dayHightestStep;
    QString m_name;
};
