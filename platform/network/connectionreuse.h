#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

/// Whether a connection kept idle may carry the next request, and for how long a service
/// keeps its idle connections open.
///
/// A service closes an idle connection when it likes (2 s and 5 s are common), and its
/// close can reach us while the main thread is busy: the socket then still says connected.
/// So the connection's own descriptor is asked first. The close that no check can see is
/// the one that crosses the request on the wire; a request that may be sent again (GET)
/// is then sent once more on a new connection, but one that must never reach the service
/// twice (POST) takes a kept connection only inside its window: the idle time the service
/// keeps connections, less the connection's round trip (the request must reach the service
/// before its idle timer ends) and a margin.
///
/// That idle time is what the service states ("Keep-Alive: timeout=N"), or what it was seen
/// doing when that is shorter: the shortest of the last few idle times after which it closed
/// one of our kept connections, or the idle age at which a request's kept connection crossed
/// its close. The service's own count was longer by up to the round trip (the request was on
/// its way), but it may have closed as early as that idle age: learning the idle age plus the
/// round trip would let the next request cross again. Only a connection seen open past the
/// idle age plus the round trip disproves a crossing, and it is kept apart from the closes
/// seen: a request failed for it, and closes heard late (the main thread was busy) would
/// otherwise push it out.
/// A second is counted on while nothing is known. What a close taught is kept until a
/// connection is seen open past it (the service was restarted or reloaded since): a stated
/// time lowers the window below it, never raises it. A close seen at an idle time no timer
/// gives (just after the last reply) teaches nothing; a crossing always does: a request failed.
/// Idle times are counted on the monotonic clock (Clock::monotonicMSecs()).
class ConnectionReuse final
{
public:
    /// What the connection's descriptor holds, looked at without waiting or taking anything.
    enum class Peer {
        Silent, ///< open, nothing unread: usable
        Closed, ///< the service has closed its side (or the descriptor is gone)
        Unread, ///< bytes no request asked for: the connection is out of step
    };

    /// The idle time counted on for a service that has said and shown nothing of its own.
    static constexpr std::chrono::milliseconds kAssumedIdle{1000};
    /// Taken off a service's idle time beyond the round trip: the coarseness of its timers
    /// and ours, and the moment between taking a connection and the request on the wire.
    static constexpr std::chrono::milliseconds kMargin{250};
    /// A close seen after less idle time than this comes from no idle timer (a restart, a
    /// reload that ends idle connections at once): it says nothing of how long the service
    /// keeps one. A request that crossed a close teaches whatever its idle time.
    static constexpr std::chrono::milliseconds kShortestTimer{250};
    /// The closes remembered of a service: the shortest of these last few counts.
    static constexpr qsizetype kClosesKept = 3;
    /// Services remembered at most; past it the one used longest ago is forgotten.
    static constexpr qsizetype kMaxServices = 64;

    /// Looks at @p descriptor (a connected stream socket) with a non-blocking peek.
    static Peer peek(qintptr descriptor);

    /// Whether a connection idle for @p idle may carry a request; @p idempotent says the
    /// request may be sent again should the connection turn out closed, and @p window is how
    /// long one that may not can count on it (window()). An idle time below zero (the clock
    /// was set back) says nothing: only a new connection is sure.
    static bool mayCarry(std::chrono::milliseconds idle, std::chrono::milliseconds window, bool idempotent);

    /// The idle time a "Keep-Alive" field states ("timeout=5, max=100": 5 s), if it states one;
    /// of several (one from a proxy on the way, one from the service) the shortest.
    static std::optional<std::chrono::milliseconds> statedIdle(QByteArrayView keepAlive);

    /// The service @p service (a pool's key) said it keeps idle connections for @p idle.
    void stated(const QString &service, std::chrono::milliseconds idle);
    /// A kept connection to @p service was seen closing after @p idle unused.
    void seenClosing(const QString &service, std::chrono::milliseconds idle);
    /// A request sent on a kept connection to @p service met the service's close; @p idle is
    /// the connection's idle age when the request left, @p roundTrip the connection's.
    void crossed(const QString &service, std::chrono::milliseconds idle, std::chrono::milliseconds roundTrip);
    /// A connection to @p service was still open after @p idle unused: the closes it was seen
    /// making sooner, by a margin (kMargin, the coarseness of the two clocks), no longer count.
    /// Returns whether one was dropped.
    bool seenOpen(const QString &service, std::chrono::milliseconds idle);
    /// The shortest idle time after which @p service was seen closing, while that counts.
    std::optional<std::chrono::milliseconds> seenIdle(const QString &service);
    /// How long a connection to @p service whose round trip is @p roundTrip may stay idle
    /// and still carry a request that must never be sent twice; zero or less: not at all.
    std::chrono::milliseconds window(const QString &service, std::chrono::milliseconds roundTrip);

private:
    struct Close {
        std::chrono::milliseconds idle;     // counted on as the service's idle time
        std::chrono::milliseconds openPast; // a connection open longer than this disproves it
    };
    struct Known {
        std::optional<std::chrono::milliseconds> stated;
        QList<Close> closes; // the closes seen, the latest last
        // The crossing at the shortest idle age: a request failed for it, so no later close
        // pushes it out; only a connection seen open past it does.
        std::optional<Close> crossing;
        quint64 used = 0;    // when it was last used, in uses of the table
    };
    // The service's entry, made when missing (the one used longest ago makes room).
    Known &known(const QString &service);
    // The service's entry, if any.
    Known *find(const QString &service);
    void addClose(const QString &service, Close close);

    QHash<QString, Known> m_known;
    quint64 m_uses = 0;
};
