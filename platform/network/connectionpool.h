#pragma once

#include "connectionreuse.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QAbstractSocket;
class Timer;

/// The connections of one network manager, by host and port (and the proxy they go
/// through): six at most to each, busy while a request holds one and kept idle for the next.
///
/// Each open connection is in exactly one of busy (handed to a request, until it gives it
/// back) and kept (idle, newest last), and never more than kConnectionsPerHost are open; a
/// kept connection makes room for a new one when a request waits. A host with nothing open
/// and nobody waiting is forgotten. Every connection is a child of the pool.
///
/// What each service states of its idle connections, and does with them, is remembered
/// (ConnectionReuse) beyond its connections: a request that must never be sent twice takes
/// a kept connection only inside the window that gives. A kept connection that hears
/// anything, reports any error or ends is closed, and never carries a request again.
class ConnectionPool final : public QObject
{
    Q_DISABLE_COPY_MOVE(ConnectionPool)
public:
    /// What waits for a connection: told of one, new or kept, once it is its turn.
    class Client
    {
    public:
        /// The pool's key of the host and port (and route) the client goes to.
        virtual QString poolKey() const = 0;
        /// Whether its request may be sent again should a kept connection turn out closed.
        virtual bool idempotent() const = 0;
        /// Hands over a connection: a kept one (connected) or a new one to open.
        virtual void useConnection(QAbstractSocket *socket) = 0;

    protected:
        ~Client() = default;
    };

    /// Marks a connection's signal as being handled for as long as it lives: the pool may be
    /// deleted from inside it (with its manager), and must not delete that socket under its
    /// own signal.
    class InUse final
    {
        Q_DISABLE_COPY_MOVE(InUse)
    public:
        InUse(ConnectionPool *pool, QAbstractSocket *socket);
        ~InUse();

    private:
        QPointer<ConnectionPool> m_pool;
        QAbstractSocket *m_socket;
    };

    /// Connections open at once to one host and port; further requests wait their turn.
    static constexpr int kConnectionsPerHost = 6;
    /// Round trips of a connection remembered: the largest of these latest counts.
    static constexpr qsizetype kRoundTripsKept = 3;
    /// A connection kept for reuse is closed after this long unused.
    static constexpr std::chrono::seconds kKeptConnectionTime{30};

    explicit ConnectionPool(QObject *parent = nullptr);
    ~ConnectionPool() override;

    /// Gives @p client a connection now, or when one is free.
    void acquire(Client *client);
    /// What a client learnt of its connection and its service while it held it.
    struct Learnt {
        /// From the request's last byte to the reply's first: at least a round trip.
        std::optional<std::chrono::milliseconds> roundTrip;
        /// The idle time the service stated in its reply's "Keep-Alive" field.
        std::optional<std::chrono::milliseconds> statedIdle;
        /// What came of the request on a kept connection.
        enum class Reply {
            Unknown,
            Started, ///< the service answered: it kept the connection open that long
            Closed,  ///< the service closed the connection before any byte of a reply
        } reply = Reply::Unknown;
    };

    /// Takes back a connection a client used; kept for the next request when @p reusable
    /// and it has reported no error.
    void release(const QString &key, QAbstractSocket *socket, bool reusable, const Learnt &learnt);
    void release(const QString &key, QAbstractSocket *socket, bool reusable) { release(key, socket, reusable, Learnt()); }
    /// Forgets @p client if it waits for a connection.
    void withdraw(Client *client);

    /// Connections open now, in use or kept.
    int openConnections() const;
    /// Ends the pool's service: nobody waits any more, and a connection given back from now
    /// on is closed.
    void beginClosing();
    /// Closes every connection still open, those of requests running elsewhere too; nobody
    /// hears of their end.
    void closeAll();

    /// One buffer that every request reads its connection into.
    QByteArray &readBuffer() { return m_readBuffer; }

private:
    struct Kept {
        QAbstractSocket *socket;
        Timer *timer;
        qint64 since; // monotonic milliseconds when it came back unused
    };
    struct Host {
        QList<QAbstractSocket *> busy;
        QList<Kept> kept;
        QList<Client *> waiting;
    };

    void connectNext(const QString &key);
    void dropKept(const QString &key, QAbstractSocket *socket);
    /// Closes a kept connection the pool no longer wants; one still open shows how long the
    /// service keeps one at least.
    void letGoKept(const QString &key, const Kept &kept);
    /// A kept connection heard from its service, or ended: the service closes such ones.
    void closedWhileKept(const QString &key, QAbstractSocket *socket);
    /// How long a kept @p socket to @p key may be idle and still carry a request that must
    /// never be sent twice: the service's idle time less the largest of the connection's
    /// latest round trips (a path that slows counts at once) and a margin.
    std::chrono::milliseconds window(const QString &key, QAbstractSocket *socket);
    /// The largest of @p socket's latest round trips; zero while none was measured.
    std::chrono::milliseconds largestRoundTrip(QAbstractSocket *socket) const;
    /// Drops what closes taught of @p key that a kept connection of @p host, found still open
    /// at @p now (monotonic milliseconds), disproves.
    void disproveCloses(const QString &key, const Host &host, qint64 now);
    /// Closes @p socket for good, once no signal of it is being handled.
    void discard(QAbstractSocket *socket);
    /// Opens what waiting requests need, and forgets the host once nothing is left of it.
    void settle(const QString &key);
    void checkPool(const Host &host) const;

    QHash<QString, Host> m_hosts;
    ConnectionReuse m_reuse;
    // The round trips last measured on each open connection, the latest last.
    QHash<QAbstractSocket *, QList<std::chrono::milliseconds>> m_roundTrips;
    // How long each connection handed over from the kept ones had been idle.
    QHash<QAbstractSocket *, std::chrono::milliseconds> m_takenIdle;
    // Connections whose signal is being handled now, innermost last.
    QList<QAbstractSocket *> m_inUse;
    QByteArray m_readBuffer;
    bool m_closing = false;
};
