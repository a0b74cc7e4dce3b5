#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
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

/// Writes an archive value by value, for a tree held in another form than QVariant (a
/// parsed reply), with the bytes encode() gives for the same tree. A list or map gives its
/// count first, then its elements; a map a key before each value. Keys may repeat: the
/// last one read back wins, as it does in a map.
class Writer
{
public:
    Writer();

    void null();
    void boolean(bool value);
    void integer(qint64 value);
    void real(double value);
    void text(QStringView value);
    void list(quint32 count);
    void map(quint32 count);
    void key(QStringView name) { putText(name); }

    /// The tree holds a value deeper than kMaxDepth below its root, which the archive
    /// does not keep (see isArchivable()): take() then gives nothing to write.
    void tooDeep() { m_tooDeep = true; }
    /// The archive, or an empty QByteArray after tooDeep().
    QByteArray take();

    static constexpr int kMaxDepth = 64;

private:
    void putTag(quint8 tag) { m_data.append(char(tag)); }
    void put32(quint32 value);
    void put64(quint64 value);
    void putText(QStringView value);

    QByteArray m_data;
    bool m_tooDeep = false;
};

} // namespace Archive
