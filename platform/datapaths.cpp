#include "datapaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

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
    QDir d(dir);
    if (!d.exists() && !QDir().mkpath(dir))
        return false;
    return QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace DataPaths
