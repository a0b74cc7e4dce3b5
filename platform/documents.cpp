#include "documents.h"

#include "datapaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    return QFileInfo::exists(path(name));
}

bool remove(const QString &name)
{
    const QString p = path(name);
    return !QFileInfo::exists(p) || QFile::remove(p);
}

bool write(const QString &name, const QByteArray &data)
{
    return writeFileAtomic(path(name), data);
}

std::optional<QByteArray> read(const QString &name, qint64 maxSize)
{
    return readFile(path(name), maxSize);
}

bool writeFileAtomic(const QString &filePath, const QByteArray &data)
{
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QByteArray> readFile(const QString &filePath, qint64 maxSize)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > maxSize)
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return data;
}

} // namespace Documents
