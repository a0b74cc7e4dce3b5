#pragma once

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>

#include <chrono>

class QAbstractSocket;
class HttpExchange;
class Timer;

/// The app's one way to the network: http and https requests go over HTTP/1.1 connections
/// of its own, on the main thread, with the usual QNetworkReply in the caller's hands.
///
/// Qt's own HTTP reader takes a reply's head into memory for as long as it keeps coming,
/// on a thread an abort does not reach meanwhile, and it shares its connections among
/// replies: a hostile head could be ended only by cutting sockets underneath it. Here
/// each reply holds its connection alone for as long as it runs, a head (status line,
/// header lines, chunk trailers) is bounded as it arrives, and ending a reply closes its
/// own connection and no other. Nothing here limits how long a reply may take: that is
/// the caller's (a silent service is the caller's timeout, not a fault of the head).
///
/// A connection is kept for the next request to the same host and port when the reply
/// allows it, and used again once its descriptor shows the service has not closed it
/// (ConnectionReuse); a request that is not idempotent is never sent twice, and takes only
/// a kept connection used a moment ago; an idempotent one is sent once more only when a
/// kept connection turns out closed before any reply. A request's transfer timeout runs
/// from when it has a connection (socketStartedConnecting, requestSent), not while it waits.
/// Redirects follow the request's (or the manager's) policy. The manager's cache (GET only)
/// is used as HTTP caching says (HttpCache: a fresh entry is served, a stale one asked after
/// with its validators, a redirect remembered), and its cookie jar is a BoundedCookieJar.
/// Requests go through the proxy the manager or the system names for their scheme
/// (ProxyRoute: http in the forward form, https through CONNECT), ask for gzip or deflate
/// bodies, which the caller reads decoded (ContentDecoder), and name the member's language.
/// A reply's head is read by HttpReplyParser: 64 KiB and 256 header lines at most. Other
/// schemes (file, data, qrc) go to Qt's own handlers.
class HttpAccessManager final : public QNetworkAccessManager
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpAccessManager)
public:
    /// A reply whose head grows past this many bytes fails (ProtocolFailure) and its
    /// connection is closed: about sixty times a real service's head.
    static constexpr qint64 kMaxHeadBytes = 64 * 1024;
    /// Connections open at once to one host and port; further requests wait their turn.
    static constexpr int kConnectionsPerHost = 6;
    /// A connection kept for reuse is closed after this long unused.
    static constexpr std::chrono::seconds kKeptConnectionTime{30};

    explicit HttpAccessManager(QObject *parent = nullptr);
    ~HttpAccessManager() override;

    /// Connections open now, in use or kept.
    int openConnections() const;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;

private:
    friend class HttpExchange;
    friend class SocketInUse;
    struct Kept {
        QAbstractSocket *socket;
        Timer *timer;
        qint64 since; // Clock milliseconds when it came back unused
    };
    // The pool of one host and port. Each open connection is in exactly one of busy (handed
    // to an exchange, until it gives it back) and kept (idle, newest last), and never more
    // than kConnectionsPerHost are open; a kept connection makes room for a new one when a
    // request waits. A host with nothing open and nobody waiting is forgotten.
    struct Host {
        QList<QAbstractSocket *> busy;
        QList<Kept> kept;
        QList<HttpExchange *> waiting;
    };

    /// Gives @p exchange a connection now, or when one is free.
    void acquire(HttpExchange *exchange);
    /// Takes back a connection @p exchange used; kept for the next request when @p reusable.
    void release(const QString &key, QAbstractSocket *socket, bool reusable);
    /// Forgets @p exchange if it waits for a connection.
    void withdraw(HttpExchange *exchange);
    void connectNext(const QString &key);
    void dropKept(const QString &key, QAbstractSocket *socket);
    /// Closes @p socket for good, once no signal of it is being handled.
    void discard(QAbstractSocket *socket);
    /// Opens what waiting requests need, and forgets the host once nothing is left of it.
    void settle(const QString &key);
    void checkPool(const Host &host) const;

    QHash<QString, Host> m_hosts;
    // Connections whose signal is being handled now, innermost last: the manager may be
    // deleted from inside one, and the socket then must outlive the handler.
    QList<QAbstractSocket *> m_inUse;
    // One buffer that every reply reads its connection into.
    QByteArray m_readBuffer;
    bool m_closing = false;
};
