#include "replyvalue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <limits>

// The parsed reply is simdjson's tape: one 64-bit word per value (two for numbers), the
// type in the top byte and a payload below it. Containers point past their closing word,
// strings into a buffer where each text is its 32-bit length, the UTF-8 bytes and a NUL.
// A ReplyValue is the index of its first word, so reading never copies the reply.
struct ReplyValue::Document
{
    simdjson::dom::document dom;
};

namespace {

constexpr std::uint64_t kPayloadMask = 0x00FF'FFFF'FFFF'FFFF;
// A parser keeps buffers sized to the largest text it has read; one that grew past this
// after a large reply is let go, so a single large reply does not pin its memory.
constexpr std::size_t kKeptParserCapacity = 256 * 1024;

struct Tape
{
    const std::uint64_t *words;
    const std::uint8_t *strings;

    char kind(std::size_t i) const { return char(words[i] >> 56); }
    std::uint64_t payload(std::size_t i) const { return words[i] & kPayloadMask; }
    // The index of the value after the one at @p i (past a container's closing word).
    std::size_t after(std::size_t i) const
    {
        switch (kind(i)) {
        case '[':
        case '{':
            return std::uint32_t(words[i]);
        case 'l':
        case 'u':
        case 'd':
            return i + 2;
        default:
            return i + 1;
        }
    }
    // A container's closing word.
    std::size_t closing(std::size_t i) const { return std::size_t(std::uint32_t(words[i])) - 1; }
    QUtf8StringView text(std::size_t i) const
    {
        const std::uint8_t *at = strings + payload(i);
        std::uint32_t length;
        std::memcpy(&length, at, sizeof length);
        return QUtf8StringView(reinterpret_cast<const char *>(at + sizeof length), qsizetype(length));
    }
    std::int64_t int64At(std::size_t i) const
    {
        std::int64_t v;
        std::memcpy(&v, &words[i + 1], sizeof v);
        return v;
    }
    std::uint64_t uint64At(std::size_t i) const { return words[i + 1]; }
    double doubleAt(std::size_t i) const
    {
        double v;
        std::memcpy(&v, &words[i + 1], sizeof v);
        return v;
    }
};

Tape tapeOf(const simdjson::dom::document &dom)
{
    return Tape{dom.tape.get(), dom.string_buf.get()};
}

QByteArrayView withoutByteOrderMark(QByteArrayView json)
{
    if (json.startsWith("\xEF\xBB\xBF"))
        json = json.sliced(3);
    return json;
}

bool parseInto(simdjson::dom::document &document, QByteArrayView json)
{
    if (json.isEmpty())
        return false; // not JSON; and the parser would copy from a null pointer
    thread_local auto parser = std::make_unique<simdjson::dom::parser>();
    simdjson::dom::element root;
    const auto error = parser->parse_into_document(document, json.data(), std::size_t(json.size())).get(root);
    if (parser->capacity() > kKeptParserCapacity)
        parser = std::make_unique<simdjson::dom::parser>();
    return error == simdjson::SUCCESS;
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
    case QJsonValue::String: {
        out += '"';
        for (const char c : value.toString().toUtf8()) {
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
        return;
    }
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

// A text as it stands. Qt's UTF-8 decoding drops a leading byte-order mark, which in a
// reply's text is a character like any other: such marks are kept by hand.
bool startsWithByteOrderMark(QByteArrayView bytes)
{
    return bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF';
}

QString decoded(QUtf8StringView text)
{
    QByteArrayView bytes(text.data(), text.size());
    // Tested by hand: this runs for every text of a reply, and the library's test is a call.
    if (!startsWithByteOrderMark(bytes))
        return QString::fromUtf8(bytes);
    QString marks;
    while (startsWithByteOrderMark(bytes)) {
        marks += QChar(0xFEFF);
        bytes = bytes.sliced(3);
    }
    return marks + QString::fromUtf8(bytes);
}

bool sameKey(QUtf8StringView a, QByteArrayView b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), std::size_t(b.size())) == 0;
}

// The tape index of the value of the object's member @p key, or 0 when there is none. A key
// written twice reads as its last value, as Qt's JSON types and the one-pass decoders
// (members()) read it, so every reading of one reply agrees.
std::size_t lastMember(const Tape &tape, std::size_t object, QByteArrayView key)
{
    std::size_t found = 0;
    for (std::size_t i = object + 1, end = tape.closing(object); i < end; i = tape.after(i + 1)) {
        if (sameKey(tape.text(i), key))
            found = i + 1;
    }
    return found;
}

} // namespace

