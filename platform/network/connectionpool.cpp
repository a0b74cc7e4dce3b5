#include "connectionpool.h"

#include "connectionreuse.h"

#include "platform/clock.h"
#include "platform/timer.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

namespace {

// Whether a connection can carry another request now: open, no error ever reported, and
// nothing on it, in its own buffer or the kernel's, that no request asked for. The service's
// close counts too: it may have come while the main thread was busy, and the socket then
// still says connected. A TLS service's close_notify is an error that leaves the socket
// connected and the descriptor silent until its FIN follows.
bool isUsable(QAbstractSocket *socket)
{
    return socket->state() == QAbstractSocket::ConnectedState && socket->error() == QAbstractSocket::UnknownSocketError
        && socket->bytesAvailable() == 0
        && ConnectionReuse::peek(socket->socketDescriptor()) == ConnectionReuse::Peer::Silent;
}

} // namespace

ConnectionPool::InUse::InUse(ConnectionPool *pool, QAbstractSocket *socket)
    : m_pool(pool)
    , m_socket(socket)
{
    if (m_pool)
        m_pool->m_inUse.append(m_socket);
}

ConnectionPool::InUse::~InUse()
{
    if (m_pool)
        m_pool->m_inUse.removeOne(m_socket);
}

ConnectionPool::ConnectionPool(QObject *parent)
    : QObject(parent)
{
}

ConnectionPool::~ConnectionPool()
{
    beginClosing();
    closeAll();
}

void ConnectionPool::beginClosing()
{
    m_closing = true;
    for (Host &host : m_hosts)
        host.waiting.clear();
}

void ConnectionPool::closeAll()
{
    m_hosts.clear();
    const QList<QAbstractSocket *> sockets = findChildren<QAbstractSocket *>(Qt::FindDirectChildrenOnly);
    for (QAbstractSocket *socket : sockets)
        discard(socket);
}

int ConnectionPool::openConnections() const
{
    int count = 0;
    for (const Host &host : m_hosts)
        count += int(host.busy.size() + host.kept.size());
    return count;
}

void ConnectionPool::acquire(Client *client)
{
    if (m_closing)
        return;
    const QString key = client->poolKey();
    Host &host = m_hosts[key];
    const qint64 now = Clock::current()->monotonicMSecs();
    disproveCloses(key, host, now);
    // The newest first, the freshest: a request that must not be sent twice leaves older
    // ones to those that may.
    while (!host.kept.isEmpty()
           && ConnectionReuse::mayCarry(std::chrono::milliseconds(now - host.kept.constLast().since),
                                        window(key, host.kept.constLast().socket), client->idempotent())) {
        const Kept kept = host.kept.takeLast();
        kept.socket->disconnect(this);
        delete kept.timer;
        if (isUsable(kept.socket)) {
            host.busy.append(kept.socket);
            m_takenIdle.insert(kept.socket, std::chrono::milliseconds(now - kept.since));
            checkPool(host);
            client->useConnection(kept.socket);
            return;
        }
        discard(kept.socket);
    }
    host.waiting.append(client);
    settle(key);
}

void ConnectionPool::connectNext(const QString &key)
{
    if (m_closing)
        return;
    Host &host = m_hosts[key];
    if (host.waiting.isEmpty())
        return;
    // An idle connection never holds up a request that waits for a new one.
    if (host.busy.size() + host.kept.size() >= kConnectionsPerHost && !host.kept.isEmpty()) {
        const Kept oldest = host.kept.takeFirst();
        oldest.timer->stop();
        letGoKept(key, oldest);
    }
    if (host.busy.size() + host.kept.size() >= kConnectionsPerHost)
        return;
    Client *client = host.waiting.takeFirst();
    QAbstractSocket *socket = key.startsWith(QLatin1String("https:")) ? new QSslSocket(this) : new QTcpSocket(this);
    host.busy.append(socket);
    checkPool(host);
    client->useConnection(socket);
}

void ConnectionPool::release(const QString &key, QAbstractSocket *socket, bool reusable, const Learnt &learnt)
{
    if (!socket)
        return;
    if (learnt.statedIdle && !m_closing)
        m_reuse.stated(key, *learnt.statedIdle);
    if (learnt.roundTrip) {
        QList<std::chrono::milliseconds> &latest = m_roundTrips[socket];
        latest.append(*learnt.roundTrip);
        if (latest.size() > kRoundTripsKept)
            latest.removeFirst();
    }
    if (const auto taken = m_takenIdle.constFind(socket); taken != m_takenIdle.cend() && !m_closing) {
        // What came of a request on a connection taken after that long idle: the service's close
        // crossed it (it may close as early as that), or its reply (it kept that one open so long).
        if (learnt.reply == Learnt::Reply::Closed)
            m_reuse.crossed(key, *taken, largestRoundTrip(socket));
        else if (learnt.reply == Learnt::Reply::Started)
            m_reuse.seenOpen(key, *taken);
    }
    m_takenIdle.remove(socket);
    const auto found = m_closing ? m_hosts.end() : m_hosts.find(key);
    if (found == m_hosts.end() || !found->busy.removeOne(socket)) {
        Q_ASSERT(m_closing);
        discard(socket);
        return;
    }
    Host &host = *found;
    if (reusable && isUsable(socket)) {
        if (!host.waiting.isEmpty()) {
            host.busy.append(socket);
            host.waiting.takeFirst()->useConnection(socket);
            return;
        }
        auto *timer = new Timer(socket);
        host.kept.append({socket, timer, Clock::current()->monotonicMSecs()});
        checkPool(host);
        // A kept connection that hears anything, reports any error, or ends, is of no further use.
        connect(socket, &QAbstractSocket::readyRead, this, [this, key, socket] { closedWhileKept(key, socket); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, key, socket] { closedWhileKept(key, socket); });
        connect(socket, &QAbstractSocket::disconnected, this, [this, key, socket] { closedWhileKept(key, socket); });
        connect(timer, &Timer::timeout, this, [this, key, socket] { dropKept(key, socket); });
        timer->start(kKeptConnectionTime, false);
        return;
    }
    discard(socket);
    settle(key);
}

