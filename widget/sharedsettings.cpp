#include "sharedsettings.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::optional<QByteArray> SharedSettings::readFile(const QString &filePath)
{
    // Not following a link, neither for the file nor for its folder (the app makes neither
    // and refuses to start over one), and never waiting for a FIFO's writer; what was opened
    // is checked, so nothing swapped in after a look is read.
    const QFileInfo info(filePath);
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return std::nullopt;
    struct stat folderStat {};
    const int fd = ::fstat(folder, &folderStat) == 0 && folderStat.st_uid == ::geteuid()
        ? ::openat(folder, QFile::encodeName(info.fileName()).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
        : -1;
    ::close(folder);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> data;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize) {
        // One byte more than the cap: a file that grew past it while being read is refused.
        QByteArray bytes(qsizetype(kMaxFileSize + 1), Qt::Uninitialized);
        qsizetype total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0) {
                bytes.truncate(total);
                data = bytes;
            }
            if (n <= 0)
                break;
            total += n;
            if (total > kMaxFileSize)
                break;
        }
    }
    ::close(fd);
    return data;
}

QString SharedSettings::iniValue(const QByteArray &data, const QString &key)
{
    // The app's ini file keeps these values in its "[General]" section as "key=value",
    // a text value with special characters in double quotes.
    bool general = false;
    for (const QByteArray &raw : data.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            general = line == "[General]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!general || eq <= 0 || QString::fromUtf8(line.left(eq).trimmed()) != key)
            continue;
        QByteArray value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return {};
}

qint64 SharedSettings::integerForKey(const QString &key) const
{
    const std::optional<QByteArray> data = readFile(m_filePath);
    if (!data)
        return 0;
    // An ini file holds every value as text.
    const QString text = iniValue(*data, key).trimmed();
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
