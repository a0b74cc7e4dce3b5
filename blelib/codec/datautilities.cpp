/*
 * Converts packet bytes to values and back, one field at a time, by numeric format code or by
 * format name. Reading by name handles the three text forms itself, then maps the name to a code
 * and hands over to reading by code, which checks the bounds once and picks a ByteReader or
 * Ieee11073 call. Writing turns the value into a 64-bit integer, a decimal float or plain text and
 * lays out the bytes. The calls share no state and may come in any order.
 */
#include "datautilities.h"

#include "bytereader.h"
#include "ieee11073.h"
#include "numericclamp.h"

namespace {

// Matches exactly, case included. "utf8s", "8bit" and "16bit" are not in the table and give -1, so
// the caller must deal with them first.
int codeOfName(const QString &format)
{
    static const struct {
        const char *name;
        int code;
    } names[] = {
        {"uint8", DataUtilities::Uint8},   {"uint16", DataUtilities::Uint16},
        {"uint24", DataUtilities::Uint24}, {"uint32", DataUtilities::Uint32},
        {"uint40", DataUtilities::Uint40}, {"SFLOAT", DataUtilities::SFloat},
        {"FLOAT", DataUtilities::Float},
    };
    for (const auto &entry : names) {
        if (format == QLatin1String(entry.name))
            return entry.code;
    }
    return -1;
}

QString bitsText(quint32 value, int bits)
{
    QString text(bits, QLatin1Char('0'));
    for (int i = 0; i < bits; ++i) {
        if (value & (1u << (bits - 1 - i)))
            text[i] = QLatin1Char('1');
    }
    return text;
}

// Keeps only the low @p count bytes: 300 (0x012C) in one byte becomes 0x2C, and -1 cast to quint64
// becomes FF FF in two.
QByteArray littleEndianBytes(quint64 value, int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

qint64 integerOf(const QVariant &value)
{
    // Integers skip the route through double, which would round beyond 2^53. Other types, text
    // included, are truncated and clamped, so "12.7" gives 12 and unreadable text 0.
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return NumericClamp::toInt64(value.toDouble());
    }
}

QByteArray bigEndianBytes(quint64 value, int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[count - 1 - i] = char(value >> (8 * i));
    return bytes;
}

} // namespace

int DataUtilities::sizeOfFormatWithFormatString(const QString &format, QByteArrayView data)
{
    if (format == QLatin1String("uint8") || format == QLatin1String("8bit"))
        return 1;
    if (format == QLatin1String("uint16") || format == QLatin1String("16bit") || format == QLatin1String("SFLOAT"))
        return 2;
    if (format == QLatin1String("uint24"))
        return 3;
    if (format == QLatin1String("uint32") || format == QLatin1String("FLOAT"))
        return 4;
    if (format == QLatin1String("uint40"))
        return 5;
    if (format == QLatin1String("utf8s"))
        return int(data.size() / 2);
    return 0;
}

double DataUtilities::parserData(QByteArrayView data, int code, qsizetype offset)
{
    const ByteReader reader(data);
    // Field sizes indexed by Format, so a new code needs its entry at the same position; the 0
    // belongs to Utf8s, which is rejected below. The range tests must stay ahead of sizes[code],
    // or an unknown code would index outside the table.
    static constexpr int sizes[] = {1, 0, 2, 3, 4, 5, 1, 2, 4, 2, 4, 4, 3, 2};
    if (code < 0 || code > Uint16BigEndian || code == Utf8s || !reader.fits(offset, sizes[code]))
        return 0;
    switch (code) {
    case Uint8: return reader.uint8(offset);
    case Uint16: return reader.uint16(offset);
    case Uint24: return reader.uint24(offset);
    case Uint32: return reader.uint32(offset);
    case Uint40: return double(reader.uint40(offset));
    case Sint8: return qint8(reader.uint8(offset));
    case SFloat: return Ieee11073::decodeSFloatSingle(reader.uint16(offset));
    case Float: return Ieee11073::decodeFloatSingle(reader.uint32(offset));
    case SFloatBigEndian: return Ieee11073::decodeSFloatSingle(reader.uint16BigEndian(offset));
    case FloatBigEndian: return Ieee11073::decodeFloatSingle(reader.uint32BigEndian(offset));
    case Uint32BigEndian: return reader.uint32BigEndian(offset);
    case Uint24BigEndian: return reader.uint24BigEndian(offset);
    case Uint16BigEndian: return reader.uint16BigEndian(offset);
    }
    return 0;
}

QVariant DataUtilities::parserData(QByteArrayView data, const QString &format, qsizetype offset)
{
    const ByteReader reader(data);
    // An offset equal to the size passes: "utf8s" then gives an empty text and the numeric names
    // 0.
    if (offset < 0 || offset > data.size())
        return {};
    if (format == QLatin1String("utf8s"))
        return QString::fromLatin1(data.sliced(offset));
    if (format == QLatin1String("8bit"))
        return reader.fits(offset, 1) ? QVariant(bitsText(reader.uint8(offset), 8)) : QVariant(0);
    if (format == QLatin1String("16bit"))
        return reader.fits(offset, 2) ? QVariant(bitsText(reader.uint16(offset), 16)) : QVariant(0);
    const int code = codeOfName(format);
    if (code < 0)
        return QVariant(0);
    // A float holds 24 significant bits, so larger uint32 and uint40 fields are rounded here:
    // 16777217 comes back as 16777216. Reading by code keeps them exact.
    return QVariant(float(parserData(data, code, offset)));
}

std::optional<QByteArray> DataUtilities::parserObject2Data(const QVariant &value, int code)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const qint64 integer = integerOf(value);
    switch (code) {
    case Uint8: return littleEndianBytes(quint64(integer), 1);
    case Uint16: return littleEndianBytes(quint64(integer), 2);
    case Uint24: return littleEndianBytes(quint64(integer), 3);
    case Uint32: return littleEndianBytes(quint64(integer), 4);
    case Uint40: return littleEndianBytes(quint64(integer), 5);
    case Utf8s: {
        const QString text = value.toString();
        for (QChar c : text) {
            if (c.unicode() > 0x7F)
                return std::nullopt;
        }
        return text.toLatin1();
    }
    // The exponent is fixed at -1: 36.5 becomes mantissa 365 (0x16D) under nibble F, 0xF16D,
    // written as 6D F1.
    case SFloat: return littleEndianBytes(Ieee11073::encodeSFloatFixed(value.toFloat(), -1), 2);
    case Float: return littleEndianBytes(Ieee11073::encodeFloat(value.toDouble()), 4);
    // Fixed at two decimals: 65.5 becomes 6550 (0x1996) with exponent byte FE, written as FE 00 19
    // 96.
    case FloatBigEndian: return bigEndianBytes(Ieee11073::encodeFloatFixed(value.toFloat(), -2), 4);
    case Uint32BigEndian: return bigEndianBytes(quint64(integer), 4);
    case Uint24BigEndian: return bigEndianBytes(quint64(integer), 3);
    case Uint16BigEndian: return bigEndianBytes(quint64(integer), 2);
    default: return std::nullopt;
    }
}
