/*
 * Compares each level with the mean of a ring of recent ones and reports a rise's highest level
 * once the level falls below that mean. All callers share one detector state. Each rectifier holds
 * its own pair of crests and judges the newest against the one before.
 */
#include "crestdetector.h"

#include <algorithm>
#include <cmath>

namespace {
struct State
{
    double ring[CrestDetector::kRingSize] = {};
    int position = 0;
    double peak = 0;
    int samplesSinceCrest = 0;
};
State s_state;
} // namespace

std::optional<CrestDetector::Crest> CrestDetector::addLevel(double level, double sampleRate, double *average)
{
    State &s = s_state;
    ++s.samplesSinceCrest;
    s.ring[s.position] = level;
    double sum = 0;
    for (double entry : s.ring)
        sum += entry;
    // The divisor is the full ring even before it has filled: a first level of 1.2 gives a mean of
    // 0.02.
    const double mean = sum / kRingSize;
    s.position = (s.position + 1) % kRingSize;
    if (average)
        *average = mean;
    if (level >= mean) {
        if (level > s.peak)
            s.peak = level;
        return std::nullopt;
    }
    std::optional<Crest> crest;
    if (s.peak - mean > 0.2 && s.samplesSinceCrest > 0.25 * sampleRate) {
        crest = Crest{s.samplesSinceCrest, s.peak};
        s.samplesSinceCrest = 0;
    }
    // The peak goes even when the crest was refused, so it cannot count at a later fall, while
    // samplesSinceCrest runs on.
    s.peak = 0;
    return crest;
}

void CrestDetector::resetForTests()
{
    s_state = State();
}

bool ShakeRectifier::addCrest(const CrestDetector::Crest &crest, double average, double sampleRate)
{
    if (m_count == 2)
        m_points[0] = m_points[1];
    else
        ++m_count;
    m_points[m_count - 1] = crest;
    if (m_count < 2)
        return false;
    const CrestDetector::Crest &p1 = m_points[0];
    const CrestDetector::Crest &p2 = m_points[1];
    const double highest = std::max(p1.peak, p2.peak);
    return p2.samples >= 0.9 * sampleRate && std::abs(p1.peak - p2.peak) / highest < 0.1 && highest >= 1.5 * average;
}
