#include "singleinstance.h"

#include "platform/datapaths.h"
#include "platform/timer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A blocking wait for a local peer: the running instance answers at once or not at all.
constexpr int kConnectWaitMs = 1000;
// Connections the running instance lets wait while it is busy elsewhere; a start that
// finds them all taken waits kConnectWaitMs for room before it counts the holder busy.
constexpr int kListenBacklog = 50;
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
// of which two are kept (the terminating zero, and one spare, as the app always has:
// starts of its older and newer versions choose a socket file or an abstract one alike).
bool fitsSocketAddress(const QString &path)
{
    return QFile::encodeName(path).size() + 2 <= qsizetype(sizeof(sockaddr_un::sun_path));
}

struct SocketAddress {
    sockaddr_un addr{};
    socklen_t size = 0;
    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&addr); }
};

// A socket file's address, or an abstract name's: a zero byte, then the name, the address
// as long as the name and no longer (trailing zeros would make it another name). Nothing
// for a name that does not fit.
std::optional<SocketAddress> socketAddress(const QByteArray &name, bool abstract)
{
    SocketAddress address;
    if (name.isEmpty() || name.contains('\0') || size_t(name.size()) >= sizeof address.addr.sun_path)
        return std::nullopt;
    address.addr.sun_family = AF_UNIX;
    std::memcpy(address.addr.sun_path + (abstract ? 1 : 0), name.constData(), size_t(name.size()));
    address.size = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + 1);
    return address;
}

// A non-blocking socket listening on @p address; -1 (errno set) when it cannot be had.
int listenOn(const SocketAddress &address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, address.get(), address.size) == 0 && ::listen(fd, kListenBacklog) == 0)
        return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

// Listens on the socket file @p path, which only its owner can connect to from the moment it
// is there: it is made in a fresh private folder beside, narrowed, then moved into place (over
// a file a crashed holder left). Where that folder's longer path does not fit an address, it
// is made in place and narrowed at once; each end asks who the other is all the same.
int listenOnFile(const QByteArray &path)
{
    QByteArray folder = path + ".XXXXXX";
    if (socketAddress(folder + "/s", false) && ::mkdtemp(folder.data())) {
        const std::optional<SocketAddress> address = socketAddress(folder + "/s", false);
        int fd = listenOn(*address);
        if (fd >= 0 && (::chmod(address->addr.sun_path, S_IRWXU) != 0 || ::rename(address->addr.sun_path, path.constData()) != 0)) {
            const int error = errno;
            ::close(fd);
            ::unlink(address->addr.sun_path);
            errno = error;
            fd = -1;
        }
        const int error = errno;
        ::rmdir(folder.constData());
        errno = error;
        return fd;
    }
    const std::optional<SocketAddress> address = socketAddress(path, false);
    if (!address) {
        errno = ENAMETOOLONG;
        return -1;
    }
    ::unlink(path.constData());
    const int fd = listenOn(*address);
    if (fd >= 0)
        ::chmod(path.constData(), S_IRWXU);
    return fd;
}

// Writes all of @p bytes to the blocking socket @p fd (within its send timeout); a peer that
// has gone raises no signal.
void sendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        done += sent;
    }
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
bool peerIsThisUser(int descriptor)
{
    struct ucred peer{};
    socklen_t size = sizeof peer;
    return descriptor >= 0 && ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && size == sizeof peer && peer.uid == ::geteuid();
}

} // namespace

class SingleInstance::Peer final : public QObject
{
public:
    Peer(int fd, QObject *parent)
        : QObject(parent)
        , m_fd(fd)
        , m_readable(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
    }
    ~Peer() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(Peer)

    int fd() const { return m_fd; }
    QSocketNotifier *readable() const { return m_readable; }
    /// Hangs up, dropping whatever was not read, and goes.
    void abort()
    {
        if (m_fd < 0)
            return;
        m_readable->setEnabled(false);
        ::close(m_fd);
        m_fd = -1;
        deleteLater();
    }

    QByteArray pending; ///< the part of a line read so far
    int urls = 0;       ///< lines taken so far

private:
    int m_fd;
    QSocketNotifier *m_readable;
};

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

