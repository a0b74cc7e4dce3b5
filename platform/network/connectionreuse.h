#pragma once

#include <QtGlobal>

#include <chrono>

/// Whether a connection kept idle may carry the next request.
///
/// A service closes an idle connection when it likes (2 s and 5 s are common), and its
/// close can reach us while the main thread is busy: the socket then still says connected.
/// So the connection's own descriptor is asked first. The close that no check can see is
/// the one that crosses the request on the wire; a request that may be sent again (GET)
/// is then sent once more on a new connection, but one that must never reach the service
/// twice (POST) takes only a connection that was in use a moment ago, well inside any
/// service's idle time, and otherwise a new one.
class ConnectionReuse final
{
public:
    /// What the connection's descriptor holds, looked at without waiting or taking anything.
    enum class Peer {
        Silent, ///< open, nothing unread: usable
        Closed, ///< the service has closed its side (or the descriptor is gone)
        Unread, ///< bytes no request asked for: the connection is out of step
    };

    /// A request that must not be sent twice takes a kept connection idle for less than this.
    static constexpr std::chrono::milliseconds kFreshForOnce{1000};

    /// Looks at @p descriptor (a connected stream socket) with a non-blocking peek.
    static Peer peek(qintptr descriptor);

    /// Whether a connection idle for @p idle may carry a request; @p idempotent says the
    /// request may be sent again should the connection turn out closed. An idle time below
    /// zero (the clock was set back) says nothing: only a new connection is sure.
    static bool mayCarry(std::chrono::milliseconds idle, bool idempotent);
};
