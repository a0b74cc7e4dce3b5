#include "scratchfolder.h"

#include "datapaths.h"
#include "logtext.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of the process while it is held. Never destroyed: a settings object that goes
// at the program's end, after this file's statics, still finds it.
std::weak_ptr<ScratchFolder> &current()
{
    static auto *folder = new std::weak_ptr<ScratchFolder>;
    return *folder;
}

// A folder that disappears between its making and its lock (a sweep took it) is made anew.
constexpr int kAttempts = 4;

// Opens and locks the folder @p path when it is this user's own and still there; -1
// otherwise. The lock lasts as long as the descriptor: it tells a later process whether
// the folder's maker still runs, however that maker ends.
int lockFolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0
        || st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the folders of this user's in @p base that nobody holds: a killed process's.
void sweep(const QString &base)
{
    const QDir dir(base);
    const QStringList names = dir.entryList({QLatin1String(ScratchFolder::kPrefix) + QLatin1Char('*')},
                                            QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const int fd = lockFolder(QFile::encodeName(path));
        if (fd < 0)
            continue;
        QDir(path).removeRecursively();
        ::close(fd);
    }
}

} // namespace

ScratchFolder::ScratchFolder(const QString &path, int lockFd)
    : m_path(path)
    , m_lockFd(lockFd)
{
}

ScratchFolder::~ScratchFolder()
{
    QDir(m_path).removeRecursively();
    ::close(m_lockFd);
}

QString ScratchFolder::base()
{
    // In memory where the session has a runtime folder of the user's alone (QSettings locks
    // and flushes its file on every write, and the widget's count is written at every step).
    // Never in a folder every account can write (the memory folder, the temp folder): there
    // another account can fill the folder, or plant names by the thousand for each start's
    // sweep to look at.
    const QString session = DataPaths::sessionRuntimeDir();
    if (!session.isEmpty())
        return session;
    // A link in its place (or another user's folder) is refused, never made into.
    const QString own = DataPaths::root() + QStringLiteral("/scratch");
    return DataPaths::ensurePrivateDir(own) ? own : QString();
}

std::shared_ptr<ScratchFolder> ScratchFolder::acquire()
{
    if (std::shared_ptr<ScratchFolder> folder = current().lock())
        return folder;
    const QString base = ScratchFolder::base();
    if (base.isEmpty()) {
        qWarning("scratch folder: the data folder's scratch folder is no private folder (a link?)");
        return nullptr;
    }
    sweep(base);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // mkdtemp makes a new folder, owner-only, under a name nobody could take first.
        QByteArray path = QFile::encodeName(base + QLatin1Char('/') + QLatin1String(kPrefix)) + "XXXXXX";
        if (!::mkdtemp(path.data())) {
            qWarning("scratch folder: none can be made in %s", LogText::escaped(base).constData());
            return nullptr;
        }
        const int fd = lockFolder(path);
        if (fd < 0) {
            ::rmdir(path.constData());
            continue;
        }
        std::shared_ptr<ScratchFolder> folder(new ScratchFolder(QFile::decodeName(path), fd));
        current() = folder;
        return folder;
    }
    return nullptr;
}
