#pragma once

// CI's smoke run sets KORVANE_BENCH_SMOKE: every benchmark runs once and briefly, so a
// benchmark that crashes or fails fails CI. Its figures mean nothing and nothing asserts them.

#include <cstdlib>

namespace benchsmoke {

inline bool enabled()
{
    return std::getenv("KORVANE_BENCH_SMOKE") != nullptr;
}

/// @p count repetitions, or one in the smoke run.
inline int repetitions(int count)
{
    return enabled() ? 1 : count;
}

/// @p seconds of running (or warming up), or next to none in the smoke run.
inline double minTime(double seconds)
{
    return enabled() ? 0.001 : seconds;
}

} // namespace benchsmoke
