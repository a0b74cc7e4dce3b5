#pragma once

#include <QString>
#include <QVariant>

/// The suffix-typed cache file shared by FQCacheUtil and ZRTcacheUntil.
///
/// ".json" holds compact JSON of a map or list, ".plist" the Archive of the value;
/// suffixes compare exactly, case included, and any other name is neither written
/// nor read. Writes are atomic; a missing, truncated or corrupt file reads as nothing.
namespace CacheFile {

/// False for an unsupported suffix, a value the format cannot hold, or a failed write.
bool write(const QString &filePath, const QVariant &object);
/// The stored value (maps and lists come back as QVariantMap and QVariantList), or an
/// invalid QVariant when there is nothing usable.
QVariant read(const QString &filePath);

} // namespace CacheFile
