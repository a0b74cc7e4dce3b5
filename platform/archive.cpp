/*
 * Turns a QVariant tree into tagged binary data and back. encode() first checks the whole tree
 * with archivable(), then writes a six-byte header and lets put() recurse through the values;
 * decode() checks the header and lets get() rebuild the tree, giving up at the first thing that
 * does not fit. Writer produces the same format by hand, without a QVariant tree or a QDataStream.
 * The tags, the header and the byte order are therefore shared by put(), get() and Writer, and
 * have to change together.
 */
#include "archive.h"

#include "documents.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr quint32 kMagic = 0x4b415231; // "KAR1"
constexpr quint16 kVersion = 1;
constexpr int kMaxDepth = Archive::Writer::kMaxDepth;
// An invalid date has no moment; this value stands for it (no real moment is that early).
constexpr qint64 kInvalidDate = std::numeric_limits<qint64>::min();

// These numbers are stored in the files: giving a tag another number makes existing archives read
// wrongly or not at all.
enum class Tag : quint8 {
    Null = 0,
    Bool = 1,
    Int = 2,
    Double = 3,
    Text = 4,
    Bytes = 5,
    Date = 6,
    List = 7,
    Map = 8,
};

// The root has depth 0, so a value at depth 64 passes and one at 65 does not. The types accepted
// here must match the cases of put(), whose default would quietly write null for a type it does
// not know.
bool archivable(const QVariant &v, int depth)
{
    if (depth > kMaxDepth)
        return false;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Integers are kept as signed 64-bit values; larger ones would come back negative.
        return v.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList:
        for (const QVariant &item : v.toList())
            if (!archivable(item, depth + 1))
                return false;
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!archivable(it.value(), depth + 1))
                return false;
        return true;
    }
    default:
        return false;
    }
}

// Has no depth limit or type check of its own: it relies on encode() having run archivable() on
// the tree.
void put(QDataStream &out, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out << quint8(Tag::Null);
        break;
    case QMetaType::Bool:
        out << quint8(Tag::Bool) << v.toBool();
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        // The width is not kept: an int 7 reads back as a 64-bit 7.
        out << quint8(Tag::Int) << qint64(v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        out << quint8(Tag::Double) << v.toDouble();
        break;
    case QMetaType::QString:
        out << quint8(Tag::Text) << v.toString();
        break;
    case QMetaType::QByteArray:
        out << quint8(Tag::Bytes) << v.toByteArray();
        break;
    case QMetaType::QDateTime: {
        const QDateTime date = v.toDateTime();
        // Only the moment is stored, not the time zone; get() returns it in UTC.
        out << quint8(Tag::Date) << (date.isValid() ? qint64(date.toMSecsSinceEpoch()) : kInvalidDate);
        break;
    }
    // A string list is written as a plain list, so it reads back as a QVariantList of strings.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = v.toList();
        out << quint8(Tag::List) << quint32(list.size());
        for (const QVariant &item : list)
            put(out, item);
        break;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        out << quint8(Tag::Map) << quint32(map.size());
        // A QVariantMap runs in key order, so the order of insertion does not affect the bytes.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out << it.key();
            put(out, it.value());
        }
        break;
    }
    default:
        out << quint8(Tag::Null);
        break;
    }
}

// Reads one value and, for a list or map, everything below it. The depth limit keeps corrupt data
// from recursing without end. On false the caller has to drop the whole result, as the stream then
// stands somewhere inside a value.
bool get(QDataStream &in, QVariant &v, int depth)
{
    if (depth > kMaxDepth)
        return false;
    quint8 tag = 0;
    in >> tag;
    if (in.status() != QDataStream::Ok)
        return false;
    // Each element takes at least one byte, so a count larger than what is left is corrupt.
    const auto remaining = [&in] { return in.device()->bytesAvailable(); };
    switch (Tag(tag)) {
    case Tag::Null:
        v = QVariant();
        break;
    case Tag::Bool: {
        bool b = false;
        in >> b;
        v = b;
        break;
    }
    case Tag::Int: {
        qint64 i = 0;
        in >> i;
        v = i;
        break;
    }
    case Tag::Double: {
        double d = 0;
        in >> d;
        v = d;
        break;
    }
    case Tag::Text: {
        QString s;
        in >> s;
        v = s;
        break;
    }
    case Tag::Bytes: {
        QByteArray b;
        in >> b;
        v = b;
        break;
    }
    case Tag::Date: {
        qint64 ms = 0;
        in >> ms;
        v = ms == kInvalidDate ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        break;
    }
    case Tag::List: {
        quint32 n = 0;
        in >> n;
        // Checked before reserve(): a corrupt count of 1000000 with 20 bytes left fails here
        // instead of allocating room for it.
        if (in.status() != QDataStream::Ok || n > remaining())
            return false;
        QVariantList list;
        list.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            QVariant item;
            if (!get(in, item, depth + 1))
                return false;
            list.append(item);
        }
        v = list;
        break;
    }
    case Tag::Map: {
        quint32 n = 0;
        in >> n;
        // An entry needs at least five bytes (a key's length and a tag), so this only stops gross
        // errors early; a smaller excess fails in the loop when the data runs out.
        if (in.status() != QDataStream::Ok || n > remaining())
            return false;
        QVariantMap map;
        for (quint32 i = 0; i < n; ++i) {
            QString key;
            in >> key;
            QVariant item;
            if (in.status() != QDataStream::Ok || !get(in, item, depth + 1))
                return false;
            map.insert(key, item);
        }
        v = map;
        break;
    }
    default:
        return false;
    }
    // A scalar cut short leaves its variable without a proper value and reports nothing by itself;
    // this check turns it into a failure.
    return in.status() == QDataStream::Ok;
}

} // namespace

