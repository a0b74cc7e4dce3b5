/*
 * Listens on a free local port and turns the bytes of each connection into requests for the test's
 * handler. A connection passes from incomingConnection(), which adds TLS when set, to serve(),
 * which ties its parse state and timers to the socket, and on to take(), which reads as bytes
 * arrive or a timer ticks. Slow reading and idle closing are wired up in serve(), so they must be
 * switched on before a connection is accepted.
 */
#include "loopbackserver.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace {

constexpr qint64 kKeptBodyBytes = 64 * 1024;

// What one connection has read of the request it is taking.
struct Pending {
    QByteArray head;
    QByteArray body;
    qint64 bodyLeft = -1; // -1: the head is not whole yet
};

} // namespace

LoopbackServer::LoopbackServer(Handler handler)
    : m_handler(std::move(handler))
{
    // Port 0 lets the system choose a free port, which url() reads back through serverPort().
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection())
            serve(socket);
    });
}

QUrl LoopbackServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(!m_tls ? QStringLiteral("http") : QStringLiteral("https"))
                    .arg(serverPort())
                    .arg(path));
}

void LoopbackServer::readSlowly(qint64 bytes, std::chrono::milliseconds interval, std::function<void(qint64)> onRead)
{
    m_slowBytes = bytes;
    m_slowInterval = interval;
    m_onRead = std::move(onRead);
}

QByteArray LoopbackServer::path(const QByteArray &head)
{
    const QList<QByteArray> words = head.left(head.indexOf('\r')).split(' ');
    return words.size() > 1 ? words.at(1) : QByteArray();
}

QByteArray LoopbackServer::requestBody(const QTcpSocket *socket)
{
    return socket->property("requestBody").toByteArray();
}

qint64 LoopbackServer::contentLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        // The name matches in any letter case. 15 is the length of "content-length:", and
        // trimmed() drops the space before the number and the carriage return after it. A value
        // that is no number gives 0.
        if (line.toLower().startsWith("content-length:"))
            return line.mid(15).trimmed().toLongLong();
    }
    return 0;
}

QByteArray LoopbackServer::reply(const QByteArray &body, const QByteArray &contentType)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

void LoopbackServer::endlessHead(QTcpSocket *socket, qint64 *sent)
{
    static const QByteArray line = "X-Pad: " + QByteArray(1000, 'a') + "\r\n";
    const auto more = [socket, sent] {
        // Each line is 1009 bytes. One call queues at most 64 of them and stops once 256 KiB wait
        // to be sent, which bounds memory; bytesWritten calls it again as the client takes data.
        // @p sent counts these lines only and must outlive the connection.
        for (int i = 0; i < 64 && socket->bytesToWrite() < 256 * 1024; ++i) {
            const qint64 written = socket->write(line);
            if (sent)
                *sent += written;
        }
    };
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n");
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

void LoopbackServer::incomingConnection(qintptr descriptor)
{
    if (!m_tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_tls->certificate);
    socket->setPrivateKey(m_tls->key);
    socket->startServerEncryption();
    // The base class queues plain sockets itself; without this call nextPendingConnection() would
    // not hand the TLS socket to serve().
    addPendingConnection(socket);
}

void LoopbackServer::serve(QTcpSocket *socket)
{
    ++m_open;
    socket->setProperty("connection", ++m_accepted);
    auto pending = std::make_shared<Pending>();
    // The property holds a bare pointer; the shared pointer captured by the disconnected handler
    // below keeps the state alive until the socket is destroyed.
    socket->setProperty("pending", QVariant::fromValue(static_cast<void *>(pending.get())));
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, pending] {
        --m_open;
        socket->deleteLater();
    });
    if (m_idleClose.count() > 0) {
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, [socket, bare = m_tlsClose == TlsClose::Bare] {
            // abort(): a TLS connection closed the usual way says close_notify first.
            if (bare && qobject_cast<QSslSocket *>(socket))
                socket->abort();
            else
                socket->disconnectFromHost();
        });
        // The idle time as set now: a service whose idle time changes ends its open ones sooner too.
        // It runs from the last request or reply, not from the accept: a connection whose TLS
        // handshake is still under way on a loaded machine has not been idle.
        const auto busy = [this, socket, idle] {
            if (socket->bytesToWrite() == 0)
                idle->start(m_idleClose);
            else
                idle->stop();
        };
        connect(socket, &QTcpSocket::readyRead, idle, busy);
        connect(socket, &QTcpSocket::bytesWritten, idle, busy);
    }
    if (m_slowBytes > 0) {
        // Small buffers let unread bytes hold the client back, and the timer, not readyRead, sets
        // the pace: one tick takes at most m_slowBytes.
        socket->setReadBufferSize(m_slowBytes);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(m_slowBytes));
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket] { take(socket); });
        timer->start(m_slowInterval);
    } else {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { take(socket); });
    }
}

void LoopbackServer::take(QTcpSocket *socket)
{
    auto *pending = static_cast<Pending *>(socket->property("pending").value<void *>());
    qint64 budget = m_slowBytes > 0 ? m_slowBytes : std::numeric_limits<qint64>::max();
    while (budget > 0 && socket->bytesAvailable() > 0) {
        if (pending->bodyLeft < 0) {
            // Read byte by byte so that the head ends exactly at its blank line and swallows no
            // body byte. Head bytes use up the budget too.
            pending->head += socket->read(1);
            --budget;
            if (!pending->head.endsWith("\r\n\r\n"))
                continue;
            pending->bodyLeft = contentLength(pending->head);
        }
        if (pending->bodyLeft > 0) {
            // Stops at the end of this body, leaving a following request in the socket. A 100 KiB
            // body adds 102400 to m_bodyRead, but only its first 65536 bytes are kept.
            const QByteArray body = socket->read(qMin(budget, pending->bodyLeft));
            budget -= body.size();
            pending->bodyLeft -= body.size();
            // A form's fields are kept; an upload's megabytes are only counted.
            pending->body += body.left(std::max<qint64>(0, kKeptBodyBytes - pending->body.size()));
            m_bodyRead += body.size();
            if (m_onRead)
                m_onRead(m_bodyRead);
        }
        if (pending->bodyLeft == 0) {
            // A request without a body gets here straight from its head. The state is reset before
            // the handler runs, ready for the next request, and the body is stored first because
            // requestBody() reads it from the property.
            const QByteArray head = std::exchange(pending->head, {});
            socket->setProperty("requestBody", std::exchange(pending->body, {}));
            pending->bodyLeft = -1;
            m_heads.append(head);
            if (m_handler)
                m_handler(socket, head, socket->property("connection").toInt());
        }
    }
}
