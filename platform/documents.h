#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// The app's Documents folder: small files written atomically and owner-only.
namespace Documents {

/// The folder itself.
QString dir();
/// The full path of the file @p name in the folder.
QString path(const QString &name);
bool exists(const QString &name);
/// Removes the file; true when it is gone afterwards (also when it was never there).
bool remove(const QString &name);
/// Writes @p data atomically (all or nothing), readable by the owner only.
bool write(const QString &name, const QByteArray &data);
/// Reads the whole file; nothing when it is absent, unreadable or larger than @p maxSize.
std::optional<QByteArray> read(const QString &name, qint64 maxSize = 64 * 1024 * 1024);

/// Atomic, owner-only write of any path (used by the pieces that keep files elsewhere).
bool writeFileAtomic(const QString &filePath, const QByteArray &data);
/// Capped read of any path.
std::optional<QByteArray> readFile(const QString &filePath, qint64 maxSize = 64 * 1024 * 1024);

} // namespace Documents