namespace Archive {

bool isArchivable(const QVariant &value)
{
    return archivable(value, 0);
}

QByteArray encode(const QVariant &value)
{
    if (!isArchivable(value))
        return {};
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Fixed on both sides, so that a newer Qt with other stream defaults still reads and writes
    // the same bytes.
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion;
    put(out, value);
    return data;
}

std::optional<QVariant> decode(const QByteArray &data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return std::nullopt;
    QVariant value;
    // Bytes left over after the root value also make the archive invalid.
    if (!get(in, value, 0) || !in.atEnd())
        return std::nullopt;
    return value;
}

bool writeFile(const QString &filePath, const QVariant &value)
{
    const QByteArray data = encode(value);
    // A real archive has at least its header, so empty can only mean that the value was refused;
    // the file is then left as it was.
    return !data.isEmpty() && Documents::writeFileAtomic(filePath, data);
}

std::optional<QVariant> readFile(const QString &filePath)
{
    const auto data = Documents::readFile(filePath);
    if (!data)
        return std::nullopt;
    return decode(*data);
}

} // namespace Archive

namespace Archive {

// Starts with the header encode() writes: the magic, then the version with its high byte first (00
// 01).
Writer::Writer()
{
    put32(kMagic);
    m_data.append(char(kVersion >> 8)).append(char(kVersion & 0xff));
}

void Writer::put32(quint32 value)
{
    char bytes[sizeof value];
    // Big-endian is QDataStream's default byte order, which get() reads with.
    qToBigEndian(value, bytes);
    m_data.append(bytes, sizeof bytes);
}

void Writer::put64(quint64 value)
{
    char bytes[sizeof value];
    qToBigEndian(value, bytes);
    m_data.append(bytes, sizeof bytes);
}

// As QDataStream writes a QString: its length in bytes, then big-endian UTF-16.
void Writer::putText(QStringView value)
{
    // "ab" gives the length 4, then 00 61 00 62.
    put32(quint32(value.size() * 2));
    const qsizetype at = m_data.size();
    m_data.resize(at + value.size() * 2);
    qToBigEndian<char16_t>(value.utf16(), value.size(), m_data.data() + at);
}

void Writer::null()
{
    putTag(quint8(Tag::Null));
}

void Writer::boolean(bool value)
{
    putTag(quint8(Tag::Bool));
    m_data.append(char(value ? 1 : 0));
}

void Writer::integer(qint64 value)
{
    putTag(quint8(Tag::Int));
    // The cast keeps the bits, so -1 is stored as eight ff bytes and reads back as -1.
    put64(quint64(value));
}

void Writer::real(double value)
{
    putTag(quint8(Tag::Double));
    // The bits are copied as they are, giving the eight bytes in which QDataStream stores a double
    // by default.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    put64(bits);
}

void Writer::text(QStringView value)
{
    putTag(quint8(Tag::Text));
    putText(value);
}

// The count is not compared with what follows. The caller must write just that many values, or the
// reader takes later bytes for the wrong thing.
void Writer::list(quint32 count)
{
    putTag(quint8(Tag::List));
    put32(count);
}

// Counts pairs, not items: a map of 2 is followed by key, value, key, value. Keys carry no tag, so
// they go through key() and not text().
void Writer::map(quint32 count)
{
    putTag(quint8(Tag::Map));
    put32(count);
}

QByteArray Writer::take()
{
    // Checked only here, so the caller may go on writing after tooDeep() without harm to the
    // result.
    if (m_tooDeep)
        return {};
    // This takes the header along too, so a Writer serves for one archive only.
    return std::exchange(m_data, {});
}

} // namespace Archive
