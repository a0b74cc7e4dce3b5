#pragma once

#include <QHash>
#include <QList>
#include <QString>

/// Paces requests by key on the steady clock: after a failure a key waits a growing pause
/// (2 s, then twice as long each time, at most 5 minutes), and no key goes out more than
/// kMostPerMinute times within any minute, so no path sends more than a few requests a minute
/// whatever its answers are.
class RequestPacer final
{
public:
    static constexpr int kMostPerMinute = 4;
    static constexpr qint64 kFirstPauseMs = 2000;
    static constexpr qint64 kLongestPauseMs = 300000;

    /// Milliseconds until @p key may go out; 0 when it may go now.
    qint64 waitMs(const QString &key) const;
    /// @p key went out now.
    void sent(const QString &key);
    /// @p key's request failed: its next one waits a pause longer than the last.
    void failed(const QString &key);
    /// @p key's request was answered: its pause starts again from the first.
    void succeeded(const QString &key);
    void clear() { m_keys.clear(); }

private:
    struct Key
    {
        QList<qint64> sentAt; // steady milliseconds of the sends of the last minute
        int failures = 0;
        qint64 notBefore = 0;
    };
    QHash<QString, Key> m_keys;
};
