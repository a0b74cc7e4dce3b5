#include "datapaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString s_root;

QString currentRoot()
{
    return s_root.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane")
        : s_root;
}

QString groupDir()
{
    // The widget derives the same path from the same group name: with the default
    // root that is <generic data>/korvane-groups/<group>.ini.
    return s_root.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane-groups")
        : s_root + QStringLiteral("/groups");
}

// Why @p dir cannot be one of the app's private folders; empty when it is one now.
QString refusal(const QString &dir)
{
    struct stat st{};
    const bool exists = ::lstat(QFile::encodeName(dir).constData(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode))
        return QStringLiteral("is a symbolic link");
    if (exists && !S_ISDIR(st.st_mode))
        return QStringLiteral("is not a folder");
    if (exists && st.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user");
    if (!DataPaths::ensurePrivateDir(dir))
        return QStringLiteral("cannot be made a folder of this user only");
    return {};
}
} // namespace

namespace DataPaths {

QString root()
{
    const QString r = currentRoot();
    ensurePrivateDir(r);
    return r;
}

void setRoot(const QString &path)
{
    s_root = path;
}

QString groupSettingsDir()
{
    const QString dir = groupDir();
    ensurePrivateDir(dir);
    return dir;
}

QString groupSettingsFile(const QString &group)
{
    return groupSettingsDir() + QLatin1Char('/') + group + QStringLiteral(".ini");
}

bool holds(const QString &filePath)
{
    const auto absolute = [](const QString &path) { return QDir::cleanPath(QDir::current().absoluteFilePath(path)); };
    const QString file = absolute(filePath);
    for (const QString &dir : {currentRoot(), groupDir()}) {
        if (file.startsWith(absolute(dir) + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool ensurePrivateDir(const QString &dir)
{
    const QByteArray native = QFile::encodeName(dir);
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0 && !QDir().mkpath(dir))
        return false;
    // Opened without following a link, so the mode set is the folder's own and never
    // that of whatever a link in its place points at; another user's folder (which root
    // could change) is left as it is.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::fchmod(fd, S_IRWXU) == 0;
    ::close(fd);
    return ok;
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
    // or of the group folder would have every file written into, and every leftover swept
    // out of, its target.
    // In this order: nothing is made inside a folder before that folder has passed.
    const QString r = currentRoot();
    for (const QString &dir : {r, r + QStringLiteral("/Documents"), r + QStringLiteral("/shared"),
                               r + QStringLiteral("/run"), groupDir()}) {
        const QString why = refusal(dir);
        if (why.isEmpty())
            continue;
        if (error)
            *error = QStringLiteral("the data folder %1 %2: korvane keeps its data only in a folder of its own; "
                                    "move it out of the way").arg(dir, why);
        return false;
    }
    return true;
}

QString sessionRuntimeDir()
{
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return isPrivateDir(dir) ? dir : QString();
}

} // namespace DataPaths
