#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>

/// Conversions from floating point that truncate toward zero and clamp to the target
/// range instead of overflowing (NaN gives 0), so a malformed device value cannot
/// cause undefined behaviour.
namespace NumericClamp {

template <typename Int>
Int to(double value)
{
    if (std::isnan(value))
        return 0;
    // The bounds as doubles; the upper one rounds up to a power of two, so compare with >=.
    constexpr double lowest = double(std::numeric_limits<Int>::lowest());
    constexpr double highest = double(std::numeric_limits<Int>::max());
    if (value <= lowest)
        return std::numeric_limits<Int>::lowest();
    if (value >= highest)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

inline qint64 toInt64(double value) { return to<qint64>(value); }
inline qint32 toInt32(double value) { return to<qint32>(value); }
inline quint64 toUInt64(double value) { return to<quint64>(value); }

} // namespace NumericClamp
