#include "replyvalue.h"

#include "platform/archive.h"

#include <QChar>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QThread>

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// A parsed reply: simdjson's document, whose tape the values read in place.
struct ReplyValue::Document : ReplyValue::Tape
{
    simdjson::dom::document dom;
};

namespace {

// A parser keeps buffers sized to the largest text it has read. On a thread that lives as
// long as the app (the UI thread) one that grew past this after a large reply is let go, so a
// single large reply does not pin its memory. A worker keeps it for the replies that follow
// (a list's pages and caches come together, and a new parser's buffers cost as much again as
// the parse): the pool ends a worker left idle for half a minute, and its parser with it.
constexpr std::size_t kKeptParserCapacity = 256 * 1024;

bool keepsGrownParser()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() != app->thread();
}

QByteArrayView withoutByteOrderMark(QByteArrayView json)
{
    if (json.startsWith("\xEF\xBB\xBF"))
        json = json.sliced(3);
    return json;
}

// @p readable: the parser may read SIMDJSON_PADDING bytes past @p json, and parses it where
// it is; otherwise it copies the text to a buffer of its own with that room first.
bool parseInto(simdjson::dom::document &document, QByteArrayView json, bool readable)
{
    if (json.isEmpty())
        return false; // not JSON; and the parser would copy from a null pointer
    thread_local auto parser = std::make_unique<simdjson::dom::parser>();
    simdjson::dom::element root;
    const auto error =
        parser->parse_into_document(document, json.data(), std::size_t(json.size()), !readable).get(root);
    if (parser->capacity() > kKeptParserCapacity && !keepsGrownParser())
        parser = std::make_unique<simdjson::dom::parser>();
    return error == simdjson::SUCCESS;
}

// A text as a JSON string: UTF-8 as it stands but for the quote, the backslash and the
// control characters.
void writeText(QUtf8StringView text, QByteArray &out)
{
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[(c >> 4) & 0xf];
            out += "0123456789abcdef"[c & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Compact JSON for a value in Qt's types, in a form the fast parser always takes: numbers
// beyond the 64-bit integers are written as doubles (never as long digit runs, as Qt's own
// writer does), texts as valid UTF-8.
void writeJson(const QJsonValue &value, QByteArray &out)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double: {
        constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
        const qint64 whole = value.toInteger(notWhole);
        const double d = value.toDouble();
        if (whole != notWhole || d == -9223372036854775808.0)
            out += QByteArray::number(whole);
        else if (std::isfinite(d))
            // Whole values here lie beyond the 64-bit integers: always with an exponent.
            out += QByteArray::number(d, std::trunc(d) == d ? 'e' : 'g', QLocale::FloatingPointShortest);
        else
            out += "null";
        return;
    }
    case QJsonValue::String:
        writeText(QUtf8StringView(value.toString().toUtf8()), out);
        return;
    case QJsonValue::Array: {
        out += '[';
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',';
            writeJson(array.at(i), out);
        }
        out += ']';
        return;
    }
    case QJsonValue::Object: {
        out += '{';
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it != object.begin())
                out += ',';
            writeJson(it.key(), out);
            out += ':';
            writeJson(it.value(), out);
        }
        out += '}';
        return;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    out += "null";
}

// Compact JSON for a reply's value, read from its tape: texts and keys are copied as the
// reply holds them and nothing passes through Qt's JSON types, so writing a long list's cache
// costs about what reading it did. Members keep the reply's order; numbers are written as
// writeJson() writes them.
void writeReply(const ReplyValue &value, QByteArray &out)
{
    switch (value.type()) {
    case ReplyValue::Type::String:
        writeText(value.utf8(), out);
        return;
    case ReplyValue::Type::Array: {
        out += '[';
        bool first = true;
        for (const ReplyValue &element : value) {
            if (!first)
                out += ',';
            first = false;
            writeReply(element, out);
        }
        out += ']';
        return;
    }
    case ReplyValue::Type::Object: {
        out += '{';
        bool first = true;
        for (const ReplyValue::Member &member : value.members()) {
            if (!first)
                out += ',';
            first = false;
            writeText(member.key(), out);
            out += ':';
            writeReply(member.value(), out);
        }
        out += '}';
        return;
    }
    default:
        writeJson(value.toJsonValue(), out);
        return;
    }
}

