#pragma once

#include <QString>

class UserInfo;

/// One day page's figures as texts, as the pages draw them.
struct ThreeSummary
{
    /// The distance in centimetres (not kilometres: the label divides by 100,000).
    QString kilometre = QStringLiteral("0");
    /// The active time in seconds.
    QString active_time = QStringLiteral("0");
    /// The steps.
    QString pace = QStringLiteral("0");
    /// The calories in kcal.
    QString calorie = QStringLiteral("0");

    /// The figures of @p steps for @p member (all 0 but the steps without one).
    static ThreeSummary forSteps(qint64 steps, const UserInfo *member);
};

/// The duration text of @p seconds: "%d时%d分" from an hour, "%d分" down to −59 s, "--" below.
QString formatedTotalTimeWithSteps(int seconds);
