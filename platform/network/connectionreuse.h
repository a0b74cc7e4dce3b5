#pragma once

#include <QByteArrayView>
#include <QHash>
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
/// before its idle timer ends) and a margin. That idle time is what the service states
/// ("Keep-Alive: timeout=N"), or the shortest after which it was seen closing one of our
/// kept connections (the shorter of the two when both are known), or a second while
/// nothing is known of it.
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
    /// Services remembered at most; past it the knowledge starts again from nothing.
    static constexpr qsizetype kMaxServices = 64;

    /// Looks at @p descriptor (a connected stream socket) with a non-blocking peek.
    static Peer peek(qintptr descriptor);

    /// Whether a connection idle for @p idle may carry a request; @p idempotent says the
    /// request may be sent again should the connection turn out closed, and @p window is how
    /// long one that may not can count on it (window()). An idle time below zero (the clock
    /// was set back) says nothing: only a new connection is sure.
    static bool mayCarry(std::chrono::milliseconds idle, std::chrono::milliseconds window, bool idempotent);

    /// The idle time a "Keep-Alive" field states ("timeout=5, max=100": 5 s), if it states one.
    static std::optional<std::chrono::milliseconds> statedIdle(QByteArrayView keepAlive);

    /// The service @p service (a pool's key) said it keeps idle connections for @p idle.
    void stated(const QString &service, std::chrono::milliseconds idle);
    /// A kept connection to @p service was seen closed by the service after @p idle unused.
    void seenClosing(const QString &service, std::chrono::milliseconds idle);
    /// How long a connection to @p service whose round trip is @p roundTrip may stay idle
    /// and still carry a request that must never be sent twice; zero or less: not at all.
    std::chrono::milliseconds window(const QString &service, std::chrono::milliseconds roundTrip) const;

private:
    struct Known {
        std::optional<std::chrono::milliseconds> stated;
        std::optional<std::chrono::milliseconds> seen;
    };
    Known &known(const QString &service);

    QHash<QString, Known> m_known;
};
