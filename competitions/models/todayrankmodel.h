#pragma once

#include <QString>

/// One row of today's group or organisation ranking, as its row reads it.
struct TodayRankModel {
    QString rank;
    /// Today's steps, as the reply gives them.
    QString match_avg;
    QString name;
    QString groupName;
    QString icon;
    QString userID;
    qint64 praiseCount = 0;
    /// Non-zero once the member has liked this row.
    qint64 isPraise = 0;
};
