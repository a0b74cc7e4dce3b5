#include "singleinstance.h"

#include "platform/datapaths.h"
#include "platform/timer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// Connections refused from another account are logged at most once an interval: one
// that connects in a loop would otherwise write a line per connection, hundreds of
// thousands a minute. The first is logged at once, the rest as a count at the interval's end.
constexpr std::chrono::seconds kRefusalLogInterval{60};

// The longest name an abstract socket is given.
constexpr int kMaxAbstractName = 64;
// The whole of a lock file read: an abstract name, or a socket file's path.
constexpr int kMaxPublished = std::max<int>(kMaxAbstractName, sizeof(sockaddr_un::sun_path));
// Names for abstract sockets taken before giving up the hand-over: a taken name is
// another process's by chance, or by somebody who could read the lock file.
constexpr int kAbstractNameAttempts = 3;

// Whether @p path can be a socket file: the kernel's address holds about a hundred bytes,
// and Qt keeps two of them (a terminating zero, and a leading one for an abstract name).
bool fitsSocketAddress(const QString &path)
{
    return QFile::encodeName(path).size() + 2 <= qsizetype(sizeof(sockaddr_un::sun_path));
}

// A name nobody can guess: another account sees abstract names once they listen (in
// /proc/net/unix), but cannot take this one before it is listened on, nor the next run's.
QString freshAbstractName()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray random(reinterpret_cast<const char *>(words), sizeof words);
    return QStringLiteral("korvane-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(random.toHex()));
}

