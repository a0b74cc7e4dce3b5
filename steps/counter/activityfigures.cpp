/*
 * Turns a step count into distance, active time and calories, all zero when there is no member.
 */
#include "activityfigures.h"

#include "shell/models/userinfo.h"

#include <cmath>

namespace ActivityFigures {

Figures compute(qint64 steps, float stepLength, float weight)
{
    Figures figures;
    figures.distanceCm = double(steps) * stepLength;
    // The integer division drops the remainder before scaling: 1004 steps count as 200 fives.
    figures.activeSeconds = stepLength * (double(steps / 5) * 2.9 / 66.67);
    const float lengthTimesWeight = stepLength * weight;
    figures.calories = lengthTimesWeight * 6.53e-6 * double(steps);
    return figures;
}

Figures forDay(qint64 steps, const UserInfo *member)
{
    if (!member)
        return compute(steps, 0, 0);
    return compute(steps, float(member->stepSize()), std::trunc(member->weight()));
}

QString formatActiveTime(double seconds)
{
    const qint64 s = qint64(seconds);
    // 3725 s gives 1 hour and 62 % 60 = 2 minutes.
    return QStringLiteral("%1时%2分").arg(s / 3600).arg((s / 60) % 60);
}

} // namespace ActivityFigures
