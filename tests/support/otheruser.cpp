/*
 * Acts as another user by forking a child that gives up root before it connects, binds or opens a
 * file. send() uses a short-lived child and learns the outcome from its exit status. Squatter
 * keeps its child running, with one pipe to say that the socket and the lock are held and another
 * to pass back what clients send, which received() collects. Paths are encoded before the fork,
 * since that work allocates.
 */
#include "otheruser.h"

#include <QFile>

#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a forked child of a program with threads only async-signal-safe calls are made:
// plain system calls, no allocation, no Qt.
bool becomeOther()
{
    // Groups go first and the user last: once the user id has changed, the process may no longer
    // change its groups. The real, effective and saved ids are all set, so root can't be taken
    // back.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(OtherUser::kGid, OtherUser::kGid, OtherUser::kGid) == 0
           && ::setresuid(OtherUser::kUid, OtherUser::kUid, OtherUser::kUid) == 0;
}

// A socket file's address, or with a leading '@' an abstract name's (a zero byte, then the
// name, counted exactly as Qt counts it); its length goes to @p size.
bool address(const QString &socketPath, sockaddr_un *addr, socklen_t *size)
{
    const bool abstract = socketPath.startsWith(QLatin1Char('@'));
    const QByteArray path = abstract ? QByteArray(1, '\0') + QFile::encodeName(socketPath.mid(1)) : QFile::encodeName(socketPath);
    // At least one byte of sun_path must stay unused, which ends a file path with a zero. For
    // "@abc" the path holds 4 bytes, the zero and "abc", and the size is the offset of sun_path
    // plus 4, so no padding becomes part of the name.
    if (path.size() >= qsizetype(sizeof addr->sun_path))
        return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, path.constData(), size_t(path.size()));
    *size = abstract ? socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size())) : socklen_t(sizeof *addr);
    return true;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

namespace OtherUser {

bool available()
{
    return ::geteuid() == 0;
}

bool own(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), kUid, kGid) == 0;
}

bool send(const QString &socketPath, const QByteArray &bytes)
{
    sockaddr_un addr{};
    socklen_t size = 0;
    if (!address(socketPath, &addr, &size))
        return false;
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool sent = becomeOther() && s >= 0
                          && ::connect(s, reinterpret_cast<sockaddr *>(&addr), size) == 0
                          && writeAll(s, bytes.constData(), size_t(bytes.size()));
        ::_exit(sent ? 0 : 1);
    }
    return waitFor(pid) == 0;
}

Squatter::Squatter(const QString &socketPath, const QString &lockPath)
{
    sockaddr_un addr{};
    socklen_t size = 0;
    const QByteArray lock = QFile::encodeName(lockPath);
    int ready[2];
    int out[2];
    if (!address(socketPath, &addr, &size) || ::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(ready[0]);
        ::close(out[0]);
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int lockFd = -1;
        // Binding and opening follow the change of user, so files created here belong to that
        // account. The umask may narrow the modes they are created with, hence chmod and fchmod;
        // an abstract name has no file to change.
        const bool up = becomeOther() && s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&addr), size) == 0
                        && (addr.sun_path[0] == '\0' || ::chmod(addr.sun_path, 0777) == 0) && ::listen(s, 16) == 0
                        && (lockFd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) >= 0
                        && ::fchmod(lockFd, 0666) == 0 && ::flock(lockFd, LOCK_EX) == 0;
        if (!up || !writeAll(ready[1], "r", 1))
            ::_exit(1);
        for (;;) {
            const int c = ::accept(s, nullptr, nullptr);
            if (c < 0)
                continue;
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(c, buffer, sizeof buffer)) != 0) {
                if (n > 0)
                    writeAll(out[1], buffer, size_t(n));
                else if (errno != EINTR)
                    break;
            }
            // Sends the one zero byte that ends the empty literal, to mark the end of this
            // connection.
            writeAll(out[1], "", 1);
            ::close(c);
        }
    }
    ::close(ready[1]);
    ::close(out[1]);
    m_out = out[0];
    if (m_pid > 0) {
        char byte = 0;
        ssize_t n;
        // Waits for the child's byte. The parent has closed its own writing end by now, so a child
        // that fails and exits gives end of file: n is 0 and m_ready stays false.
        while ((n = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        m_ready = n == 1;
    }
    ::close(ready[0]);
}

Squatter::~Squatter()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        waitFor(m_pid);
    }
    if (m_out >= 0)
        ::close(m_out);
}

QByteArray Squatter::received()
{
    pollfd p{m_out, POLLIN, 0};
    // With a timeout of 0 this takes what is there and does not wait for more; bytes sent later
    // come with a later call.
    while (m_out >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        char buffer[4096];
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_received.append(buffer, qsizetype(n));
    }
    return m_received;
}

} // namespace OtherUser
