#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

/// Today's rankings with the sample member placed by its steps of today: the group and the
/// organisation lists, their own rows ("today_self_rank") and the home panel ("today_rank")
/// all say the steps the service keeps for the member's today, at the place those steps earn.
class SampleRankings
{
public:
    /// The two lists as their fixtures hold them (their entries in any order).
    SampleRankings(const QByteArray &groupList, const QByteArray &organisationList);

    /// @p reply, the fixture chosen for @p func, for the member of @p profile with @p steps
    /// today; @p scope is "today_self_rank"'s "type" ("2" the organisation's, else the group's).
    /// Any other reply is given back as it is.
    QByteArray answer(const QString &func, const QString &scope, const QByteArray &reply, const QJsonObject &profile,
                      qint64 steps) const;

private:
    QByteArray m_group;
    QByteArray m_organisation;
};
