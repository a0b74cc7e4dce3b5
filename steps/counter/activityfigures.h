#pragma once

#include <QString>

class UserInfo;

/// The derived activity figures of a step count: the one routine that the phone counter's
/// live labels, the home screen's day pages and the sport history share.
namespace ActivityFigures {

struct Figures
{
    double distanceCm = 0;
    double activeSeconds = 0;
    double calories = 0;
};

/// distance = n × L; active time = L × (⌊n / 5⌋ × 2.9 / 66.67) s; calories = (L × W) ×
/// 6.53 × 10⁻⁶ × n kcal, the product L × W taken in single precision. L in cm, W in kg.
Figures compute(qint64 steps, float stepLength, float weight);

/// As the day pages and the sport history feed it: the member's weight truncated to whole
/// kilograms, and step length 0 without a member.
Figures forDay(qint64 steps, const UserInfo *member);

/// "%d时%d分": the whole hours and the minutes left of @p seconds (truncated).
QString formatActiveTime(double seconds);

} // namespace ActivityFigures
