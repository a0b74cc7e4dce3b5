#pragma once

#include <array>
#include <optional>

/// Finds crests of the squared acceleration magnitude against its one-second moving average.
///
/// Its state (the last 60 levels, the running peak, the samples since the last crest) belongs
/// to the whole process: only one counter exists, and the state outlives a stop and a start.
class CrestDetector
{
public:
    static constexpr int kRingSize = 60;

    struct Crest
    {
        /// Samples since the crest before, this one's sample included.
        int samples = 0;
        double peak = 0;
    };

    /// Feeds one level; @p average receives the moving average at this sample. A crest is
    /// found when the level falls below the average after a peak more than 0.2 above it,
    /// more than a quarter second of samples after the last crest.
    static std::optional<Crest> addLevel(double level, double sampleRate, double *average = nullptr);

    /// Back to the state at process start (tests only).
    static void resetForTests();
};

/// Shake rectification: keeps the last two crests, and tells when the newest should count
/// twice. Steady, evenly strong swings a second or more apart are two steps of a slow, firm
/// walk, of which the detector sees only one.
class ShakeRectifier
{
public:
    /// Adds @p crest; true when it and the crest before it are at least 0.9 s of samples
    /// apart (the newer's count), their peaks within 10 % of the higher one, and the higher
    /// at least 1.5 times @p average.
    bool addCrest(const CrestDetector::Crest &crest, double average, double sampleRate);
    int size() const { return m_count; }

private:
    std::array<CrestDetector::Crest, 2> m_points;
    int m_count = 0;
};