bool isAbstractName(const QByteArray &name)
{
    return name.startsWith("korvane-") && name.size() <= kMaxAbstractName
           && std::all_of(name.cbegin(), name.cend(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// Whether @p path names the file open on @p fd: the same inode, however either is spelled.
bool isSameFile(int fd, const QByteArray &path)
{
    struct stat opened{};
    struct stat named{};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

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
    // In the data folder's own run folder, whatever the session's runtime folder: every start
    // on this data folder, from any terminal or session, meets the one running on it. A
    // folder of the user's own: a bare name lands in the shared temp folder, where another
    // account could listen first and receive the URLs meant for us.
    const QString run = DataPaths::root() + QStringLiteral("/run");
    DataPaths::ensurePrivateDir(run);
    return run + QStringLiteral("/korvane");
}

QString SingleInstance::socketPath() const
{
    // A bare name's socket is in the temp folder, as QLocalServer puts it.
    return QDir::isAbsolutePath(m_name) ? m_name : QDir::tempPath() + QLatin1Char('/') + m_name;
}

bool SingleInstance::isAbstract() const
{
    return !fitsSocketAddress(socketPath());
}

SingleInstance::Address SingleInstance::publishedAddress() const
{
    if (m_lockFd < 0)
        return {};
    char buffer[kMaxPublished + 2];
    ssize_t size;
    do {
        size = ::pread(m_lockFd, buffer, sizeof buffer, 0);
    } while (size < 0 && errno == EINTR);
    // Only a whole line: the holder may be writing it at this moment.
    const QByteArray line(buffer, size > 0 ? size : 0);
    if (!line.endsWith('\n'))
        return {};
    const QByteArray name = line.chopped(1);
    if (isAbstractName(name))
        return {QString::fromLatin1(name), true};
    // A socket file beside the lock this start opened, as the holder spelled its path: the
    // data folder reached by another path (a longer one, through a link) is the same folder.
    const QString path = QFile::decodeName(name);
    if (QDir::isAbsolutePath(path) && fitsSocketAddress(path) && isSameFile(m_lockFd, name + ".lock"))
        return {path, false};
    return {};
}

bool SingleInstance::publishName(const QString &name)
{
    const QByteArray line = QFile::encodeName(name) + '\n';
    ssize_t written;
    do {
        written = ::ftruncate(m_lockFd, 0) == 0 ? ::pwrite(m_lockFd, line.constData(), size_t(line.size()), 0) : -1;
    } while (written < 0 && errno == EINTR);
    return written == line.size();
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    // Without the socket the app still runs, only without the hand-over.
    if (!isAbstract()) {
        // The lock is ours: a socket file left here is a crashed holder's.
        QLocalServer::removeServer(m_name);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server->listen(m_name))
            qWarning("single instance: cannot listen on %s (%s): a second start will not reach this one",
                     qPrintable(m_name), qPrintable(m_server->errorString()));
        // Named in the lock file too: a start that spells the folder's path otherwise (too
        // long for a socket file of its own) finds the socket through the lock they share.
        else if (m_lockFd >= 0 && !publishName(m_server->fullServerName()))
            qWarning("single instance: cannot write %s (%s): a start on a longer path to this folder will not "
                     "reach this one", qPrintable(lockFilePath()), std::strerror(errno));
        return;
    }
    // The folder's path is too long for a socket file: an abstract socket, whose name
    // the lock file (the owner's only) tells the second start. Any account may connect
    // to an abstract socket; each end asks who the other is.
    if (m_lockFd < 0) {
        qWarning("single instance: %s is too long for a socket and there is no lock file to name one in: "
                 "a second start will not reach this one", qPrintable(socketPath()));
        return;
    }
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    for (int attempt = 0; attempt < kAbstractNameAttempts; ++attempt) {
        const QString name = freshAbstractName();
        if (!publishName(name)) {
            qWarning("single instance: cannot write %s (%s): a second start will not reach this one",
                     qPrintable(lockFilePath()), std::strerror(errno));
            return;
        }
        if (m_server->listen(name))
            return;
        if (m_server->serverError() != QAbstractSocket::AddressInUseError)
            break;
    }
    qWarning("single instance: cannot listen on an abstract socket (%s): a second start will not reach this one",
             qPrintable(m_server->errorString()));
}

QString SingleInstance::serverName() const
{
    return m_server && m_server->isListening() ? m_server->fullServerName() : QString();
}

std::optional<SingleInstance::Claim> SingleInstance::handOver(const QStringList &urls) const
{
    QLocalSocket peer;
    // The holder names its socket in the lock file, which every start on the data folder
    // opens whatever the spelling of its path. Nothing named yet: the holder is starting, or
    // there is none; a socket file is still looked for where this start would make its own.
    Address published = publishedAddress();
    if (published.name.isEmpty() && !isAbstract())
        published = {m_name, false};
    if (published.name.isEmpty())
        return std::nullopt;
    QString address = published.name;
    if (published.abstract) {
        peer.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        address = QLatin1Char('@') + published.name;
    }
    peer.connectToServer(published.name);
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
        qWarning("single instance: %s is held by another user; not handing it anything", qPrintable(address));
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
    return socketPath() + QStringLiteral(".lock");
}

bool SingleInstance::folderIsReal() const
{
    // Opened without following a link: a link in the folder's place would have the lock and
    // the socket made in whatever it points at.
    const QString folder = QFileInfo(socketPath()).path();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        qWarning("single instance: %s is no folder (a link?): nothing is made there, and a second start "
                 "will not reach this one", qPrintable(folder));
        return false;
    }
    ::close(fd);
    return true;
}

SingleInstance::Lock SingleInstance::takeLock()
{
    if (m_lockFd < 0) {
        // Owner-only, never through a link (the folder's was looked at in claim()); it stays
        // for the next start to lock again.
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
        // It may name an abstract socket, which is nobody else's to read.
        if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            ::fchmod(m_lockFd, S_IRUSR | S_IWUSR);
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
    if (!folderIsReal())
        return Claim::First;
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
    listen();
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
            refused();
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

void SingleInstance::refused()
{
    if (m_refusalLog) {
        ++m_refusedUnlogged;
        return;
    }
    qWarning("single instance: refused a connection from another user");
    m_refusalLog = new Timer(this);
    connect(m_refusalLog, &Timer::timeout, this, &SingleInstance::logRefusals);
    m_refusalLog->start(kRefusalLogInterval, true);
}

void SingleInstance::logRefusals()
{
    // A quiet interval ends the count: the next refusal is logged at once again.
    if (m_refusedUnlogged == 0) {
        m_refusalLog->deleteLater();
        m_refusalLog = nullptr;
        return;
    }
    qWarning("single instance: refused %lld more connections from another user in the last %lld s",
             static_cast<long long>(m_refusedUnlogged), static_cast<long long>(kRefusalLogInterval.count()));
    m_refusedUnlogged = 0;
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