std::optional<ReplyValue> ReplyValue::parse(QByteArrayView json)
{
    json = withoutByteOrderMark(json);
    auto document = std::make_shared<Document>();
    if (!parseInto(document->dom, json)) {
        // Qt's parser takes a few texts this one refuses (integers beyond 64 bits, which it
        // reads as doubles); such a reply is read as Qt reads it rather than refused.
        QJsonParseError error;
        const QJsonDocument qt = QJsonDocument::fromJson(json.toByteArray(), &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        QByteArray text;
        writeJson(qt.isArray() ? QJsonValue(qt.array()) : QJsonValue(qt.object()), text);
        if (!parseInto(document->dom, text))
            return std::nullopt;
    }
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

ReplyValue::Type ReplyValue::type() const
{
    if (!m_document)
        return Type::Undefined;
    switch (tapeOf(m_document->dom).kind(m_index)) {
    case 'n':
        return Type::Null;
    case 't':
    case 'f':
        return Type::Bool;
    case 'l':
    case 'u':
        return Type::Integer;
    case 'd':
        return Type::Double;
    case '"':
        return Type::String;
    case '[':
        return Type::Array;
    case '{':
        return Type::Object;
    default:
        return Type::Undefined;
    }
}

bool ReplyValue::isNumber() const
{
    const Type t = type();
    return t == Type::Integer || t == Type::Double;
}

ReplyValue ReplyValue::value(QLatin1StringView key) const
{
    // Keys are compared as bytes: a Latin-1 key is its UTF-8 when it is ASCII, as every
    // key of the service is.
    if (!isObject())
        return {};
    const std::size_t found = lastMember(tapeOf(m_document->dom), m_index, QByteArrayView(key.data(), key.size()));
    return found ? child(found) : ReplyValue();
}

ReplyValue ReplyValue::value(const QString &key) const
{
    if (!isObject())
        return {};
    const std::size_t found = lastMember(tapeOf(m_document->dom), m_index, key.toUtf8());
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
    const Tape tape = tapeOf(m_document->dom);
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
    const Tape tape = tapeOf(m_document->dom);
    for (std::size_t i = m_index + 1, end = tape.closing(m_index); i < end; i = tape.after(i)) {
        if (index-- == 0)
            return child(i);
    }
    return {};
}

bool ReplyValue::toBool(bool defaultValue) const
{
    if (!m_document)
        return defaultValue;
    switch (tapeOf(m_document->dom).kind(m_index)) {
    case 't':
        return true;
    case 'f':
        return false;
    default:
        return defaultValue;
    }
}

qint64 ReplyValue::toInteger(qint64 defaultValue) const
{
    if (!m_document)
        return defaultValue;
    const Tape tape = tapeOf(m_document->dom);
    switch (tape.kind(m_index)) {
    case 'l':
        return tape.int64At(m_index);
    case 'u': {
        const std::uint64_t v = tape.uint64At(m_index);
        return v <= std::uint64_t(std::numeric_limits<qint64>::max()) ? qint64(v) : defaultValue;
    }
    case 'd': {
        const double d = tape.doubleAt(m_index);
        // Whole values inside the 64-bit range only (2^63 itself is outside).
        if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
        return defaultValue;
    }
    default:
        return defaultValue;
    }
}

double ReplyValue::toDouble(double defaultValue) const
{
    if (!m_document)
        return defaultValue;
    const Tape tape = tapeOf(m_document->dom);
    switch (tape.kind(m_index)) {
    case 'l':
        return double(tape.int64At(m_index));
    case 'u':
        return double(tape.uint64At(m_index));
    case 'd':
        return tape.doubleAt(m_index);
    default:
        return defaultValue;
    }
}

QUtf8StringView ReplyValue::utf8() const
{
    if (!isString())
        return {};
    return tapeOf(m_document->dom).text(m_index);
}

QString ReplyValue::toString() const
{
    if (!isString())
        return {};
    const QUtf8StringView text = tapeOf(m_document->dom).text(m_index);
    // An empty text is an empty QString, not a null one: null means "not a text".
    return text.isEmpty() ? QStringLiteral("") : decoded(text);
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
    case Type::Integer: {
        const Tape tape = tapeOf(m_document->dom);
        if (tape.kind(m_index) == 'u' && tape.uint64At(m_index) > std::uint64_t(std::numeric_limits<qint64>::max()))
            return double(tape.uint64At(m_index));
        return toInteger();
    }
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

QByteArray ReplyValue::toJson() const
{
    if (isUndefined())
        return {};
    QByteArray out;
    writeJson(toJsonValue(), out);
    return out;
}

ReplyValue::const_iterator ReplyValue::begin() const
{
    const_iterator it;
    if (!isArray())
        return it;
    it.m_document = m_document;
    it.m_index = m_index + 1;
    return it;
}

ReplyValue::const_iterator ReplyValue::end() const
{
    const_iterator it;
    if (!isArray())
        return it;
    it.m_index = tapeOf(m_document->dom).closing(m_index);
    return it;
}

ReplyValue::const_iterator &ReplyValue::const_iterator::operator++()
{
    m_index = tapeOf(m_document->dom).after(m_index);
    return *this;
}

ReplyValue::MemberRange ReplyValue::members() const
{
    MemberRange range;
    if (!isObject())
        return range;
    const std::size_t end = tapeOf(m_document->dom).closing(m_index);
    range.first.m_index = m_index + 1;
    range.first.m_end = end;
    range.first.m_member.m_value.m_document = m_document;
    range.first.load();
    range.last.m_index = end;
    range.last.m_end = end;
    return range;
}

void ReplyValue::member_iterator::load()
{
    if (m_index >= m_end)
        return;
    const Tape tape = tapeOf(m_member.m_value.m_document->dom);
    m_member.m_key = tape.text(m_index);
    m_member.m_value.m_index = m_index + 1;
}

ReplyValue::member_iterator &ReplyValue::member_iterator::operator++()
{
    m_index = tapeOf(m_member.m_value.m_document->dom).after(m_index + 1);
    load();
    return *this;
}