void ConnectionPool::dropKept(const QString &key, QAbstractSocket *socket)
{
    const auto found = m_hosts.find(key);
    if (found == m_hosts.end())
        return;
    const auto kept = std::find_if(found->kept.cbegin(), found->kept.cend(),
                                   [socket](const Kept &k) { return k.socket == socket; });
    if (kept == found->kept.cend())
        return;
    const Kept dropped = *kept;
    found->kept.erase(kept);
    // The timer may be the one calling: it goes with its socket, later.
    letGoKept(key, dropped);
    settle(key);
}

void ConnectionPool::letGoKept(const QString &key, const Kept &kept)
{
    if (isUsable(kept.socket))
        m_reuse.seenOpen(key, std::chrono::milliseconds(Clock::current()->monotonicMSecs() - kept.since));
    discard(kept.socket);
}

void ConnectionPool::closedWhileKept(const QString &key, QAbstractSocket *socket)
{
    const auto found = m_hosts.constFind(key);
    if (found == m_hosts.cend())
        return;
    for (const Kept &kept : found->kept) {
        if (kept.socket == socket) {
            m_reuse.seenClosing(key, std::chrono::milliseconds(Clock::current()->monotonicMSecs() - kept.since));
            break;
        }
    }
    dropKept(key, socket);
}

std::chrono::milliseconds ConnectionPool::largestRoundTrip(QAbstractSocket *socket) const
{
    const auto found = m_roundTrips.constFind(socket);
    if (found == m_roundTrips.cend() || found->isEmpty())
        return std::chrono::milliseconds(0);
    return *std::max_element(found->cbegin(), found->cend());
}

std::chrono::milliseconds ConnectionPool::window(const QString &key, QAbstractSocket *socket)
{
    return m_reuse.window(key, largestRoundTrip(socket));
}

void ConnectionPool::disproveCloses(const QString &key, const Host &host, qint64 now)
{
    // The oldest kept connection has been idle longest: open past what the service was seen
    // doing, it shows at once that the service keeps its connections longer again.
    if (host.kept.isEmpty())
        return;
    const Kept &oldest = host.kept.constFirst();
    const std::chrono::milliseconds idle(now - oldest.since);
    const std::optional<std::chrono::milliseconds> seen = m_reuse.seenIdle(key);
    if (seen && idle >= *seen + ConnectionReuse::kMargin && isUsable(oldest.socket))
        m_reuse.seenOpen(key, idle);
}

void ConnectionPool::withdraw(Client *client)
{
    const QString key = client->poolKey();
    const auto found = m_hosts.find(key);
    if (found != m_hosts.end() && found->waiting.removeAll(client) > 0)
        settle(key);
}

void ConnectionPool::discard(QAbstractSocket *socket)
{
    m_roundTrips.remove(socket);
    m_takenIdle.remove(socket);
    socket->disconnect();
    socket->abort();
    if (!m_closing) {
        socket->deleteLater();
    } else if (m_inUse.contains(socket)) {
        // The pool is deleted from inside this socket's signal: it goes once that returns.
        socket->setParent(nullptr);
        socket->deleteLater();
    } else {
        delete socket;
    }
}

void ConnectionPool::settle(const QString &key)
{
    if (m_closing)
        return;
    connectNext(key);
    const auto found = m_hosts.find(key);
    if (found == m_hosts.end())
        return;
    checkPool(*found);
    if (found->busy.isEmpty() && found->kept.isEmpty() && found->waiting.isEmpty())
        m_hosts.erase(found);
}

void ConnectionPool::checkPool(const Host &host) const
{
#ifdef QT_NO_DEBUG
    Q_UNUSED(host);
#else
    Q_ASSERT(host.busy.size() + host.kept.size() <= kConnectionsPerHost);
    for (qsizetype i = 0; i < host.kept.size(); ++i) {
        QAbstractSocket *socket = host.kept.at(i).socket;
        Q_ASSERT(!host.busy.contains(socket));
        for (qsizetype j = 0; j < i; ++j)
            Q_ASSERT(host.kept.at(j).socket != socket);
    }
    for (qsizetype i = 0; i < host.busy.size(); ++i)
        Q_ASSERT(host.busy.indexOf(host.busy.at(i)) == i);
#endif
}
