#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

/// The keyed archive of the ".plist" caches and the member record.
///
/// A small versioned binary form of a QVariant tree. The decoder accepts only the
/// value types the encoder writes (null, bool, integer, double, text, bytes, date,
/// list, map) and reads a truncated or corrupt archive as absent.
namespace Archive {

/// True when @p value (recursively) holds only archivable types.
bool isArchivable(const QVariant &value);
/// Encodes @p value; an empty result means it holds a type the archive does not keep.
QByteArray encode(const QVariant &value);
std::optional<QVariant> decode(const QByteArray &data);

/// Encodes and writes atomically; false when the value cannot be archived or the write fails.
bool writeFile(const QString &filePath, const QVariant &value);
std::optional<QVariant> readFile(const QString &filePath);

} // namespace Archive
