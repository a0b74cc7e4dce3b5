#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUtf8StringView>
#include <QVariant>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <span>

/// A read-only view of one value of a parsed service reply.
///
/// A reply is parsed once, into a compact form that is read in place; a ReplyValue is a
/// small handle into it that keeps the parsed reply alive, so it can be copied, stored and
/// handed on freely. Reading never fails: a missing member, an index out of range or a
/// value of another kind gives an undefined value (or the reading's zero value).
/// Numbers keep the kind they were written in: an integer literal reads as an integer,
/// any other number as a double.
///
/// Replies are read through this type rather than QJsonObject because Qt's JSON parser
/// builds a tree of small allocations: a large list reply took several times as long
/// to parse as the app takes to read its records. Qt's JSON types stay in use for what
/// the app writes (request bodies, caches) and for its own resource tables.
class ReplyValue
{
public:
    enum class Type { Undefined, Null, Bool, Integer, Double, String, Array, Object };

    /// An undefined value.
    ReplyValue() = default;

    /// Parses a JSON text (a leading byte-order mark is skipped). nullopt when it is not JSON.
    static std::optional<ReplyValue> parse(QByteArrayView json);
    /// The same for the bytes of a QByteArray, parsed in place when its allocation has
    /// kParseReadAhead bytes to spare past them (as a reply's gathered body has), copied
    /// to a buffer with that room otherwise. A template only so that a string literal
    /// still takes the view.
    template<typename Bytes>
        requires std::same_as<Bytes, QByteArray>
    static std::optional<ReplyValue> parse(const Bytes &json)
    {
        // Room past the bytes, not capacity() - size(): the bytes need not start the
        // allocation. Only read (Qt gives no const access to it).
        const qsizetype room = const_cast<QByteArray &>(json).data_ptr().freeSpaceAtEnd();
        return parse(QByteArrayView(json), room >= kParseReadAhead);
    }
    /// How far past a text's last byte the parser reads (never writes).
    static constexpr qsizetype kParseReadAhead = 64;
    /// The same value, read from Qt's JSON types (stored data, tests). Undefined stays undefined.
    static ReplyValue fromJson(const QJsonValue &value);

