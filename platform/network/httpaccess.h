#pragma once

#include "cacheentries.h"
#include "connectionpool.h"

#include <QNetworkAccessManager>

#include <chrono>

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
/// allows it (ConnectionPool), and used again once its descriptor shows the service has not
/// closed it and it has reported no error (ConnectionReuse); a request that is not
/// idempotent is never sent twice, and takes a kept connection only inside the idle time
/// the service states or was seen keeping, less the round trip and a margin; an idempotent
/// one is sent once more only when a kept connection turns out closed before any reply. A request's transfer timeout runs
/// from when it has a connection (socketStartedConnecting, requestSent), not while it waits.
/// Redirects follow the request's (or the manager's) policy. The manager's cache (GET only)
/// is used as HTTP caching says (HttpCache: a fresh entry is served, a stale one asked after
/// with its validators, a redirect remembered, a body written as it arrives and its length
/// told where known, an address's entry dropped by a request that changes it; CacheEntries:
/// a reply that fails cancels its own entry only), and its cookie jar is a BoundedCookieJar.
/// Requests go through the proxy the manager or the system names for their scheme
/// (ProxyRoute: http in the forward form, https through CONNECT), ask for gzip or deflate
/// bodies, which the caller reads decoded (ContentDecoder; a body that inflates more than a
/// hundredfold past 4 MiB fails as a bomb), and name the member's language.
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
    static constexpr int kConnectionsPerHost = ConnectionPool::kConnectionsPerHost;
    /// A connection kept for reuse is closed after this long unused.
    static constexpr std::chrono::seconds kKeptConnectionTime = ConnectionPool::kKeptConnectionTime;
    /// Room a body taken with takeBody() has past its end where it can (a stated length,
    /// or a copy): a reply's JSON parser reads up to this far past the last byte, and
    /// parses a body with the room in place rather than copying it first.
    static constexpr qsizetype kBodyReadAhead = 64;

    explicit HttpAccessManager(QObject *parent = nullptr);
    ~HttpAccessManager() override;

    /// Connections open now, in use or kept.
    int openConnections() const;

    /// All that @p reply holds of its body, taken in one piece: a reply of this manager's
    /// hands its buffer over without a copy; any other is read into one allocation of what it
    /// says it has (QIODevice::readAll() grows its result a few kilobytes at a time), with
    /// kBodyReadAhead to spare.
    static QByteArray takeBody(QNetworkReply *reply);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;

private:
    friend class HttpExchange;
    ConnectionPool &pool() { return *m_pool; }
    CacheEntries &cacheEntries() { return m_cacheEntries; }

    ConnectionPool *m_pool;
    CacheEntries m_cacheEntries{this};
};
