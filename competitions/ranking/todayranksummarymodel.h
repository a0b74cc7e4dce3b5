#pragma once

#include <QString>

/// The member's today figures of the group or of the organisation, as the home
/// screen's rank panel shows them; handed to today's ranking when it opens.
struct TodayRankSummaryModel
{
    QString matchName;
    QString matchNums;
    QString matchRank;
    QString matchSteps;
};
