#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

/// Another local account, for tests of what it can do to the member's files and sockets.
/// Making files and processes of another user takes root (the suite runs as root in CI);
/// elsewhere the tests that need it skip, saying so.
namespace OtherUser {

/// The account played: "nobody".
constexpr uid_t kUid = 65534;
constexpr gid_t kGid = 65534;
/// The reason a test gives when it skips without root.
constexpr char kNeedsRoot[] = "making files and processes of another user needs root (CI runs as root)";

bool available();
/// Gives @p path to the other user (without following a link).
bool own(const QString &path);
/// Connects to the local socket @p socketPath (with a leading '@', an abstract name) as the
/// other user and sends @p bytes; true when they were all written.
bool send(const QString &socketPath, const QByteArray &bytes);

/// A process of the other user that holds the lock file @p lockPath (a file everyone may
/// open, locked for the process's life) and listens on @p socketPath (a socket everyone
/// may reach; a leading '@' makes it an abstract name), as an account that took the
/// member's names first would.
class Squatter
{
public:
    Squatter(const QString &socketPath, const QString &lockPath);
    ~Squatter();
    Squatter(const Squatter &) = delete;
    Squatter &operator=(const Squatter &) = delete;

    /// Whether it listens and holds the lock.
    bool ready() const { return m_ready; }
    /// What it has been sent so far; each connection, once closed, is followed by a '\0'.
    QByteArray received();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_ready = false;
    QByteArray m_received;
};

} // namespace OtherUser
