#include "sharedsettings.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cmath>

QString SharedSettings::defaultFilePath(const QString &suite)
{
    // Where the app puts its shared suites: <user data>/korvane-groups/<suite>.ini.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane-groups/")
           + suite + QStringLiteral(".ini");
}

SharedSettings::SharedSettings(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_watcher(new QFileSystemWatcher(this))
{
    const auto onChange = [this] {
        watch();
        Q_EMIT changed();
    };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, onChange);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, onChange);
    watch();
}

SharedSettings::~SharedSettings() = default;

bool SharedSettings::isReadableFile(const QString &filePath)
{
    // lstat: a link is not followed (the app never makes one), and a FIFO or a device
    // is seen for what it is before anything opens it and waits or reads without end.
    struct stat st {};
    if (::lstat(QFile::encodeName(filePath).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize;
}

qint64 SharedSettings::integerForKey(const QString &key) const
{
    if (!isReadableFile(m_filePath))
        return 0;
    const QSettings settings(m_filePath, QSettings::IniFormat);
    // An ini file holds every value as text.
    const QString text = settings.value(key).toString().trimmed();
    bool ok = false;
    const qint64 integer = text.toLongLong(&ok);
    if (ok)
        return integer;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number) || std::fabs(number) > 9.0e18)
        return 0;
    return qint64(number);
}

void SharedSettings::watch()
{
    // The app replaces the file as a whole: a watch on it stays with the old file, so it
    // is set again on every change. The folder (or, before it exists, the nearest one
    // above it that does) is watched too, for the file's first appearance.
    QString folder = QFileInfo(m_filePath).absolutePath();
    while (!QFileInfo::exists(folder) && folder != QFileInfo(folder).absolutePath())
        folder = QFileInfo(folder).absolutePath();
    const QStringList folders = m_watcher->directories();
    for (const QString &watched : folders) {
        if (watched != folder)
            m_watcher->removePath(watched);
    }
    if (!folders.contains(folder))
        m_watcher->addPath(folder);
    // After the folder: a file that appears from now on is seen there, one already
    // there is watched itself.
    if (m_watcher->files().contains(m_filePath))
        m_watcher->removePath(m_filePath);
    if (QFileInfo::exists(m_filePath))
        m_watcher->addPath(m_filePath);
}

#include "moc_sharedsettings.cpp"
