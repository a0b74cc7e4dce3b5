#pragma once

#include "cacheentries.h"
#include "connectionpool.h"
#include "httpreplyparser.h"
#include "proxyroute.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkCacheMetaData>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class ContentDecoder;
class HttpAccessManager;
class QAbstractSocket;
class Timer;

/// One request of HttpAccessManager's and its reply, over a connection of the manager's pool
/// that it holds alone while it runs: the request's head and body out, the reply's head and
/// body in (decoded, through the cache, redirects followed), and the connection given back
/// to the pool, kept or closed, once the reply has ended.
class HttpExchange final : public QNetworkReply, public ConnectionPool::Client
{
public:
    HttpExchange(HttpAccessManager *manager, QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                 QByteArray method, QByteArray body);
    ~HttpExchange() override;

    QString poolKey() const override { return m_key; }
    bool idempotent() const override;
    void abort() override;
    void close() override;
    bool isSequential() const override { return true; }

    qint64 bytesAvailable() const override;

    // The device is unbuffered: a line waiting in the reply's own buffer is only seen here.
    bool canReadLine() const override;

    void useConnection(QAbstractSocket *socket) override;

    /// Hands the reader every body byte held, in one piece: the buffer itself when nothing
    /// of it has been read, so a whole reply changes hands without a copy.
    QByteArray takeBody();
    /// How many times the body's buffer has been allocated or copied (its growths, and a
    /// takeBody() that had to copy): the body is gathered without repeated copies.
    int bodyAllocations() const { return m_bodyAllocations; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    enum class Phase { Waiting, Head, Body, Done };
    using Framing = HttpReplyParser::Framing;

    void start();

    // Sets back all that one attempt (a connection, the request sent on it, its reply's head)
    // leaves behind, before the exchange waits for a connection: the first time, after a
    // redirect, and when a kept connection turned out closed.
    void beginAttempt();

    // Ending a reply ends its own connection, nothing else, and it waits for none any more.
    void letGo();
    QAbstractSocket *detach();
    ConnectionPool::Learnt learnt() const
    {
        using Reply = ConnectionPool::Learnt::Reply;
        return {m_roundTrip, m_statedIdle, m_replyStarted ? Reply::Started : Reply::Unknown};
    }
    void restartTransferTimer();
    QByteArray requestHead() const;

    // The proxy this request goes through, and so the pool its connection comes from; false
    // when no proxy offered can carry it.
    bool chooseRoute();

    // What the network manager always asked for when the caller did not: compressed bodies
    // (decoded here), the member's language, and the proxy's credentials.
    QByteArray defaultFields() const;

    // A body sent in an encoding this exchange asked for reaches the caller decoded: its
    // length on the wire says nothing of the decoded one, so it is not shown, and progress
    // has no total. A reply without a body (HEAD, 204, 304) has nothing to decode.
    void startDecoding(const QByteArray &encoding);
    void sendRequest();
    void writeMore();
    void written(qint64 bytes);

    // Upload progress is what the service's side has acknowledged, not what the kernel took:
    // on a slow uplink several megabytes sit in the send buffer, and a body the service is
    // still reading must keep counting as moving.
    void reportUpload();
    bool uploadDone() const { return m_handed == m_body.size() && m_socket && m_socket->bytesToWrite() == 0; }

    void readReply();
    // Reads what the connection has, up to @p budget bytes this turn; the rest is read on a
    // later turn.
    void readReplyFor(qint64 budget);

    // What the connection has, read into the manager's one buffer rather than a new one per read.
    QByteArray readChunk();
    void consume(const QByteArray &data);

    // The head of a reply is whole: what it says for the connection, the cookie jar and redirects.
    bool takeHead(const HttpReplyParser::Head &head);

    // Follows a redirect when the policy lets it; true when the exchange went on elsewhere
    // (or failed for it).
    bool followRedirect(int status, const QByteArray &location);

    // Body bytes as they came; a compressed body is decoded a bounded piece at a time, each
    // handed on before the next is made, so a reader that stops at its cap stops the decoding.
    void deliver(const QByteArray &data);
    void hand(const QByteArray &data);
    void connectionEnded();
    void socketError(QAbstractSocket::SocketError error);

    // Marks the exchange ended and stops its timers; false when it already was.
    bool end();
    void complete();
    void fail(NetworkError error, const QString &text);
    void finish(NetworkError error);

    // GET replies go through the manager's cache, when it has one: a fresh stored reply is
    // served, a stale one asked after with its validators.
    bool loadFromCache();

    // A stored reply still holds: it is served with its head brought up to date.
    bool takeNotModified(const QList<QPair<QByteArray, QByteArray>> &headers);

    // Serves a stored reply, or follows a stored redirect; false when its body is gone.
    bool serveStored(const QNetworkCacheMetaData &meta);
    // What the cache is given of the reply of this head (its body @p length long, where
    // known); none when it must not be stored, or there is no cache.
    std::optional<QNetworkCacheMetaData> toStore(int status, const QByteArray &reason,
                                                 const QList<QPair<QByteArray, QByteArray>> &headers,
                                                 std::optional<qint64> length = std::nullopt) const;
    // A request that changes what its address names drops the address's stored reply.
    void dropStored();
    // Drops the entry being written, of a reply that will not end whole.
    void cancelStoring();

    QPointer<HttpAccessManager> m_manager;
    ProxyRoute m_route;
    std::unique_ptr<ContentDecoder> m_decoder;
    QByteArray m_method;
    QByteArray m_body;
    QList<QByteArray> m_headers;
    QNetworkRequest m_request;
    QString m_key;
    QPointer<QAbstractSocket> m_socket;
    Timer *m_transferTimer = nullptr;
    Timer *m_ackTimer = nullptr;
    std::chrono::milliseconds m_transferTimeout{0};
    Phase m_phase = Phase::Waiting;
    bool m_done = false;
    bool m_readPosted = false; // a read of what is left waits for the next turn
    bool m_reused = false;
    bool m_retried = false;
    bool m_replyStarted = false;
    bool m_requestSent = false; // its head has gone out on this attempt's connection
    int m_redirects = 0;
    qint64 m_headOut = 0; // bytes of the request head
    qint64 m_handed = 0;  // body bytes handed to the connection
    qint64 m_taken = 0;   // request bytes the connection has sent
    qint64 m_uploaded = 0;
    HttpReplyParser m_parser;
    bool m_keepAlive = false;
    qint64 m_sentAt = -1; // monotonic milliseconds when the connection had taken the whole request
    std::optional<std::chrono::milliseconds> m_roundTrip;
    std::optional<std::chrono::milliseconds> m_statedIdle;
    qint64 m_total = -1;
    qint64 m_received = 0;
    QByteArray m_buffer;
    qint64 m_readPosition = 0;
    int m_bodyAllocations = 0;
    bool m_keepForCache = false;
    CacheEntries::Id m_entry = 0;  // the cache's entry being written
    QPointer<QIODevice> m_storing; // and its device
    // The stored reply being asked after, and the validator fields added to ask.
    std::optional<QNetworkCacheMetaData> m_stored;
    QByteArrayList m_validators;
};
