/*
 * Passes TCP bytes between a client and a loopback service with a delay each way, from an event
 * loop on a separate thread. The constructor starts that thread, whose server listens and hands
 * its port back through a promise. Each accepted client gets a socket to the service and two
 * lanes, one per direction, which stamp what they read with a due time and write it on when a
 * timer fires. The accept count is the state both threads share.
 */
#include "delayrelay.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <deque>
#include <future>
#include <utility>

namespace {

// One way of one connection: what was read, each piece due at its own time, in order.
class Lane final : public QObject
{
public:
    Lane(QTcpSocket *from, QTcpSocket *to, std::chrono::milliseconds delay, std::chrono::milliseconds closeLag)
        : QObject(from)
        , m_from(from)
        , m_to(to)
        , m_delay(delay)
        , m_closeLag(closeLag)
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Lane::deliver);
        connect(from, &QTcpSocket::readyRead, this, [this] { queue(m_from->readAll(), m_delay, false); });
        // Every byte came with a readyRead before the close.
        connect(from, &QTcpSocket::disconnected, this, [this] { queue({}, m_delay + m_closeLag, true); });
    }

private:
    struct Piece {
        qint64 due;
        QByteArray bytes;
        bool close;
    };

    // The due time runs from the moment of reading. With a 50 ms delay and a 20 ms close lag,
    // bytes read at 10 are due at 60, and a close seen at 12 is due at 82.
    void queue(const QByteArray &bytes, std::chrono::milliseconds after, bool close)
    {
        // An empty read carries nothing, but a close travels as an empty piece and must stay in
        // the queue.
        if (bytes.isEmpty() && !close)
            return;
        m_pieces.push_back({m_clock.elapsed() + after.count(), bytes, close});
        schedule();
    }

    // Only the front piece is timed. A running timer already waits for it, so later arrivals must
    // not restart it.
    void schedule()
    {
        if (!m_pieces.empty() && !m_timer.isActive())
            m_timer.start(int(qMax<qint64>(0, m_pieces.front().due - m_clock.elapsed())));
    }

    void deliver()
    {
        // One timeout sends everything due by now; if the timer fired early, nothing goes and the
        // rest is scheduled again.
        while (!m_pieces.empty() && m_pieces.front().due <= m_clock.elapsed()) {
            const Piece piece = std::move(m_pieces.front());
            m_pieces.pop_front();
            if (!m_to)
                return;
            if (piece.close) {
                // Qt sends the bytes already written before it closes, so the close cannot
                // overtake them.
                m_to->disconnectFromHost();
            } else if (m_to->state() == QAbstractSocket::UnconnectedState) {
                // Bytes for a side that has closed: its system answers with a reset.
                m_from->abort();
                return;
            } else {
                m_to->write(piece.bytes);
            }
        }
        schedule();
    }

    QPointer<QTcpSocket> m_from;
    QPointer<QTcpSocket> m_to;
    std::chrono::milliseconds m_delay;
    std::chrono::milliseconds m_closeLag;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<Piece> m_pieces;
};

class RelayServer final : public QTcpServer
{
public:
    RelayServer(QUrl service, std::chrono::milliseconds roundTrip, std::chrono::milliseconds closeLag,
                std::shared_ptr<std::atomic<int>> accepted)
        : m_service(std::move(service))
        , m_oneWay(roundTrip / 2)
        , m_closeLag(closeLag)
        , m_accepted(std::move(accepted))
    {
        // Port 0 lets the system choose a free port, so several relays can run at once.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection())
                relay(client);
        });
    }

private:
    void relay(QTcpSocket *client)
    {
        ++*m_accepted;
        // The service socket is the client's child and each lane the child of the socket it reads,
        // so deleting the client frees them all.
        auto *service = new QTcpSocket(client);
        // The client's first bytes wait in the socket until the service's side is connected.
        service->connectToHost(QHostAddress::LocalHost, quint16(m_service.port()));
        new Lane(client, service, m_oneWay, {});
        new Lane(service, client, m_oneWay, m_closeLag);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

    QUrl m_service;
    // Whole milliseconds: a round trip of 25 gives 12 each way.
    std::chrono::milliseconds m_oneWay;
    std::chrono::milliseconds m_closeLag;
    std::shared_ptr<std::atomic<int>> m_accepted;
};

class RelayThread final : public QThread
{
public:
    RelayThread(QUrl service, std::chrono::milliseconds roundTrip, std::chrono::milliseconds closeLag,
                std::shared_ptr<std::atomic<int>> accepted)
        : m_service(std::move(service))
        , m_roundTrip(roundTrip)
        , m_closeLag(closeLag)
        , m_accepted(std::move(accepted))
    {
    }

    std::future<quint16> port() { return m_port.get_future(); }

protected:
    void run() override
    {
        // Made inside run() so that the server and its sockets belong to this thread's event loop;
        // they are destroyed here too, once exec() returns.
        RelayServer server(m_service, m_roundTrip, m_closeLag, m_accepted);
        m_port.set_value(server.serverPort());
        exec();
    }

private:
    QUrl m_service;
    std::chrono::milliseconds m_roundTrip;
    std::chrono::milliseconds m_closeLag;
    std::shared_ptr<std::atomic<int>> m_accepted;
    std::promise<quint16> m_port;
};

} // namespace

DelayRelay::DelayRelay(const QUrl &service, std::chrono::milliseconds roundTrip, std::chrono::milliseconds closeLag)
    : m_accepted(std::make_shared<std::atomic<int>>(0))
{
    auto thread = std::make_unique<RelayThread>(service, roundTrip, closeLag, m_accepted);
    std::future<quint16> port = thread->port();
    thread->start();
    m_base = service;
    // Blocks until the relay thread has tried to listen and reported its port.
    m_base.setPort(port.get());
    m_thread = std::move(thread);
}

DelayRelay::~DelayRelay()
{
    m_thread->quit();
    // The thread must have ended before its QThread object is destroyed, or Qt aborts the program.
    m_thread->wait();
}

QUrl DelayRelay::url(const QString &path) const
{
    QUrl url = m_base;
    url.setPath(path);
    return url;
}
