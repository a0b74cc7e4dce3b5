#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

/// The likes the sample member gives rows of today's rankings ("rank_praise"), kept for the
/// run: each list shows a row it liked as liked ("is_praise" 1) with the like counted, however
/// often the list is asked for again.
class SampleRankingLikes
{
public:
    /// "rank_praise": the member likes member @p uid's row of the ranking of @p type ("1" the
    /// group's, "2" the organisation's). False for another type or no member.
    bool praise(const QString &type, const QString &uid);
    /// @p reply, the list answered for @p func ("today_group_rank" or "today_comp_rank"), with
    /// the member's likes; any other reply is given back as it is.
    QByteArray withLikes(const QString &func, const QByteArray &reply) const;

private:
    QSet<QString> m_liked; // "<type>/<uid>"
};
