#include "singleinstance.h"

#include "platform/datapaths.h"
#include "platform/timer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A blocking wait for a local peer: the running instance answers at once or not at all.
constexpr int kConnectWaitMs = 1000;
// Connection attempts on a socket whose holder does not take them (its queue is full)
// before the start gives up: about kBusyAttempts * kConnectWaitMs.
constexpr int kBusyAttempts = 4;
// A holder that does not listen yet (it started a moment ago) or any more (it is ending)
// is asked again this often, this many times, before the start gives up.
constexpr int kAbsentWaitMs = 200;
constexpr int kAbsentAttempts = 20;
// A second start writes its URLs at once and hangs up; a peer still connected after this
// is not one, and each one kept would hold a descriptor for the life of the app.
constexpr std::chrono::seconds kPeerLifetime{3};

// Whether the process at the other end of a connected local socket runs as this user: URLs
// carry sign-in tokens, and are neither handed to nor taken from another account.
bool peerIsThisUser(qintptr descriptor)
{
    struct ucred peer{};
    socklen_t size = sizeof peer;
    return descriptor >= 0 && ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && size == sizeof peer && peer.uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd); // the lock goes with its descriptor
    // Open connections are the server's children and close as it goes; what they would
    // report then must not reach this object, which is already being destroyed.
    if (m_server) {
        for (QLocalSocket *socket : m_server->findChildren<QLocalSocket *>()) {
            QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
            QObject::disconnect(socket, &QLocalSocket::disconnected, nullptr, nullptr);
        }
        delete m_server;
    }
}

QString SingleInstance::defaultName()
{
    const QByteArray root = DataPaths::root().toUtf8();
    const QString name = QStringLiteral("korvane-")
                         + QString::fromLatin1(QCryptographicHash::hash(root, QCryptographicHash::Sha256).toHex().left(16));
    // In a folder of the user's own: a bare name lands in the shared temp folder, where
    // another account could listen first and receive the URLs meant for us.
    return DataPaths::runtimeDir() + QLatin1Char('/') + name;
}

std::optional<SingleInstance::Claim> SingleInstance::handOver(const QStringList &urls) const
{
    QLocalSocket peer;
    peer.connectToServer(m_name);
    if (!peer.waitForConnected(kConnectWaitMs)) {
        // Refused or absent: nobody listens now (the lock tells whether anybody runs).
        // Anything else, a full queue above all, means somebody listens but is busy.
        const auto error = peer.error();
        if (error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError)
            return std::nullopt;
        return Claim::Busy;
    }
    // Another account listening under our name is nobody of ours: it gets no URL.
    if (!peerIsThisUser(peer.socketDescriptor())) {
        qWarning("single instance: %s is held by another user; not handing it anything", qPrintable(m_name));
        peer.abort();
        return std::nullopt;
    }
    QByteArray message;
    for (const QString &url : urls.mid(0, kMaxUrls))
        message += url.toUtf8().left(kMaxLineLength).replace('\n', ' ') + '\n';
    peer.write(message);
    peer.waitForBytesWritten(kConnectWaitMs);
    peer.disconnectFromServer();
    if (peer.state() != QLocalSocket::UnconnectedState)
        peer.waitForDisconnected(kConnectWaitMs);
    return Claim::HandedOver;
}

QString SingleInstance::lockFilePath() const
{
    // Beside the socket; a bare name's socket is in the temp folder, as QLocalServer puts it.
    const QString socket = QDir::isAbsolutePath(m_name) ? m_name : QDir::tempPath() + QLatin1Char('/') + m_name;
    return socket + QStringLiteral(".lock");
}

SingleInstance::Lock SingleInstance::takeLock()
{
    if (m_lockFd < 0) {
        // Owner-only, never through a link; it stays for the next start to lock again.
        m_lockFd = ::open(QFile::encodeName(lockFilePath()).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_lockFd < 0) {
            qWarning("single instance: cannot open %s (%s): the socket alone decides",
                     qPrintable(lockFilePath()), std::strerror(errno));
            return Lock::Unavailable;
        }
        // Only a file of this user's says anything of this user's app: another account's
        // lock (which root opens as easily as its own), held for ever, would have every
        // start wait for a running app that is not there.
        struct stat st{};
        if (::fstat(m_lockFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            qWarning("single instance: %s is no lock file of this user's: the socket alone decides",
                     qPrintable(lockFilePath()));
            ::close(m_lockFd);
            m_lockFd = -1;
            return Lock::Unavailable;
        }
    }
    // flock is atomic and ends with its holder, however the holder ends.
    int result;
    do {
        result = ::flock(m_lockFd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? Lock::Taken : Lock::Held;
}

SingleInstance::Claim SingleInstance::claim(const QStringList &urls)
{
    // Whoever holds the lock is the running app, whether or not its socket answers: a
    // socket that looks gone (flooded, removed, not listening yet) is never taken over
    // while the lock is held.
    int busy = 0;
    int absent = 0;
    for (Lock lock = takeLock(); lock != Lock::Taken; lock = takeLock()) {
        const std::optional<Claim> answer = handOver(urls);
        if (answer == Claim::HandedOver)
            return Claim::HandedOver;
        // Without a lock file only the socket can tell: nobody answering means nobody runs.
        if (!answer && lock == Lock::Unavailable)
            break;
        if (answer == Claim::Busy ? ++busy == kBusyAttempts : ++absent == kAbsentAttempts)
            return Claim::Busy;
        if (!answer)
            QThread::msleep(kAbsentWaitMs);
    }
    // The lock is ours: a socket file left here is a crashed holder's.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    // Without the socket the app still runs, only without the hand-over.
    m_server->listen(m_name);
    return Claim::First;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The socket is owner-only; this holds where it is not (a name given in a shared folder).
        if (!peerIsThisUser(socket->socketDescriptor())) {
            qWarning("single instance: refused a connection from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setProperty("urls", 0);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
            readFrom(socket);
            socket->deleteLater();
        });
        Timer::singleShot(kPeerLifetime, socket, [socket] { socket->abort(); });
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    int count = socket->property("urls").toInt();
    bool refused = false;
    while (!refused && socket->canReadLine()) {
        const QByteArray raw = socket->readLine(kMaxLineLength + 2);
        // A line too long to be a URL, or too many of them: the peer is not one of us.
        refused = !raw.endsWith('\n') || ++count > kMaxUrls;
        const QByteArray line = raw.trimmed();
        if (!refused && !line.isEmpty())
            Q_EMIT urlReceived(QString::fromUtf8(line));
    }
    refused = refused || socket->bytesAvailable() > kMaxLineLength;
    socket->setProperty("urls", count);
    if (refused)
        socket->abort();
}

#include "moc_singleinstance.cpp"
