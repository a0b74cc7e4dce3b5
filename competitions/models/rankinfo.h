#pragma once

#include "shell/client/replyvalue.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

class QJsonValue;

#include <memory>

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
    static RankInfo initWithDict(const ReplyValue &dic);
    /// For the newer rankings: "user_id" kind 1, "organize_id" kind 2, "c_id" and "g_id"
    /// kind 3, the last present in that order winning; steps from "value", the rate from
    /// "value" unless "rate" is present.
    static RankInfo initWithNewDict(const ReplyValue &dic);

    int identifier() const { return m_identifier; }
    void setIdentifier(int v) { m_identifier = v; }
    int competionType() const { return m_competionType; }
    void setCompetionType(int v) { m_competionType = v; }
    int pace() const { return m_pace; }
    void setPace(int v) { m_pace = v; }
    QString groupName() const { return m_groupName; }
    void setGroupName(const QString &v) { m_groupName = v; }
    /// The rate as the reply gave it (a text or a number; undefined when absent).
    ReplyValue rate() const { return m_rate; }
    void setRate(const ReplyValue &v) { m_rate = v; }
    /// The rate's value as the rows read it: single precision, 0 for anything not a number.
    float rateValue() const;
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
    int m_pace = 0;
    int m_userNum = 0;
    int m_type = 0;
    QString m_groupName;
    QString m_companyName;
    ReplyValue m_rate;
    QString m_maxPage;
    QString m_icon;
    QString m_name;
    QString m_slogan;
    QVariantList m_paceArray;
    QVariantMap m_paceDic;
};

/// The member's own row of a ranking: the reply's "me" plus what the ranking screen
/// copies in for the rule popup (kind and rule texts, times, goal and cap).
class MeInfoModel
{
public:
    /// Overwrites rank, pace, rate, photoUrl and name from "me"; a missing or null key
    /// gives the empty text. Every other field keeps what the screen set.
    void initWithDic(const ReplyValue &dic);
    /// Sets the field named @p key: a null sets the empty text, "rank", "pace" and "rate"
    /// keep the value's text form, and a key that names no field is ignored.
    void setValue(const QString &key, const QJsonValue &value);

    QString rank() const { return m_rank; }
    void setRank(const QString &v) { m_rank = v; }
    QString pace() const { return m_pace; }
    void setPace(const QString &v) { m_pace = v; }
    QString rate() const { return m_rate; }
    void setRate(const QString &v) { m_rate = v; }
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
    QString m_rank;
    QString m_pace;
    QString m_rate;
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
