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

QString defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane");
}
} // namespace

namespace DataPaths {

QString root()
{
    const QString r = s_root.isEmpty() ? defaultRoot() : s_root;
    ensurePrivateDir(r);
    return r;
}

void setRoot(const QString &path)
{
    s_root = path;
}

QString groupSettingsFile(const QString &group)
{
    // The widget derives the same path from the same group name: with the default
    // root that is <generic data>/korvane-groups/<group>.ini.
    const QString base = s_root.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane-groups")
        : s_root + QStringLiteral("/groups");
    ensurePrivateDir(base);
    return base + QLatin1Char('/') + group + QStringLiteral(".ini");
}

bool ensurePrivateDir(const QString &dir)
{
    const QByteArray native = QFile::encodeName(dir);
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0 && !QDir().mkpath(dir))
        return false;
    // Opened without following a link, so the mode set is the folder's own and never
    // that of whatever a link in its place points at.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, S_IRWXU) == 0;
    ::close(fd);
    return ok;
}

bool checkRoot(QString *error)
{
    const QString r = s_root.isEmpty() ? defaultRoot() : s_root;
    struct stat st{};
    const bool exists = ::lstat(QFile::encodeName(r).constData(), &st) == 0;
    QString why;
    if (exists && S_ISLNK(st.st_mode))
        why = QStringLiteral("is a symbolic link");
    else if (exists && !S_ISDIR(st.st_mode))
        why = QStringLiteral("is not a folder");
    else if (!ensurePrivateDir(r))
        why = QStringLiteral("cannot be made a folder of this user only");
    if (why.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("the data folder %1 %2: korvane keeps its data only in a folder of its own; "
                                "move it out of the way").arg(r, why);
    return false;
}

} // namespace DataPaths
