/*
 * Accepts HTTP clients on the loopback address and relays each one to a local port, or answers
 * with a refusal. take() gathers a client's bytes in its Link until a whole request is there,
 * records the head, then refuses it, turns the connection into a raw tunnel, or rewrites the
 * request for the upstream socket. Replies need no parsing: openUpstream() wires the upstream
 * socket straight back to the client.
 */
#include "testproxy.h"

#include "loopbackserver.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <utility>

namespace {

// A client that sends a head larger than this is not one of ours.
constexpr qsizetype kMaxHead = 64 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 403: return "Forbidden";
    case 407: return "Proxy Authentication Required";
    case 502: return "Bad Gateway";
    default: return "Refused";
    }
}

} // namespace

// One client connection: what it sent that is not passed on yet, and where it goes.
struct TestProxy::Link {
    QByteArray pending;
    QTcpSocket *upstream = nullptr;
    bool tunnel = false;
};

TestProxy::TestProxy()
{
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = nextPendingConnection())
            serve(client);
    });
}

QByteArray TestProxy::address(const QByteArray &userInfo) const
{
    return "http://" + (userInfo.isEmpty() ? QByteArray() : userInfo + '@') + "127.0.0.1:"
        + QByteArray::number(serverPort());
}

void TestProxy::serve(QTcpSocket *client)
{
    ++m_accepted;
    // Both handlers below share ownership, so the state lasts as long as either connection does.
    auto link = std::make_shared<Link>();
    connect(client, &QTcpSocket::readyRead, this, [this, client, link] { take(client, *link); });
    connect(client, &QTcpSocket::disconnected, this, [client, link] {
        if (link->upstream)
            link->upstream->disconnectFromHost();
        client->deleteLater();
    });
}

void TestProxy::take(QTcpSocket *client, Link &link)
{
    link.pending += client->readAll();
    if (link.tunnel) {
        link.upstream->write(std::exchange(link.pending, {}));
        return;
    }
    // One read can bring several requests or only part of one, so whole requests are taken until
    // none is left.
    while (true) {
        const qsizetype end = link.pending.indexOf("\r\n\r\n");
        if (end < 0) {
            if (link.pending.size() > kMaxHead)
                client->abort();
            return;
        }
        const QByteArray head = link.pending.left(end + 4);
        const qint64 length = LoopbackServer::contentLength(head);
        // An incomplete body leaves the head in place too, and both are looked at again on the
        // next read. With end + 4 = 104 and a length of 5, 109 bytes are needed.
        if (link.pending.size() < end + 4 + length)
            return;
        const QByteArray body = link.pending.mid(end + 4, length);
        link.pending.remove(0, end + 4 + length);
        m_heads.append(head);
        if (m_refusal != 0) {
            refuse(client);
            return;
        }
        const QByteArray requestLine = head.left(head.indexOf("\r\n"));
        const QList<QByteArray> words = requestLine.split(' ');
        if (words.size() != 3) {
            client->abort();
            return;
        }
        if (words.at(0) == "CONNECT") {
            const QByteArray target = words.at(1);
            // Just the port counts: "example.test:443" gives 443. Searching from the right passes
            // over the colons inside an IPv6 address.
            link.upstream = openUpstream(client, quint16(target.mid(target.lastIndexOf(':') + 1).toUInt()));
            link.tunnel = true;
            connect(link.upstream, &QTcpSocket::connected, client,
                    [client] { client->write("HTTP/1.1 200 Connection established\r\n\r\n"); });
            return;
        }
        const QUrl url = QUrl::fromEncoded(words.at(1));
        if (url.scheme() != QLatin1String("http")) {
            client->abort();
            return;
        }
        // One connection to the service per client connection, as the client keeps it.
        if (!link.upstream)
            link.upstream = openUpstream(client, quint16(url.port(80)));
        QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        if (target.isEmpty())
            target = "/";
        link.upstream->write(words.at(0) + ' ' + target + head.mid(requestLine.lastIndexOf(' ')) + body);
    }
}

void TestProxy::refuse(QTcpSocket *client)
{
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(m_refusal) + ' ' + reason(m_refusal) + "\r\n";
    if (m_refusal == 407)
        reply += "Proxy-Authenticate: Basic realm=\"walkers\"\r\n";
    client->write(reply + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    client->disconnectFromHost();
}

QTcpSocket *TestProxy::openUpstream(QTcpSocket *client, quint16 port)
{
    auto *upstream = new QTcpSocket(client);
    // Without this the socket would follow the application's proxy setting, which may name this
    // very proxy.
    upstream->setProxy(QNetworkProxy::NoProxy);
    connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
    connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    // A normal close by the far end is reported as an error as well. It is left to the handler
    // above, which closes after pending bytes are written, where abort() would discard them.
    connect(upstream, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            client->abort();
    });
    upstream->connectToHost(QHostAddress::LocalHost, port);
    return upstream;
}
