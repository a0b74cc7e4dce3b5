#pragma once

#include <QObject>
#include <QStringList>

#include <optional>

class QSocketNotifier;
class Timer;

/// One running app per user and data folder: a second start hands its URLs to
/// the first over a local socket (owner-only) and ends; the first reports each
/// URL with urlReceived().
///
/// The claim is a lock file beside the socket, held (flock) for the life of the running
/// instance, so two starts at the same instant never both run, and a socket that only
/// looks gone is never taken over. A lock file that is not a regular file of this user's
/// counts for nothing, and URLs pass only between processes of the same user (the peer's
/// credentials are asked on both ends). Where the name's path is too long for a socket
/// file (a long data folder), the socket is an abstract one under a fresh random name that
/// the running instance writes into its lock file; a socket file's path is written there too,
/// so two starts meet by the folder's identity (the lock file they both open), whatever
/// the spelling of its path: a long one and a short one hand over. The wire form is one URL per line in UTF-8. A connection may send at most
/// kMaxUrls lines of at most kMaxLineLength bytes; anything beyond is dropped
/// and the connection closed. Connections refused from another account are logged at a
/// bounded rate: the first at once, the others as a count a minute.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
public:
    static constexpr int kMaxUrls = 16;
    static constexpr int kMaxLineLength = 8192;

    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    /// The name for the app's data folder (DataPaths::root()), in that folder's own "run"
    /// folder: the same for every start on the folder, whatever its session or terminal.
    static QString defaultName();

    enum class Claim {
        First,      ///< this process is the first one: it listens from now on
        HandedOver, ///< another one runs and has been handed the URLs
        Busy,       ///< another one holds the socket but took no connection in time
    };
    Q_ENUM(Claim)

    /// Claims the name, or hands @p urls to the process that holds it. A socket whose
    /// queue is full (a flood of connections) is tried again for a few seconds, then
    /// reported Busy: never taken over while its holder may still run. Where the name's
    /// folder is a link (or no folder), nothing is made there: the start runs (First)
    /// without listening.
    Claim claim(const QStringList &urls = {});
    bool isListening() const;
    /// What the running instance listens on (a socket file, or an abstract name); empty
    /// when it does not listen.
    QString serverName() const;

Q_SIGNALS:
    void urlReceived(const QString &url);

private:
    /// A connection taken from a second start, read as its lines come.
    class Peer;

    void accept();
    /// Busy when the holder did not take the connection; nothing when nobody holds the name.
    std::optional<Claim> handOver(const QStringList &urls) const;
    /// Reads what @p peer has sent so far, and hands on the whole lines among it.
    void readFrom(Peer *peer);
    /// Logs a connection refused from another account, or counts it while a line was
    /// written less than an interval ago.
    void refused();
    void logRefusals();
    QString socketPath() const;
    /// Whether the socket's folder is a folder itself, not a link (one log line if not).
    bool folderIsReal() const;
    /// Whether the socket is an abstract one: its file's path would be too long.
    bool isAbstract() const;
    void listen();
    void startListening(int fd, const QString &name);
    /// What the holder listens on, as its lock file names it.
    struct Address {
        QString name; ///< a socket file's path or an abstract name; empty while none is named
        bool abstract = false;
    };
    Address publishedAddress() const;
    bool publishName(const QString &name);
    QString lockFilePath() const;
    enum class Lock { Taken, Held, Unavailable };
    Lock takeLock();

    QString m_name;
    // The listening socket (non-blocking) and what it listens on, while it does.
    int m_listenFd = -1;
    QSocketNotifier *m_listener = nullptr;
    QString m_serverName;
    bool m_socketFile = false;
    int m_lockFd = -1;
    // Running from a refusal logged until a quiet interval.
    Timer *m_refusalLog = nullptr;
    qint64 m_refusedUnlogged = 0;
};