SingleInstance::~SingleInstance()
{
    // The socket file goes while the lock is still held: once the lock is free, the next
    // start makes its own in the same place, and that one must stay.
    if (m_socketFile)
        ::unlink(QFile::encodeName(m_serverName).constData());
    delete m_listener;
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_lockFd >= 0)
        ::close(m_lockFd); // the lock goes with its descriptor
    // Open connections are children, closed as QObject lets them go; they report nothing.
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
    // A bare name's socket is in the temp folder.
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
    // Without the socket the app still runs, only without the hand-over.
    if (!isAbstract()) {
        // The lock is ours: a socket file left here is a crashed holder's, and is replaced.
        const QString path = socketPath();
        const int fd = listenOnFile(QFile::encodeName(path));
        if (fd < 0) {
            qWarning("single instance: cannot listen on %s (%s): a second start will not reach this one",
                     qPrintable(m_name), std::strerror(errno));
            return;
        }
        startListening(fd, path);
        m_socketFile = true;
        // Named in the lock file too: a start that spells the folder's path otherwise (too
        // long for a socket file of its own) finds the socket through the lock they share.
        if (m_lockFd >= 0 && !publishName(path))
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
    for (int attempt = 0; attempt < kAbstractNameAttempts; ++attempt) {
        const QString name = freshAbstractName();
        if (!publishName(name)) {
            qWarning("single instance: cannot write %s (%s): a second start will not reach this one",
                     qPrintable(lockFilePath()), std::strerror(errno));
            return;
        }
        const int fd = listenOn(*socketAddress(name.toLatin1(), true));
        if (fd >= 0) {
            startListening(fd, name);
            return;
        }
        if (errno != EADDRINUSE)
            break;
    }
    qWarning("single instance: cannot listen on an abstract socket (%s): a second start will not reach this one",
             std::strerror(errno));
}

void SingleInstance::startListening(int fd, const QString &name)
{
    m_listenFd = fd;
    m_serverName = name;
    m_listener = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listener, &QSocketNotifier::activated, this, &SingleInstance::accept);
}

QString SingleInstance::serverName() const
{
    return m_serverName;
}

std::optional<SingleInstance::Claim> SingleInstance::handOver(const QStringList &urls) const
{
    // The holder names its socket in the lock file, which every start on the data folder
    // opens whatever the spelling of its path. Nothing named yet: the holder is starting, or
    // there is none; a socket file is still looked for where this start would make its own.
    Address published = publishedAddress();
    if (published.name.isEmpty() && !isAbstract())
        published = {socketPath(), false};
    if (published.name.isEmpty())
        return std::nullopt;
    const std::optional<SocketAddress> address = published.abstract
                                                     ? socketAddress(published.name.toLatin1(), true)
                                                     : socketAddress(QFile::encodeName(published.name), false);
    if (!address)
        return std::nullopt;
    const QString shown = published.abstract ? QLatin1Char('@') + published.name : published.name;

    // Blocking, within bounds: a holder whose queue is full is waited for kConnectWaitMs (the
    // send timeout bounds a local connect too), and so is the writing.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Claim::Busy;
    const auto hangUp = qScopeGuard([fd] { ::close(fd); });
    const timeval wait{kConnectWaitMs / 1000, (kConnectWaitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int result;
    do {
        result = ::connect(fd, address->get(), address->size);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Refused or absent: nobody listens now (the lock tells whether anybody runs).
        // Anything else, a full queue above all, means somebody listens but is busy.
        if (errno == ECONNREFUSED || errno == ENOENT || errno == EINVAL)
            return std::nullopt;
        return Claim::Busy;
    }
    // Another account listening under our name is nobody of ours: it gets no URL.
    if (!peerIsThisUser(fd)) {
        qWarning("single instance: %s is held by another user; not handing it anything", qPrintable(shown));
        return std::nullopt;
    }
    QByteArray message;
    for (const QString &url : urls.mid(0, kMaxUrls))
        message += url.toUtf8().left(kMaxLineLength).replace('\n', ' ') + '\n';
    // What is written is the holder's to read even once this end has closed.
    sendAll(fd, message);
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
    return m_listenFd >= 0;
}

void SingleInstance::accept()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // none waiting (or none to be had now: the next readiness tries again)
        }
        // The socket is owner-only; this holds where it is not (a name given in a shared folder).
        if (!peerIsThisUser(fd)) {
            refused();
            ::close(fd);
            continue;
        }
        auto *peer = new Peer(fd, this);
        connect(peer->readable(), &QSocketNotifier::activated, this, [this, peer] { readFrom(peer); });
        Timer::singleShot(kPeerLifetime, peer, [peer] { peer->abort(); });
        readFrom(peer);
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

void SingleInstance::readFrom(Peer *peer)
{
    QStringList received;
    while (peer->fd() >= 0) {
        char chunk[4096];
        const ssize_t size = ::read(peer->fd(), chunk, sizeof chunk);
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Hung up (or broken): the whole lines have been taken; a last one without its line
        // break is not one.
        if (size <= 0) {
            peer->abort();
            break;
        }
        QByteArray &pending = peer->pending;
        pending.append(chunk, size);
        bool refused = false;
        qsizetype start = 0;
        for (qsizetype end; !refused && (end = pending.indexOf('\n', start)) >= 0; start = end + 1) {
            // A line too long to be a URL, or too many of them: the peer is not one of us.
            refused = end - start > kMaxLineLength || ++peer->urls > kMaxUrls;
            const QByteArray line = pending.sliced(start, end - start).trimmed();
            if (!refused && !line.isEmpty())
                received << QString::fromUtf8(line);
        }
        pending.remove(0, start);
        if (refused || pending.size() > kMaxLineLength)
            peer->abort();
    }
    // Handed on once this connection's state is settled: a receiver may run events.
    for (const QString &url : std::as_const(received))
        Q_EMIT urlReceived(url);
}

#include "moc_singleinstance.cpp"