// A text as it stands, UTF-8 to UTF-16 into @p out (room for text.size() units); the
// units written, or -1 for a byte the decoding does not expect. The parser has checked that
// every text is valid UTF-8, so this decodes without Qt's checks (the texts of a list reply
// are most of its reading); a byte-order mark is a character like any other here (Qt's
// decoding would drop a leading one).
qsizetype decodeInto(char16_t *out, QUtf8StringView text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *const begin = p;
    const auto *const end = p + text.size();
    char16_t *const first = out;
    const auto isAscii = [](const unsigned char *at) {
        std::uint64_t eight;
        std::memcpy(&eight, at, 8);
        return (eight & 0x8080'8080'8080'8080) == 0;
    };
    const auto widen = [](char16_t *to, const unsigned char *from) {
#if defined(__SSE2__)
        // GCC leaves the plain loop a unit at a time.
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
        for (int i = 0; i < 8; ++i)
            to[i] = from[i];
#endif
    };
    while (p < end) {
        if (*p < 0x80) {
            while (end - p >= 8 && isAscii(p)) {
                widen(out, p);
                p += 8;
                out += 8;
            }
            // The few bytes left of a longer text, when the eight that end it are ASCII: those
            // before them are too, one unit each, so the last eight units are written again
            // with them in one go.
            if (p < end && end - p < 8 && end - begin >= 8 && isAscii(end - 8)) {
                out += end - p;
                widen(out - 8, end - 8);
                break;
            }
            while (p < end && *p < 0x80)
                *out++ = *p++;
            continue;
        }
        // Three bytes first: the app's texts are mostly Chinese.
        const unsigned lead = *p;
        if (lead >= 0xE0 && lead < 0xF0 && end - p >= 3) {
            *out++ = char16_t(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else if (lead >= 0xC2 && lead < 0xE0 && end - p >= 2) {
            *out++ = char16_t(((lead & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (lead >= 0xF0 && lead < 0xF5 && end - p >= 4) {
            const char32_t c = ((lead & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = QChar::highSurrogate(c);
            *out++ = QChar::lowSurrogate(c);
            p += 4;
        } else {
            return -1;
        }
    }
    return out - first;
}

// A text of a reply of up to 16 bytes, all ASCII (a name, a day, a number), widened in one
// go into @p out; false, with nothing written, for any other. It reads 16 bytes from the
// text's start, which the parser's text buffer always holds (it writes its texts in wider
// blocks still), and writes 16 units whatever the text's length: @p out has room for them.
bool widenShortAscii(char16_t *out, QUtf8StringView text)
{
#if defined(__SSE2__)
    const qsizetype n = text.size();
    if (n <= 0 || n > 16)
        return false;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data()));
    if ((unsigned(_mm_movemask_epi8(bytes)) & ((1u << n) - 1)) != 0)
        return false;
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(bytes, zero));
    return true;
#else
    Q_UNUSED(out);
    Q_UNUSED(text);
    return false;
#endif
}

// The blocks that the texts of a thread's records are cut from (ReplyValue::readTexts()).
// A block's count holds a reference for every text it could take from the start, and
// gives back those left unclaimed when the thread moves on: a record's texts then cost no
// allocation and no atomic operation of their own, only their release later.
class TextBlocks
{
public:
    using Data = QTypedArrayData<char16_t>;
    struct Room
    {
        Data *header;
        char16_t *at;
    };

    TextBlocks() = default;
    TextBlocks(const TextBlocks &) = delete;
    TextBlocks &operator=(const TextBlocks &) = delete;
    ~TextBlocks() { release(m_header, m_unclaimed); }

    /// Room for @p units units, in a block whose count holds a reference for each of the
    /// @p texts to be made there (a text not made gives its reference back with deref()).
    /// The block has kSpareUnits more past the room, that a decoding may write over before
    /// the texts that follow take them (widenShortAscii()).
    Room take(qsizetype units, int texts)
    {
        if (units + kSpareUnits > kUnits)
            return allocated(units + kSpareUnits, texts);
        if (units + kSpareUnits > m_left) {
            release(m_header, m_unclaimed);
            // Every text takes two units at least (one and its terminator): kUnits
            // references cover any texts the block can take.
            const Room room = allocated(kUnits, int(kUnits));
            m_header = room.header;
            m_free = room.at;
            m_left = kUnits;
            m_unclaimed = int(kUnits);
        }
        const Room room{m_header, m_free};
        m_free += units;
        m_left -= units;
        m_unclaimed -= texts;
        return room;
    }

    static constexpr qsizetype kSpareUnits = 16;

private:
    // 4 KiB: a list's records take one allocation for tens of them, and a text kept from
    // the list keeps no more than this alive.
    static constexpr qsizetype kUnits = 2048;

    static Room allocated(qsizetype units, int references)
    {
        const auto [header, data] = Data::allocate(units);
        Q_CHECK_PTR(data);
        header->ref_.storeRelaxed(references);
        return {header, data};
    }
    static void release(Data *header, int references)
    {
        if (header && references > 0 && header->ref_.fetchAndSubOrdered(references) == references)
            Data::deallocate(header);
    }

    Data *m_header = nullptr;
    char16_t *m_free = nullptr;
    qsizetype m_left = 0;
    int m_unclaimed = 0; // references the block holds for texts not yet made
};

// This thread's blocks, their address worked out once a record rather than at every use.
Q_NEVER_INLINE TextBlocks &textBlocks()
{
    // Initial-exec, as the learned order of replyfields.cpp is, for the same reason.
    thread_local TextBlocks blocks __attribute__((tls_model("initial-exec")));
    return blocks;
}

// Anything decodeInto() does not expect goes to Qt's decoder.
QString decoded(QUtf8StringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    const qsizetype n = decodeInto(reinterpret_cast<char16_t *>(result.data()), text);
    if (n < 0)
        return QString::fromUtf8(QByteArrayView(text.data(), text.size()));
    result.resize(n);
    return result;
}

bool sameBytes(QUtf8StringView a, QByteArrayView b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), std::size_t(b.size())) == 0;
}

// A value into a keyed archive as toVariant() would give it (an integer beyond 64 signed
// bits as a double, an empty text as an empty one), without building that tree.
void archiveReply(const ReplyValue &value, Archive::Writer &out, int depth)
{
    if (depth > Archive::Writer::kMaxDepth) {
        out.tooDeep();
        return;
    }
    switch (value.type()) {
    case ReplyValue::Type::Undefined:
    case ReplyValue::Type::Null:
        out.null();
        return;
    case ReplyValue::Type::Bool:
        out.boolean(value.toBool());
        return;
    case ReplyValue::Type::Integer:
        // One beyond 64 signed bits, the only integer toInteger() has no value for, is a double.
        if (value.toInteger(0) != value.toInteger(1))
            out.real(value.toDouble());
        else
            out.integer(value.toInteger());
        return;
    case ReplyValue::Type::Double:
        out.real(value.toDouble());
        return;
    case ReplyValue::Type::String:
        out.text(decoded(value.utf8()));
        return;
    case ReplyValue::Type::Array:
        out.list(quint32(value.size()));
        for (const ReplyValue &element : value)
            archiveReply(element, out, depth + 1);
        return;
    case ReplyValue::Type::Object:
        out.map(quint32(value.size()));
        for (const ReplyValue::Member &member : value.members()) {
            out.key(decoded(member.key()));
            archiveReply(member.value(), out, depth + 1);
        }
        return;
    }
}

} // namespace

static_assert(std::size_t(ReplyValue::kParseReadAhead) >= simdjson::SIMDJSON_PADDING);

std::optional<ReplyValue> ReplyValue::parse(QByteArrayView json)
{
    return parse(json, false);
}

std::optional<ReplyValue> ReplyValue::parse(QByteArrayView json, bool readable)
{
    // Skipping a byte-order mark moves the start only: the room past the end stays.
    json = withoutByteOrderMark(json);
    auto document = std::make_shared<Document>();
    if (!parseInto(document->dom, json, readable)) {
        // Qt's parser takes a few texts this one refuses (integers beyond 64 bits, which it
        // reads as doubles); such a reply is read as Qt reads it rather than refused.
        QJsonParseError error;
        const QJsonDocument qt = QJsonDocument::fromJson(json.toByteArray(), &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        QByteArray text;
        writeJson(qt.isArray() ? QJsonValue(qt.array()) : QJsonValue(qt.object()), text);
        if (!parseInto(document->dom, text, false))
            return std::nullopt;
    }
    document->words = document->dom.tape.get();
    document->strings = document->dom.string_buf.get();
    // Word 0 is the root marker; the value starts at word 1.
    return ReplyValue(std::move(document), 1);
}

ReplyValue ReplyValue::fromJson(const QJsonValue &value)
{
    if (value.isUndefined())
        return {};
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    const std::optional<ReplyValue> array = parse(text);
    return array ? array->at(0) : ReplyValue();
}

// The tape index of the value of the object's member @p key, or 0 when there is none. A key
// written twice reads as its last value, as Qt's JSON types and the one-pass decoders
// (members()) read it, so every reading of one reply agrees.
std::size_t ReplyValue::lastMember(const Tape &tape, std::size_t object, QByteArrayView key)
{
    std::size_t found = 0;
    for (std::size_t i = object + 1, end = tape.closing(object); i < end; i = tape.after(i + 1)) {
        if (sameBytes(tape.text(i), key))
            found = i + 1;
    }
    return found;
}

ReplyValue ReplyValue::value(QLatin1StringView key) const
{
    // Keys are compared as bytes: a Latin-1 key is its UTF-8 when it is ASCII, as every
    // key of the service is.
    if (!isObject())
        return {};
    const std::size_t found = lastMember(*m_tape, m_index, QByteArrayView(key.data(), key.size()));
    return found ? child(found) : ReplyValue();
}

ReplyValue ReplyValue::value(const QString &key) const
{
    if (!isObject())
        return {};
    const std::size_t found = lastMember(*m_tape, m_index, key.toUtf8());
    return found ? child(found) : ReplyValue();
}

bool ReplyValue::contains(QLatin1StringView key) const
{
    return !value(key).isUndefined();
}

bool ReplyValue::contains(const QString &key) const
{
    return !value(key).isUndefined();
}

QStringList ReplyValue::keys() const
{
    QStringList result;
    for (const Member &member : members())
        result.append(decoded(member.key()));
    return result;
}

qsizetype ReplyValue::size() const
{
    const Type t = type();
    if (t != Type::Array && t != Type::Object)
        return 0;
    const Tape &tape = *m_tape;
    const std::size_t count = (tape.payload(m_index) >> 32) & 0xFF'FFFF;
    if (count < 0xFF'FFFF)
        return qsizetype(count);
    // The count saturates: a container this large is counted by walking it.
    qsizetype n = 0;
    const std::size_t step = t == Type::Object ? 1 : 0;
    for (std::size_t i = m_index + 1, end = tape.closing(m_index); i < end; i = tape.after(i + step))
        ++n;
    return n;
}

ReplyValue ReplyValue::at(qsizetype index) const
{
    if (!isArray() || index < 0)
        return {};
    const Tape &tape = *m_tape;
    for (std::size_t i = m_index + 1, end = tape.closing(m_index); i < end; i = tape.after(i)) {
        if (index-- == 0)
            return child(i);
    }
    return {};
}

qint64 ReplyValue::otherToInteger(qint64 defaultValue) const
{
    switch (kind()) {
    case 'u': {
        const std::uint64_t v = m_tape->uint64At(m_index);
        return v <= std::uint64_t(std::numeric_limits<qint64>::max()) ? qint64(v) : defaultValue;
    }
    case 'd': {
        const double d = m_tape->doubleAt(m_index);
        // Whole values inside the 64-bit range only (2^63 itself is outside).
        if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
        return defaultValue;
    }
    default:
        return defaultValue;
    }
}

QString ReplyValue::toString() const
{
    if (!isString())
        return {};
    const QUtf8StringView text = m_tape->text(m_index);
    // An empty text is an empty QString, not a null one: null means "not a text".
    return text.isEmpty() ? QStringLiteral("") : decoded(text);
}

void ReplyValue::readTexts(std::span<const TextRead> reads)
{
    qsizetype total = 0;
    int shared = 0;
    for (const TextRead &read : reads) {
        if (const qsizetype size = read.prefix.size() + read.text.size()) {
            total += size + 1;
            ++shared;
        }
    }
    if (shared == 0) {
        for (const TextRead &read : reads)
            *static_cast<QString *>(read.destination) = QStringLiteral("");
        return;
    }
    // Each QString holds a reference to the block, counted for it before any of them exists.
    using Block = QString::DataPointer;
    const auto [header, data] = textBlocks().take(total, shared);
    char16_t *at = data;
    for (const TextRead &read : reads) {
        const qsizetype prefixSize = read.prefix.size();
        if (prefixSize + read.text.size() == 0) {
            *static_cast<QString *>(read.destination) = QStringLiteral("");
            continue;
        }
        std::copy(read.prefix.utf16(), read.prefix.utf16() + prefixSize, at);
        const qsizetype n = decodeInto(at + prefixSize, read.text);
        if (n < 0) {
            // Not expected of a parsed reply: read by Qt, and the reference counted for it
            // given back (the last one frees a block of the record's own when no text went
            // into it).
            *static_cast<QString *>(read.destination) = read.prefix.toString() + decoded(read.text);
            if (!header->deref())
                QTypedArrayData<char16_t>::deallocate(header);
            continue;
        }
        at[prefixSize + n] = u'\0';
        *static_cast<QString *>(read.destination) = QString(Block(header, at, prefixSize + n));
        at += prefixSize + n + 1;
    }
}

void ReplyValue::readTextBlock(std::span<const TextRead> reads, std::uint64_t which, QString *block)
{
    Q_ASSERT(block->isNull());
    Q_ASSERT(reads.size() >= 64 || which >> reads.size() == 0);
    qsizetype total = 0;
    for (std::uint64_t left = which; left != 0; left &= left - 1) {
        const TextRead &read = reads[std::size_t(std::countr_zero(left))];
        if (const qsizetype size = read.prefix.size() + read.text.size())
            total += size + 1;
    }
    if (total == 0) {
        for (std::uint64_t left = which; left != 0; left &= left - 1)
            *static_cast<TextPlace *>(reads[std::size_t(std::countr_zero(left))].destination) = {0, 0};
        return;
    }
    // One reference for the record, counted before it exists.
    const auto [header, data] = textBlocks().take(total, 1);
    char16_t *at = data;
    for (std::uint64_t left = which; left != 0; left &= left - 1) {
        const TextRead &read = reads[std::size_t(std::countr_zero(left))];
        auto *const place = static_cast<TextPlace *>(read.destination);
        const qsizetype prefixSize = read.prefix.size();
        if (prefixSize + read.text.size() == 0) {
            *place = {0, 0};
            continue;
        }
        std::copy(read.prefix.utf16(), read.prefix.utf16() + prefixSize, at);
        // Units written past the text by the widening are the spare ones of the block, or
        // the room of the texts after it, written after it.
        qsizetype n = widenShortAscii(at + prefixSize, read.text) ? read.text.size() : decodeInto(at + prefixSize, read.text);
        if (n < 0) {
            // Not expected of a parsed reply: read by Qt, whose text is never longer than its
            // bytes (one replacement for each byte it cannot read), so it fits the room.
            const QString text = decoded(read.text);
            n = std::min(text.size(), read.text.size());
            std::copy(text.utf16(), text.utf16() + n, at + prefixSize);
        }
        at[prefixSize + n] = u'\0';
        *place = {quint32(at - data), qint32(prefixSize + n)};
        at += prefixSize + n + 1;
    }
    *block = QString(QString::DataPointer(header, data, at - data - 1));
}

QString ReplyValue::toString(QStringView prefix) const
{
    if (!isString())
        return {};
    const QUtf8StringView text = m_tape->text(m_index);
    QString result(prefix.size() + text.size(), Qt::Uninitialized);
    auto *const out = reinterpret_cast<char16_t *>(result.data());
    std::copy(prefix.utf16(), prefix.utf16() + prefix.size(), out);
    const qsizetype n = decodeInto(out + prefix.size(), text);
    if (n < 0)
        return prefix.toString() + decoded(text);
    result.resize(prefix.size() + n);
    return result;
}

QJsonValue ReplyValue::toJsonValue() const
{
    switch (type()) {
    case Type::Undefined:
        return QJsonValue(QJsonValue::Undefined);
    case Type::Null:
        return QJsonValue(QJsonValue::Null);
    case Type::Bool:
        return toBool();
    case Type::Integer:
        if (kind() == 'u' && m_tape->uint64At(m_index) > std::uint64_t(std::numeric_limits<qint64>::max()))
            return double(m_tape->uint64At(m_index));
        return toInteger();
    case Type::Double:
        return toDouble();
    case Type::String:
        return toString();
    case Type::Array: {
        QJsonArray array;
        for (const ReplyValue &element : *this)
            array.append(element.toJsonValue());
        return array;
    }
    case Type::Object: {
        QJsonObject object;
        for (const Member &member : members())
            object.insert(decoded(member.key()), member.value().toJsonValue());
        return object;
    }
    }
    return {};
}

QVariant ReplyValue::toVariant() const
{
    return toJsonValue().toVariant();
}

QByteArray ReplyValue::toArchive() const
{
    if (isUndefined())
        return {};
    Archive::Writer out;
    archiveReply(*this, out, 0);
    return out.take();
}

QByteArray ReplyValue::toJson() const
{
    if (isUndefined())
        return {};
    QByteArray out;
    writeReply(*this, out);
    return out;
}

ReplyValue::const_iterator ReplyValue::begin() const
{
    const_iterator it;
    if (!isArray())
        return it;
    it.m_value = child(m_index + 1);
    return it;
}

ReplyValue::const_iterator ReplyValue::end() const
{
    const_iterator it;
    if (!isArray())
        return it;
    it.m_value.m_index = m_tape->closing(m_index);
    return it;
}

ReplyValue::MemberRange ReplyValue::members() const
{
    MemberRange range;
    if (!isObject())
        return range;
    const std::size_t end = m_tape->closing(m_index);
    range.first.m_index = m_index + 1;
    range.first.m_end = end;
    range.first.m_member.m_value.m_tape = m_tape;
    range.first.load();
    range.last.m_index = end;
    range.last.m_end = end;
    return range;
}
