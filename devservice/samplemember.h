#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

/// The sample member as the dev service keeps it from reply to reply: its points start at
/// login.json's, a win spends the prize's cost (lottery_list.json's), a right quiz answer
/// earns kRightAnswerPoints, and every reply that carries the member's points ("score" at
/// the top or in an "info" object) reports them as they stand, so no later fixture undoes
/// a draw.
class SampleMember
{
public:
    static constexpr int kRightAnswerPoints = 5;

    /// Reads the starting points and the prizes' costs from the fixtures in @p fixtureDir.
    explicit SampleMember(const QString &fixtureDir);

    int points() const { return m_points; }
    /// @p reply, the fixture chosen for operation @p func, as the member's state makes it.
    /// A win ("lottery" for @p prizeId) that the points do not cover is refused with
    /// "积分不足"; @p quizAnswer is the "answer" request's choice. A reply that is no
    /// JSON object, or carries no points, is given back as it is.
    QByteArray answer(const QString &func, const QString &prizeId, const QString &quizAnswer, const QByteArray &reply);

private:
    int m_points = 0;
    QHash<QString, int> m_costs; // by prize id ("apid")
};
