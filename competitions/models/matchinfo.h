#pragma once

#include "shell/client/replyvalue.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class MatchInfo;
class RefusedFigures;
/// Competitions are shared by the list, the card being filled and the screen opened
/// from it; nothing changes one after it is built.
using MatchInfoPtr = std::shared_ptr<const MatchInfo>;

/// One competition of the "match_list" reply (or of the tab's cache file).
///
/// Integer fields read a number (truncated) or a decimal text, 0 when absent; text
/// fields keep what the reply gives (null when absent). The figures are read checked: the
/// member's place and the count of people as numbers (none out of range), the times as
/// 32-bit seconds (0 otherwise), and the goal and cap as the text form of a day's steps
/// ("8000", "1.5"; null otherwise).
class MatchInfo
{
public:
    /// The competition's status when it is open.
    static constexpr int kStatusOpen = 3;
    enum Kind { Standard = 0, National = 1, Individual = 2, Team = 3 };
    enum Way { Attainment = 0, Mileage = 1 };

    MatchInfo() = default;
    /// Reads one reply element; anything but an object leaves every field 0 or null.
    /// Refused figures are noted in @p refused when given. Given @p nowSeconds, a time past
    /// kTimeReachSeconds from then is refused too: no competition is planned that far ahead.
    explicit MatchInfo(const ReplyValue &dic, RefusedFigures *refused = nullptr,
                       std::optional<double> nowSeconds = std::nullopt);
    /// How far ahead of now a competition's times may lie: five years.
    static constexpr qint64 kTimeReachSeconds = qint64(5) * 366 * 24 * 3600;
    /// One competition per element of the reply's "info" list, in order; nullopt when
    /// @p reply is not an object or its "info" is not a list.
    static std::optional<std::vector<MatchInfoPtr>> matchArrayWithDic(const ReplyValue &reply);

    /// Started (its start second at or before @p nowSeconds, fraction included) and status 3.
    bool isOpen(double nowSeconds) const { return double(m_startTime) <= nowSeconds && m_status == kStatusOpen; }
    /// Its show-from time has come, with a second's grace.
    bool isShown(double nowSeconds) const { return double(m_showAt) <= nowSeconds + 1; }

    int matchID() const { return m_matchID; }
    void setMatchID(int v) { m_matchID = v; }
    QString matchName() const { return m_matchName; }
    void setMatchName(const QString &v) { m_matchName = v; }
    QString matchIcon() const { return m_matchIcon; }
    void setMatchIcon(const QString &v) { m_matchIcon = v; }
    QString matchSecondName() const { return m_matchSecondName; }
    void setMatchSecondName(const QString &v) { m_matchSecondName = v; }
    /// The people taking part, 0 to RankFigures::kMaxPlace.
    std::optional<qint64> matchCount() const { return m_matchCount; }
    void setMatchCount(std::optional<qint64> v) { m_matchCount = v; }
    /// Three meanings by reader: the standard ranking's menu size, its header type, the popup's code.
    int matchType() const { return m_matchType; }
    void setMatchType(int v) { m_matchType = v; }
    /// The member's place, 1 to RankFigures::kMaxPlace.
    std::optional<qint64> matchRank() const { return m_matchRank; }
    void setMatchRank(std::optional<qint64> v) { m_matchRank = v; }
    int endTime() const { return m_endTime; }
    void setEndTime(int v) { m_endTime = v; }
    int startTime() const { return m_startTime; }
    void setStartTime(int v) { m_startTime = v; }
    int newMap() const { return m_newMap; }
    void setNewMap(int v) { m_newMap = v; }
    int way() const { return m_way; }
    void setWay(int v) { m_way = v; }
    int type() const { return m_type; }
    void setType(int v) { m_type = v; }
    int organize() const { return m_organize; }
    void setOrganize(int v) { m_organize = v; }
    QString desc() const { return m_desc; }
    void setDesc(const QString &v) { m_desc = v; }
    int showAt() const { return m_showAt; }
    void setShowAt(int v) { m_showAt = v; }
    QString dayGoalStep() const { return m_dayGoalStep; }
    void setDayGoalStep(const QString &v) { m_dayGoalStep = v; }
    QString dayHightestStep() const { return m_dayHightestStep; }
    void setDayHightestStep(const QString &v) { m_dayHightestStep = v; }
    int scope() const { return m_scope; }
    void setScope(int v) { m_scope = v; }
    int status() const { return m_status; }
    void setStatus(int v) { m_status = v; }

private:
    int m_matchID = 0;
    QString m_matchName;
    QString m_matchIcon;
    QString m_matchSecondName;
    std::optional<qint64> m_matchCount;
    int m_matchType = 0;
    std::optional<qint64> m_matchRank;
    int m_endTime = 0;
    int m_startTime = 0;
    int m_newMap = 0;
    int m_way = 0;
    int m_type = 0;
    int m_organize = 0;
    QString m_desc;
    int m_showAt = 0;
    QString m_dayGoalStep;
    QString m_dayHightestStep;
    int m_scope = 0;
    int m_status = 0;
};
