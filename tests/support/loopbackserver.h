#pragma once

#include "testcertificate.h"

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

/// A bare HTTP/1.1 service on 127.0.0.1 for what the test service cannot do: heads without
/// end, bodies held back, connections ended at a chosen moment, bodies read slowly.
///
/// Each request's head, and its body by its Content-Length, is read off its connection;
/// then the handler answers on the socket as it likes, or not at all. Requests on one
/// connection are taken one after another.
class LoopbackServer final : public QTcpServer
{
public:
    /// @p head is the request's head; @p connection counts the connections accepted, from 1.
    using Handler = std::function<void(QTcpSocket *socket, const QByteArray &head, int connection)>;

    explicit LoopbackServer(Handler handler = {});

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QUrl url(const QString &path) const;
    /// Connections accepted so far, and those still open.
    int accepted() const { return m_accepted; }
    int open() const { return m_open; }
    /// The heads of the requests taken, in order.
    QList<QByteArray> heads() const { return m_heads; }
    /// Request body bytes taken so far, over all connections.
    qint64 bodyBytesRead() const { return m_bodyRead; }

    /// Reads request bodies slowly: at most @p bytes every @p interval, through a receive
    /// buffer of about that size, so the client's side fills up as on a slow uplink.
    /// @p onRead is told the body bytes taken so far after each read.
    void readSlowly(qint64 bytes, std::chrono::milliseconds interval, std::function<void(qint64)> onRead = {});

    /// How a TLS connection is ended when idle: a bare FIN, as many services and load
    /// balancers do, or a close_notify first.
    enum class TlsClose { Bare, Notify };
    /// Ends a connection once it has been idle, nothing read nor left to write, for @p idle
    /// after its last request or reply (a connection that never sent one stays open):
    /// with a bare FIN, over TLS too unless @p tlsClose says a close_notify goes first. Set
    /// again while connections are open (from the server's thread), it holds for them too
    /// from their next exchange on.
    void closeWhenIdle(std::chrono::milliseconds idle, TlsClose tlsClose = TlsClose::Bare)
    {
        m_idleClose = idle;
        m_tlsClose = tlsClose;
    }
    /// Speaks TLS on the connections it accepts from now on, showing @p certificate; url()
    /// then gives https addresses.
    void useTls(const TestCertificate &certificate) { m_tls = certificate; }
    void useTls(const QSslCertificate &certificate, const QSslKey &key) { m_tls = TestCertificate{certificate, key}; }

    /// The path of a request head.
    static QByteArray path(const QByteArray &head);
    /// The Content-Length a request head states, 0 when it states none.
    static qint64 contentLength(const QByteArray &head);
    /// Answers with header lines without end, as fast as the client takes them; @p sent
    /// (optional) counts the bytes.
    static void endlessHead(QTcpSocket *socket, qint64 *sent = nullptr);
    /// The body of the request whose head the handler was given (its first 64 KiB).
    static QByteArray requestBody(const QTcpSocket *socket);
    /// A 200 reply with @p body and its length.
    static QByteArray reply(const QByteArray &body, const QByteArray &contentType = "application/json");

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket *socket);
    void take(QTcpSocket *socket);

    Handler m_handler;
    int m_accepted = 0;
    int m_open = 0;
    QList<QByteArray> m_heads;
    qint64 m_bodyRead = 0;
    qint64 m_slowBytes = 0;
    std::chrono::milliseconds m_slowInterval{0};
    std::chrono::milliseconds m_idleClose{0};
    TlsClose m_tlsClose = TlsClose::Bare;
    std::function<void(qint64)> m_onRead;
    std::optional<TestCertificate> m_tls;
};
