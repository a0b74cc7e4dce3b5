#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class ReplyValue;

/// The suffix-typed cache file shared by FQCacheUtil and ZRTcacheUntil.
///
/// ".json" holds compact JSON of a map or list, ".plist" the Archive of the value;
/// suffixes compare exactly, case included, and any other name is neither written
/// nor read. Writes are atomic; a missing, truncated or corrupt file reads as nothing.
namespace CacheFile {

/// False for an unsupported suffix, a value the format cannot hold, or a failed write.
/// Writes of the file queued by writeLater() before it are dropped.
bool write(const QString &filePath, const QVariant &object);
/// Writes @p value (a map or a list) on BackgroundWork's writing thread, from the reply
/// as it is ("…json" its JSON text, "…plist" the archive of its toVariant()), never
/// through Qt's JSON or variant types. Nothing is written for another suffix or value.
void writeLater(const QString &filePath, const ReplyValue &value);
/// Changes the stored map of @p filePath on BackgroundWork's writing thread, after the
/// writes queued before: @p change gets the map (empty when there is none, or not a map)
/// and answers whether to write it back. It reads only what it was given.
void updateMapLater(const QString &filePath, std::function<bool(QVariantMap &map)> change);
/// Removes the file, dropping its writes queued before; false when it was not removed.
bool remove(const QString &filePath);
/// The stored value (maps and lists come back as QVariantMap and QVariantList), or an
/// invalid QVariant when there is nothing usable.
QVariant read(const QString &filePath);

} // namespace CacheFile
