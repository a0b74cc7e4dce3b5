/*
 * Turns a step count into the figure texts of a day page, and seconds into a duration text.
 */
#include "threesummary.h"

#include "steps/counter/activityfigures.h"

ThreeSummary ThreeSummary::forSteps(qint64 steps, const UserInfo *member)
{
    const ActivityFigures::Figures figures = ActivityFigures::forDay(steps, member);
    ThreeSummary summary;
    summary.pace = QString::number(steps);
    // "%f" writes six decimals; WalkingDayPage::showSummary parses these texts back into numbers.
    summary.kilometre = QString::asprintf("%f", figures.distanceCm);
    summary.active_time = QString::asprintf("%f", figures.activeSeconds);
    summary.calorie = QString::asprintf("%f", figures.calories);
    return summary;
}

QString formatedTotalTimeWithSteps(int seconds)
{
    if (seconds >= 3600)
        return QString::asprintf("%d时%d分", seconds / 3600, (seconds / 60) % 60);
    // Division truncates towards zero, so −59 to 59 all read "0分".
    if (seconds >= -59)
        return QString::asprintf("%d分", seconds / 60);
    return QStringLiteral("--");
}