    Type type() const
    {
        switch (kind()) {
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
    bool isUndefined() const { return !m_tape; }
    bool isNull() const { return kind() == 'n'; }
    bool isBool() const { return kind() == 't' || kind() == 'f'; }
    /// An integer or a double.
    bool isNumber() const { return kind() == 'l' || kind() == 'u' || kind() == 'd'; }
    bool isString() const { return kind() == '"'; }
    bool isArray() const { return kind() == '['; }
    bool isObject() const { return kind() == '{'; }

    /// An object's member, or undefined (also when this is not an object); a key written
    /// twice gives its last value. A lookup scans the members: to read many members of a
    /// large object, walk members() once instead.
    ReplyValue value(QLatin1StringView key) const;
    ReplyValue value(const QString &key) const;
    ReplyValue operator[](QLatin1StringView key) const { return value(key); }
    /// True when this is an object with a member @p key (whatever its value, null included).
    bool contains(QLatin1StringView key) const;
    bool contains(const QString &key) const;
    /// An object's keys in the reply's order.
    QStringList keys() const;

    /// The elements of an array or the members of an object; 0 for anything else.
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    /// An array's element, or undefined.
    ReplyValue at(qsizetype index) const;

    /// A bool as itself; @p defaultValue for anything else.
    bool toBool(bool defaultValue = false) const
    {
        return kind() == 't' ? true : kind() == 'f' ? false : defaultValue;
    }
    /// An integer, or a double with a whole value in range; @p defaultValue for anything else.
    qint64 toInteger(qint64 defaultValue = 0) const
    {
        return kind() == 'l' ? m_tape->int64At(m_index) : otherToInteger(defaultValue);
    }
    /// Any number; @p defaultValue for anything else.
    double toDouble(double defaultValue = 0) const
    {
        switch (kind()) {
        case 'l':
            return double(m_tape->int64At(m_index));
        case 'u':
            return double(m_tape->uint64At(m_index));
        case 'd':
            return m_tape->doubleAt(m_index);
        default:
            return defaultValue;
        }
    }
    /// A string; a null QString for anything else.
    QString toString() const;
    /// A string after @p prefix, both in one allocation (an address of a base and a path);
    /// a null QString for anything else.
    QString toString(QStringView prefix) const;
    /// A string's UTF-8 bytes, valid while this value (or its reply) lives; empty otherwise.
    QUtf8StringView utf8() const { return isString() ? m_tape->text(m_index) : QUtf8StringView(); }

    /// A text of a reply (a string value's utf8()) and where it goes, after a prefix of
    /// the reader's (an address after its base; valid until the texts are read).
    struct TextRead
    {
        QUtf8StringView text;
        void *destination; // a QString (readTexts()) or a TextPlace (readTextBlock())
        QStringView prefix = {};
    };
    /// A text's place in a record's block of texts (readTextBlock()): a size of -1 is a null
    /// text, 0 the empty one (neither has a place in the block).
    struct TextPlace
    {
        quint32 at = 0;
        qint32 size = -1;
    };
    /// Decodes texts of a reply into their destinations, as toString() (or, with a prefix,
    /// toString(prefix)) reads each, into blocks of a few KiB that the records read one after
    /// another on a thread share. Each is an ordinary QString (changed, it is copied first); a
    /// block is freed with the last of its texts, once the thread has moved on to the next.
    static void readTexts(std::span<const TextRead> reads);
    /// As readTexts(), for a record that keeps its texts in one block and a place for each:
    /// the block is cut from the same blocks of a few KiB, and @p block (null before) holds
    /// the record's one reference to it, its first text to its last. The texts read are
    /// those of @p reads whose bits are set in @p which, in their order (a record's table
    /// keeps one entry for each of its members, read or not). Each text is one of a parsed
    /// reply's own, which may be read a little past its end.
    static void readTextBlock(std::span<const TextRead> reads, std::uint64_t which, QString *block);

    /// This value as compact JSON text (a null QByteArray when undefined).
    QByteArray toJson() const;
    /// This value as the keyed archive (Archive) of toVariant(), written from the reply as
    /// it is: empty when undefined or deeper than the archive keeps.
    QByteArray toArchive() const;
    /// This value in Qt's JSON types, for code that stores it.
    QJsonValue toJsonValue() const;
    QVariant toVariant() const;

    class const_iterator;
    class Member;
    class member_iterator;
    struct MemberRange;
    /// Iterates an array's elements (nothing for any other value).
    const_iterator begin() const;
    const_iterator end() const;
    /// Iterates an object's members in the reply's order (nothing for any other value).
    MemberRange members() const;

private:
    // A record's table reads the tape directly: lending the reply for each member
    // read rather than taking a count on it.
    friend class ReplyFieldReader;

    // The parsed reply is read in place: simdjson's tape, one 64-bit word per value (two
    // for numbers), the kind in the top byte and a payload below it. Containers point past
    // their closing word, strings into a buffer where each text is its 32-bit length, the
    // UTF-8 bytes and a NUL. The readings below are inline because a list's decoder runs
    // them for every member of every record.
    struct Tape
    {
        static constexpr std::uint64_t kPayloadMask = 0x00FF'FFFF'FFFF'FFFF;

        const std::uint64_t *words = nullptr;
        const std::uint8_t *strings = nullptr;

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
    // The parser's buffers behind a Tape.
    struct Document;

    // @p readable: kParseReadAhead bytes past @p json may be read.
    static std::optional<ReplyValue> parse(QByteArrayView json, bool readable);

    ReplyValue(std::shared_ptr<const Tape> tape, std::size_t index) : m_tape(std::move(tape)), m_index(index) {}
    ReplyValue child(std::size_t index) const { return ReplyValue(m_tape, index); }
    qint64 otherToInteger(qint64 defaultValue) const;
    static std::size_t lastMember(const Tape &tape, std::size_t object, QByteArrayView key);
    // The kind of this value's first word; 0 when undefined.
    char kind() const { return m_tape ? m_tape->kind(m_index) : '\0'; }

    // The parsed reply and this value's place in it.
    std::shared_ptr<const Tape> m_tape;
    std::size_t m_index = 0;
};

/// An array's element is the iterator's own value, moved along the array: a loop over a
/// long list takes no count on the reply for each element. A reference to it is valid
/// until the iterator moves on; a copy (a ReplyValue) is valid for as long as it lives.
class ReplyValue::const_iterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ReplyValue;
    using difference_type = std::ptrdiff_t;
    using pointer = const ReplyValue *;
    using reference = const ReplyValue &;

    const_iterator() = default;
    const ReplyValue &operator*() const { return m_value; }
    const ReplyValue *operator->() const { return &m_value; }
    const_iterator &operator++()
    {
        m_value.m_index = m_value.m_tape->after(m_value.m_index);
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const const_iterator &other) const { return m_value.m_index == other.m_value.m_index; }

private:
    friend class ReplyValue;
    ReplyValue m_value; // the end's holds no reply
};

/// One member of an object: its key (UTF-8, valid while the reply lives) and its value.
class ReplyValue::Member
{
public:
    QUtf8StringView key() const { return m_key; }
    /// The key is @p name (ASCII, as the service's keys are): a decoder's cheap test.
    bool hasKey(QLatin1StringView name) const
    {
        return m_key.size() == name.size() && std::memcmp(m_key.data(), name.data(), std::size_t(name.size())) == 0;
    }
    const ReplyValue &value() const { return m_value; }

private:
    friend class ReplyValue;
    QUtf8StringView m_key;
    ReplyValue m_value;
};

class ReplyValue::member_iterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Member;
    using difference_type = std::ptrdiff_t;
    using pointer = const Member *;
    using reference = const Member &;

    member_iterator() = default;
    const Member &operator*() const { return m_member; }
    const Member *operator->() const { return &m_member; }
    member_iterator &operator++()
    {
        m_index = m_member.m_value.m_tape->after(m_index + 1);
        load();
        return *this;
    }
    friend bool operator==(const member_iterator &a, const member_iterator &b) { return a.m_index == b.m_index; }

private:
    friend class ReplyValue;
    void load()
    {
        if (m_index >= m_end)
            return;
        m_member.m_key = m_member.m_value.m_tape->text(m_index);
        m_member.m_value.m_index = m_index + 1;
    }
    std::size_t m_index = 0; // the tape index of the current key
    std::size_t m_end = 0;
    Member m_member;
};

struct ReplyValue::MemberRange
{
    member_iterator first, last;
    member_iterator begin() const { return first; }
    member_iterator end() const { return last; }
};
