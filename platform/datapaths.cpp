#include "datapaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A folder the app's folders are reached from: opened once by its path, then kept.
struct Base
{
    QString path;
    int fd = -1;
};

// Shared with the sweep's and the writer's threads, and never destroyed: the settings write
// their last changes while the program's statics go.
struct State
{
    QMutex mutex;
    QString root;
    Base rootBase;
    Base groupBase;
    // The folders refused while the app runs, each told once.
    QSet<QString> told;
    std::function<void(const QString &)> notice;
    // The app's two folders, as currentRoot() and groupDir() give them and made absolute, and
    // what they were worked out from: the system's data folder comes from the environment.
    struct Folders
    {
        QString root;
        QByteArray dataHome;
        QByteArray home;
        bool testMode = false;
        QString rootDir;
        QString groupDir;
        QString absoluteRoot;
        QString absoluteGroup;
    };
    std::optional<Folders> folders;
};

State &state()
{
    static State *const s = new State;
    return *s;
}

QString absolute(const QString &path)
{
    // Every path the app keeps is absolute already: no need to ask for the working folder.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// The app's folders, worked out again only when what they come from changed: a walk writes
// a file every few seconds, and each write places it from them. Called with the state's
// mutex held.
const State::Folders &folders()
{
    State &s = state();
    // What the system's data folder is made of (XDG_DATA_HOME, else the home folder's).
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    QByteArray home = qgetenv("HOME");
    const bool testMode = QStandardPaths::isTestModeEnabled();
    // A relative root also depends on the working folder: it is worked out at every use.
    if (s.folders && s.folders->root == s.root && s.folders->dataHome == dataHome && s.folders->home == home
        && s.folders->testMode == testMode && QDir::isAbsolutePath(s.folders->rootDir))
        return *s.folders;
    State::Folders f{s.root, std::move(dataHome), std::move(home), testMode, {}, {}, {}, {}};
    if (s.root.isEmpty()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        f.rootDir = data + QStringLiteral("/korvane");
        // The widget derives the same path from the same group name: with the default
        // root that is <generic data>/korvane-groups/<group>.ini.
        f.groupDir = data + QStringLiteral("/korvane-groups");
    } else {
        f.rootDir = s.root;
        f.groupDir = s.root + QStringLiteral("/groups");
    }
    f.absoluteRoot = absolute(f.rootDir);
    f.absoluteGroup = absolute(f.groupDir);
    s.folders = std::move(f);
    return *s.folders;
}

QString currentRoot()
{
    return folders().rootDir;
}

QString groupDir()
{
    return folders().groupDir;
}

// Why a folder of the app's could not be opened: empty when it is merely absent.
struct Refusal
{
    QString folder;
    QString why;
};

// Opens the entry @p name of the folder @p at (AT_FDCWD: a path) as a folder of this user's,
// owner-only, never through a link; made when missing and @p make. -1 otherwise, with
// @p refusal saying why unless the entry is simply absent.
int openStep(int at, const QByteArray &name, bool make, const QString &shown, Refusal *refusal)
{
    int fd = ::openat(at, name.constData(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && make) {
        if (::mkdirat(at, name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
            *refusal = {shown, QStringLiteral("cannot be made a folder of this user only")};
            return -1;
        }
        fd = ::openat(at, name.constData(), kFolderFlags);
    }
    struct stat st{};
    if (fd < 0) {
        // A link opened without following gives "not a folder": a look at the entry tells which.
        if (errno == ENOENT && !make)
            return -1;
        const bool seen = ::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        *refusal = {shown, seen && S_ISLNK(st.st_mode) ? QStringLiteral("is a symbolic link")
                           : seen && !S_ISDIR(st.st_mode) ? QStringLiteral("is not a folder")
                                                          : QStringLiteral("cannot be made a folder of this user only")};
        return -1;
    }
    // Another user's folder (which root could change) is left as it is.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        *refusal = {shown, QStringLiteral("belongs to another user")};
        ::close(fd);
        return -1;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, S_IRWXU) != 0) {
        *refusal = {shown, QStringLiteral("cannot be made a folder of this user only")};
        ::close(fd);
        return -1;
    }
    return fd;
}

// A new descriptor of @p base's folder, opened by its path the first time (its parents, the
// user's to place, made and followed as they are) and again only once that folder is gone
// from every name: one renamed away stays the app's. Called with the state's mutex held.
int baseHandle(Base &base, const QString &path, bool make, Refusal *refusal)
{
    struct stat st{};
    if (base.fd >= 0 && (base.path != path || ::fstat(base.fd, &st) != 0 || st.st_nlink == 0)) {
        ::close(base.fd);
        base.fd = -1;
    }
    if (base.fd < 0) {
        if (make)
            QDir().mkpath(QFileInfo(path).path());
        base.fd = openStep(AT_FDCWD, QFile::encodeName(path), make, path, refusal);
        base.path = path;
    }
    return base.fd >= 0 ? ::fcntl(base.fd, F_DUPFD_CLOEXEC, 0) : -1;
}

// The handle @p dir is reached from and the path below it, or -1 when @p dir is outside
// the app's folders (@p inside false).
int baseFor(const QString &dir, bool make, QString *below, bool *inside, Refusal *refusal)
{
    QMutexLocker lock(&state().mutex);
    const State::Folders &f = folders();
    const std::pair<Base *, const QString &> bases[] = {{&state().rootBase, f.absoluteRoot}, {&state().groupBase, f.absoluteGroup}};
    for (const auto &[base, path] : bases) {
        if (dir != path && !dir.startsWith(path + QLatin1Char('/')))
            continue;
        *inside = true;
        *below = dir.mid(path.size() + 1);
        return baseHandle(*base, path, make, refusal);
    }
    *inside = false;
    return -1;
}

// Opens @p dir (see DataPaths::openFolder()), telling nobody of a refusal.
DataPaths::Folder openChecked(const QString &dir, bool make, Refusal *refusal)
{
    const QString path = absolute(dir);
    QString below;
    bool inside = false;
    int fd = baseFor(path, make, &below, &inside, refusal);
    if (!inside) {
        if (make && !QDir().mkpath(path))
            return {};
        return DataPaths::Folder(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    QString shown = path.left(path.size() - below.size());
    for (const QString &name : below.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (fd < 0)
            break;
        shown += (shown.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
        const int next = openStep(fd, QFile::encodeName(name), make, shown, refusal);
        ::close(fd);
        fd = next;
    }
    return DataPaths::Folder(fd);
}

// One log line and the notice, the first time in a run @p refusal's folder is met.
void tell(const Refusal &refusal)
{
    std::function<void(const QString &)> notice;
    {
        QMutexLocker lock(&state().mutex);
        if (state().told.contains(refusal.folder))
            return;
        state().told.insert(refusal.folder);
        notice = state().notice;
    }
    qWarning("the app's folder %s %s: nothing of the app's is read or written there", qPrintable(refusal.folder),
             qPrintable(refusal.why));
    if (notice)
        notice(refusal.folder);
}

} // namespace

namespace DataPaths {

Folder::Folder(Folder &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

Folder &Folder::operator=(Folder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Folder::release()
{
    return std::exchange(m_fd, -1);
}

QString root()
{
    QString r;
    {
        QMutexLocker lock(&state().mutex);
        r = currentRoot();
    }
    openFolder(r, true);
    return r;
}

void setRoot(const QString &path)
{
    QMutexLocker lock(&state().mutex);
    state().root = path;
    for (Base *base : {&state().rootBase, &state().groupBase}) {
        if (base->fd >= 0)
            ::close(base->fd);
        *base = {};
    }
    state().told.clear();
}

QString groupSettingsDir()
{
    QString dir;
    {
        QMutexLocker lock(&state().mutex);
        dir = groupDir();
    }
    openFolder(dir, true);
    return dir;
}

QString groupSettingsFile(const QString &group)
{
    return groupSettingsDir() + QLatin1Char('/') + group + QStringLiteral(".ini");
}

bool holds(const QString &filePath)
{
    const QString file = absolute(filePath);
    QMutexLocker lock(&state().mutex);
    const State::Folders &f = folders();
    for (const QString *dir : {&f.absoluteRoot, &f.absoluteGroup}) {
        if (file.size() > dir->size() && file.startsWith(*dir) && file.at(dir->size()) == QLatin1Char('/'))
            return true;
    }
    return false;
}

Folder openFolder(const QString &dir, bool make)
{
    Refusal refusal;
    Folder folder = openChecked(dir, make, &refusal);
    if (!refusal.why.isEmpty())
        tell(refusal);
    return folder;
}

std::optional<Place> place(const QString &filePath)
{
    const QString path = absolute(filePath);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    Folder folder = openFolder(path.left(std::max<qsizetype>(slash, 1)));
    if (!folder.isValid() || slash + 1 >= path.size())
        return std::nullopt;
    return Place{std::move(folder), QFile::encodeName(path.mid(slash + 1)), holds(path)};
}

bool ensurePrivateDir(const QString &dir)
{
    // Any entry's path inside it tells whether the folder is one of the app's (the root too).
    if (holds(dir + QStringLiteral("/.entry")))
        return openFolder(dir, true).isValid();
    // A folder of the app's elsewhere (the session's runtime folder): its last component is
    // never followed.
    const QByteArray native = QFile::encodeName(dir);
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0 && !QDir().mkpath(dir))
        return false;
    Refusal refusal;
    const int fd = openStep(AT_FDCWD, native, false, dir, &refusal);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

bool isPrivateDir(const QString &dir)
{
    struct stat st{};
    return QDir::isAbsolutePath(dir) && ::lstat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool checkRoot(QString *error)
{
    // The folders the app writes into are its own as much as the root: a link in place of
    // Documents, of the shared pictures' folder, of the run folder (the single-instance lock)
    // or of the group folder is refused here and whenever it is met later.
    // In this order: nothing is made inside a folder before that folder has passed.
    QString r;
    QString group;
    {
        QMutexLocker lock(&state().mutex);
        r = currentRoot();
        group = groupDir();
    }
    for (const QString &dir : {r, r + QStringLiteral("/Documents"), r + QStringLiteral("/shared"),
                               r + QStringLiteral("/run"), group}) {
        Refusal refusal;
        if (openChecked(dir, true, &refusal).isValid())
            continue;
        if (error)
            *error = QStringLiteral("the data folder %1 %2: korvane keeps its data only in a folder of its own; "
                                    "move it out of the way")
                         .arg(refusal.folder.isEmpty() ? dir : refusal.folder,
                              refusal.why.isEmpty() ? QStringLiteral("cannot be opened") : refusal.why);
        return false;
    }
    return true;
}

void setRefusalNotice(std::function<void(const QString &folder)> notice)
{
    QMutexLocker lock(&state().mutex);
    state().notice = std::move(notice);
}

QString sessionRuntimeDir()
{
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return isPrivateDir(dir) ? dir : QString();
}

} // namespace DataPaths
