/*
 * Holds requests back per key by two separate limits, a pause after failures and a ceiling on
 * sends within a minute. waitMs() only reads, so callers must report each send with sent() and its
 * outcome with failed() or succeeded().
 */
#include "requestpacer.h"

#include "platform/clock.h"

#include <algorithm>

namespace {
constexpr qint64 kMinuteMs = 60000;
} // namespace

qint64 RequestPacer::waitMs(const QString &key) const
{
    const auto found = m_keys.constFind(key);
    if (found == m_keys.cend())
        return 0;
    const qint64 now = Clock::current()->monotonicMSecs();
    qint64 until = found->notBefore;
    // The sends of the last minute are at most kMostPerMinute: the next waits for the oldest to age.
    const QList<qint64> &sentAt = found->sentAt;
    if (sentAt.size() >= kMostPerMinute)
        until = std::max(until, sentAt.at(sentAt.size() - kMostPerMinute) + kMinuteMs);
    return std::max<qint64>(0, until - now);
}

void RequestPacer::sent(const QString &key)
{
    const qint64 now = Clock::current()->monotonicMSecs();
    QList<qint64> &sentAt = m_keys[key].sentAt;
    sentAt.removeIf([now](qint64 at) { return now - at >= kMinuteMs; });
    sentAt.append(now);
}

void RequestPacer::failed(const QString &key)
{
    Key &entry = m_keys[key];
    // The eighth failure in a row waits 2000 << 7 = 256,000 ms, the ninth is capped at 300,000.
    // Limiting the shift to 16 keeps it from overflowing.
    const qint64 pause = std::min(kFirstPauseMs << std::min(entry.failures, 16), kLongestPauseMs);
    ++entry.failures;
    entry.notBefore = Clock::current()->monotonicMSecs() + pause;
}

void RequestPacer::succeeded(const QString &key)
{
    const auto found = m_keys.find(key);
    if (found == m_keys.end())
        return;
    // sentAt stays, so a success does not lift the per-minute ceiling.
    found->failures = 0;
    found->notBefore = 0;
}
