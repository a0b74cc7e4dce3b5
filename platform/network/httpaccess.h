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
/// allows it; a request that is not idempotent is never sent twice, and an idempotent one
/// is sent once more only when a kept connection turns out closed before any reply.
/// Redirects follow the request's (or the manager's) policy, the manager's cookie jar
/// and cache (GET only) are used, and a request's transfer timeout is honoured. Other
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
    struct Kept {
        QAbstractSocket *socket;
        Timer *timer;
    };
    struct Host {
        QList<Kept> kept;
        int busy = 0;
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

    QHash<QString, Host> m_hosts;
    bool m_closing = false;
};
