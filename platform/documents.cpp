#include "documents.h"

#include "backgroundwork.h"
#include "clock.h"
#include "datapaths.h"
#include "logtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFiles, "korvane.files", QtWarningMsg)

namespace {

// Why an inode is no file of ours, or null when it is one.
const char *refusal(const struct stat &st, qint64 maxSize)
{
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (st.st_size > maxSize)
        return "larger than its cap";
    return nullptr;
}

// The marker of a write's temporary file, "<name>.tmp-<pid>-XXXXXX": the process that
// wrote it is in its name, so a sweep never takes the file of a write under way.
constexpr char kTemporaryMarker[] = ".tmp-";
const QString kRefusedSuffix = QStringLiteral(".refused");
// How many refused copies of one name are kept ("<name>.refused", "<name>.2.refused", ...).
constexpr int kMostRefusedCopies = 8;

// Renames whatever stands at @p at in the app's folders out of the way (a link is renamed,
// never followed) so that the next read finds nothing and the next write a free place; a
// large file is removed, a file outside the app's folders left as it is.
void moveAsideAt(const DataPaths::Place &at, const QString &filePath, const char *why)
{
    if (!at.ours) {
        qCWarning(lcFiles, "refused %s (%s): read as absent and left as it is, being no file of the app's",
                  LogText::escaped(filePath).constData(), why);
        return;
    }
    const int fd = at.folder.fd();
    struct stat st{};
    if (::fstatat(fd, at.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
        && st.st_size > Documents::kMaxRefusedKept) {
        if (::unlinkat(fd, at.name.constData(), 0) == 0)
            qCWarning(lcFiles, "removed %s and read it as absent: %s", LogText::escaped(filePath).constData(), why);
        else
            qCWarning(lcFiles, "read %s as absent (%s) and could not remove it", LogText::escaped(filePath).constData(), why);
        return;
    }
    // An earlier copy is never replaced: it may be the one that shows what went wrong first.
    for (int copy = 1; copy <= kMostRefusedCopies; ++copy) {
        const QString suffix = copy == 1 ? kRefusedSuffix : QStringLiteral(".%1%2").arg(copy).arg(kRefusedSuffix);
        if (::renameat2(fd, at.name.constData(), fd, (at.name + suffix.toLatin1()).constData(), RENAME_NOREPLACE) == 0) {
            qCWarning(lcFiles, "moved %s aside to %s and read it as absent: %s", LogText::escaped(filePath).constData(),
                      LogText::escaped(filePath + suffix).constData(), why);
            return;
        }
        if (errno != EEXIST)
            break;
    }
    // Refused again and again: the folder is not filled with copies; the file goes.
    if (errno == EEXIST && ::unlinkat(fd, at.name.constData(), 0) == 0)
        qCWarning(lcFiles, "removed %s and read it as absent, %d copies being set aside already: %s", LogText::escaped(filePath).constData(),
                  kMostRefusedCopies, why);
    else
        qCWarning(lcFiles, "read %s as absent (%s) and could not move it aside", LogText::escaped(filePath).constData(), why);
}

void moveAside(const QString &filePath, const char *why)
{
    if (const std::optional<DataPaths::Place> at = DataPaths::place(filePath))
        moveAsideAt(*at, filePath, why);
}

// How long a refused file is kept for a look: a launch never removes what it set aside itself.
constexpr qint64 kRefusedKeptSecs = 7 * 24 * 3600;
// Folders inside a refused folder are removed this deep at most.
constexpr int kMaxRemovalDepth = 32;

// Whether the process @p pid runs (another account's counts: it cannot be asked).
bool isRunning(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Whether the entry @p name (its own inode in @p st) is a leftover: a file refused at least a
// week ago, or the temporary file of a write whose process no longer runs. A rename sets
// the inode's change time, so a file set aside ages from its setting aside, not from its content.
bool isLeftover(const QString &name, const struct stat &st, qint64 nowSecs)
{
    static const QRegularExpression temporary(QStringLiteral("\\.tmp-(\\d+)-[A-Za-z0-9]{6}$"));
    if (name.endsWith(kRefusedSuffix))
        return nowSecs - qint64(std::max(st.st_mtime, st.st_ctime)) >= kRefusedKeptSecs;
    const QRegularExpressionMatch match = temporary.match(name);
    if (!match.hasMatch())
        return false;
    const qint64 pid = match.capturedView(1).toLongLong();
    return pid != qint64(::getpid()) && !isRunning(pid);
}

// The names in the folder open on @p dirFd (which stays open), "." and ".." left out.
QList<QByteArray> entryNames(int dirFd)
{
    QList<QByteArray> names;
    const int fd = ::dup(dirFd);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

// Removes the entry @p name of the folder open on @p dirFd without following a link: a
// folder goes with what it holds, a link inside it as a link, whatever it points at untouched.
bool removeAt(int dirFd, const QByteArray &name, int depth, const std::stop_token &stop)
{
    struct stat st{};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirFd, name.constData(), 0) == 0 || errno == ENOENT;
    const int fd = depth < kMaxRemovalDepth
        ? ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
        : -1;
    if (fd < 0)
        return false;
    bool emptied = true;
    for (const QByteArray &inner : entryNames(fd)) {
        if (stop.stop_requested())
            break;
        emptied = removeAt(fd, inner, depth + 1, stop) && emptied;
    }
    ::close(fd);
    return emptied && ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) == 0;
}

// Sweeps the leftovers out of @p folder; gives how many went. The folder is opened from the
// app's handles: one that is a link, a file or another user's is left unswept (and told once).
int sweepFolder(const QString &folder, qint64 nowSecs, const std::stop_token &stop)
{
    const DataPaths::Folder opened = DataPaths::openFolder(folder);
    if (!opened.isValid())
        return 0;
    const int fd = opened.fd();
    int removed = 0;
    for (const QByteArray &native : entryNames(fd)) {
        // The app is ending: what is left waits for the next launch, and the close for nothing.
        if (stop.stop_requested())
            break;
        const QString name = QFile::decodeName(native);
        const QString path = folder + QLatin1Char('/') + name;
        struct stat st{};
        if (!DataPaths::holds(path) || ::fstatat(fd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || !isLeftover(name, st, nowSecs))
            continue;
        if (removeAt(fd, native, 0, stop)) {
            ++removed;
            qCInfo(lcFiles, "removed %s, left by an earlier run", LogText::escaped(path).constData());
        } else {
            qCWarning(lcFiles, "could not remove %s, left by an earlier run", LogText::escaped(path).constData());
        }
    }
    return removed;
}

int sweep(qint64 nowSecs, const std::stop_token &stop)
{
    const QString root = DataPaths::root();
    int removed = 0;
    for (const QString &folder : {root, root + QStringLiteral("/Documents"), root + QStringLiteral("/shared"),
                                  DataPaths::groupSettingsDir()})
        removed += sweepFolder(folder, nowSecs, stop);
    return removed;
}

// False when something other than a usable file stood at @p at (it is moved aside).
bool inspectAt(const DataPaths::Place &at, const QString &filePath, qint64 maxSize)
{
    struct stat st{};
    if (::fstatat(at.folder.fd(), at.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    const char *why = refusal(st, maxSize);
    if (why)
        moveAsideAt(at, filePath, why);
    return !why;
}

// A write's temporary file beside @p at, owner-only from its making: "<name>.tmp-<pid>-XXXXXX".
int makeTemporary(const DataPaths::Place &at, QByteArray *name)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray stem = at.name + kTemporaryMarker + QByteArray::number(qint64(::getpid())) + '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = stem;
        for (int i = 0; i < 6; ++i)
            name->append(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        const int fd = ::openat(at.folder.fd(), name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                S_IRUSR | S_IWUSR);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Reads an open regular file; nothing when a read fails, or when it holds more than
// @p maxSize bytes (it grew while being read: @p tooLarge is set).
std::optional<QByteArray> readAll(int fd, qint64 size, qint64 maxSize, bool *tooLarge)
{
    QByteArray data;
    data.reserve(qsizetype(size) + 1);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return data;
        if (data.size() + n > maxSize) {
            *tooLarge = true;
            return std::nullopt;
        }
        data.append(buffer, qsizetype(n));
    }
}

// Reads the file open on @p fd (and closes it) when it is a regular one within @p maxSize;
// otherwise nothing, with @p why set to the refusal (left null for a failed read).
std::optional<QByteArray> readOpened(int fd, qint64 maxSize, const char **why)
{
    struct stat st{};
    std::optional<QByteArray> data;
    if (::fstat(fd, &st) == 0) {
        *why = refusal(st, maxSize);
        bool tooLarge = false;
        if (!*why)
            data = readAll(fd, st.st_size, maxSize, &tooLarge);
        if (tooLarge)
            *why = "larger than its cap";
    }
    ::close(fd);
    return data;
}

std::optional<QByteArray> readResource(const QString &filePath, qint64 maxSize)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize)
        return std::nullopt;
    return file.readAll();
}

} // namespace

namespace Documents {

QString dir()
{
    const QString d = DataPaths::root() + QStringLiteral("/Documents");
    DataPaths::ensurePrivateDir(d);
    return d;
}

QString path(const QString &name)
{
    return dir() + QLatin1Char('/') + name;
}

bool exists(const QString &name)
{
    return fileExists(path(name));
}

bool remove(const QString &name)
{
    return removeFile(path(name));
}

bool empty(const QString &name)
{
    const std::optional<DataPaths::Place> at = DataPaths::place(path(name));
    if (!at)
        return false;
    const int fd = ::openat(at->folder.fd(), at->name.constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    ::close(fd);
    return true;
}

void setAside(const QString &name, const QString &why)
{
    moveAside(path(name), why.toUtf8().constData());
}

bool write(const QString &name, const QByteArray &data)
{
    return writeFileAtomic(path(name), data);
}

std::optional<QByteArray> read(const QString &name, qint64 maxSize)
{
    return readFile(path(name), maxSize);
}

bool fileExists(const QString &filePath)
{
    const std::optional<DataPaths::Place> at = DataPaths::place(filePath);
    struct stat st{};
    return at && ::fstatat(at->folder.fd(), at->name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool removeFile(const QString &filePath)
{
    // A folder in the file's place stays: only a file (or a link, as a link) is removed.
    const std::optional<DataPaths::Place> at = DataPaths::place(filePath);
    return at && (::unlinkat(at->folder.fd(), at->name.constData(), 0) == 0 || errno == ENOENT);
}

bool writeFileAtomic(const QString &filePath, const QByteArray &data)
{
    // A new file beside the old one, owner-only from its making, written whole, flushed to
    // disk and renamed over the old name in the same open folder: a reader sees the old file
    // or the new one, never a part. The rename replaces a link in the file's place rather than
    // writing through it, and the folder, reached from the app's handles, is never a link's target.
    // Plain system calls: the widget's count is written at every step, and a general saving
    // file spends four times as many on the same write.
    const std::optional<DataPaths::Place> at = DataPaths::place(filePath);
    if (!at)
        return false;
    const int folder = at->folder.fd();
    QByteArray temporary;
    const int fd = makeTemporary(*at, &temporary);
    if (fd < 0)
        return false;
    bool written = true;
    // A disk that takes only part of the bytes (a quota, a file-size limit) fails the write.
    for (qsizetype done = 0; written && done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? n : 0;
    }
    written = written && ::fdatasync(fd) == 0;
    written = ::close(fd) == 0 && written;
    // A queued write superseded meanwhile puts nothing in place.
    written = written && BackgroundWork::commitFile(filePath, [&] {
        return ::renameat(folder, temporary.constData(), folder, at->name.constData()) == 0;
    });
    if (!written)
        ::unlinkat(folder, temporary.constData(), 0);
    return written;
}

std::optional<QByteArray> readFile(const QString &filePath, qint64 maxSize)
{
    if (filePath.startsWith(QLatin1Char(':')))
        return readResource(filePath, maxSize);
    const std::optional<DataPaths::Place> at = DataPaths::place(filePath);
    if (!at)
        return std::nullopt;
    // Not following a link, and not waiting for a FIFO's writer; what was opened is
    // checked again, so nothing swapped in after a look is read.
    const int fd = ::openat(at->folder.fd(), at->name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            inspectAt(*at, filePath, maxSize);
        return std::nullopt;
    }
    const char *why = nullptr;
    std::optional<QByteArray> data = readOpened(fd, maxSize, &why);
    if (why)
        moveAsideAt(*at, filePath, why);
    return data;
}

std::optional<QByteArray> readUserFile(const QString &filePath, qint64 maxSize, QString *error)
{
    // A link is followed (the file is the user's to place), a FIFO never waited for.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    const char *why = nullptr;
    std::optional<QByteArray> data = readOpened(fd, maxSize, &why);
    if (!data && error)
        *error = why ? QString::fromLatin1(why) : QStringLiteral("read failed");
    return data;
}

bool checkFile(const QString &filePath, qint64 maxSize)
{
    const std::optional<DataPaths::Place> at = DataPaths::place(filePath);
    return !at || inspectAt(*at, filePath, maxSize);
}

int sweepLeftovers(std::stop_token stop)
{
    return sweep(Clock::current()->nowMSecsSinceEpoch() / 1000, stop);
}

void sweepLeftoversLater()
{
    // The clock is read here: it is the UI thread's.
    const qint64 nowSecs = Clock::current()->nowMSecsSinceEpoch() / 1000;
    BackgroundWork::run(QCoreApplication::instance(), kSweepLabel,
                        [nowSecs, stop = BackgroundWork::endToken()] { return sweep(nowSecs, stop); }, [](int) {});
}

} // namespace Documents
