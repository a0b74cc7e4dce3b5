#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

/// The sample member as the dev service keeps it from reply to reply: its points start at
/// login.json's, a win spends the prize's cost (lottery_list.json's), a right quiz answer
/// earns kRightAnswerPoints, and every reply that carries the member's points ("score" at
/// the top or in an "info" object) reports them as they stand, so no later fixture undoes
/// a draw. Each change of the points is booked in the points history ("score_record", newest
/// first, before the fixture's). The daily quiz takes one answer a day (the machine's local
/// day, the app's): after it, "day_answer" has no question and a second "answer" is refused.
/// Its profile (login.json's "info") takes what a profile save sends, and the login, the
/// save and the goal of "default_config" report it.
class SampleMember
{
public:
    static constexpr int kRightAnswerPoints = 5;

    /// Reads the starting points and profile and the prizes' costs from the fixtures in @p fixtureDir.
    explicit SampleMember(const QString &fixtureDir);

    int points() const { return m_points; }
    const QJsonObject &profile() const { return m_profile; }

    /// @p reply, the fixture chosen for operation @p func, as the member's state makes it at
    /// Unix second @p now. A win ("lottery" for @p prizeId) that the points do not cover is
    /// refused with "积分不足"; @p quizAnswer is the "answer" request's choice. A reply that is
    /// no JSON object, or carries no points, profile, goal, quiz or points history, is given
    /// back as it is.
    QByteArray answer(const QString &func, const QString &prizeId, const QString &quizAnswer, const QByteArray &reply,
                      qint64 now);

    /// @p firstPage, the first page of the points history ("score_record" as served), with
    /// the changes booked since the start on top.
    QByteArray pointsHistory(const QByteArray &firstPage) const;

    /// A profile save's text fields (nickname, isrname, sex, height, weight, birthday,
    /// location); @p iconPath, when not empty, is where the saved avatar is served now.
    void saveProfile(const QList<QPair<QString, QString>> &fields, const QString &iconPath);

private:
    /// Adds @p points to the member's and books them in the history with @p desc and @p prize.
    void book(int points, const QString &desc, const QString &prize, qint64 now);

    int m_points = 0;
    QJsonObject m_profile;
    QHash<QString, int> m_costs;     // by prize id ("apid")
    QHash<QString, QString> m_names; // by prize id
    QJsonArray m_booked;             // newest first
    QString m_answeredDay;           // "yyyy-MM-dd" of the last quiz answer
};
