#pragma once

#include "nullreplace.h"
#include "replyvalue.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

/// The most entries a table of readFields() holds.
inline constexpr std::size_t kMaxReplyFields = 48;

/// What a table read does with a member whose value is the JSON null.
enum class ReplyNulls {
    Read, ///< read like any other value: the reading's zero value
    Skip, ///< left alone, as a missing member: the destination keeps its value
};

/// One entry of a reply record's table: a member's key and where its value goes, read by
/// the null-safe reading of the destination's type (intValueOf(), textValueOf(), ...) or
/// by a reading of the decoder's own. The destination is a variable (readFields()) or a
/// data member of a record (ReplyTable).
class ReplyField
{
public:
    template<typename T>
    using Reading = T (*)(const ReplyValue &);

    /// A destination of one of the types read: int, qint64, double, float, bool, QString,
    /// or ReplyValue (the value itself, for a member the decoder reads later: a nested
    /// object, a value read with another member).
    template<typename T>
    ReplyField(QLatin1StringView key, T &destination) : ReplyField(key, addressOf(destination), kindOf<T>())
    {
    }
    template<typename T>
    ReplyField(QLatin1StringView key, T &destination, Reading<T> reading) : ReplyField(key, addressOf(destination), reading)
    {
    }

    /// The prefix a text is read after (an address after its base), or a null view for a
    /// value that gives no text: its destination then holds the empty text. The prefix
    /// stays valid until the record is read; the text and its prefix join the record's
    /// block of texts.
    using Prefix = QStringView (*)(const ReplyValue &);
    ReplyField(QLatin1StringView key, QString &destination, Prefix prefix) : ReplyField(key, addressOf(destination), prefix)
    {
    }

protected:
    // The destination's type: the readings of nullreplace.h are called directly, the
    // decoder's own through m_reading.
    // Placed and PlacedPrefixed are Text and Prefixed for a record that keeps its texts in
    // one block: the destination is the text's ReplyValue::TextPlace.
    enum class Kind : unsigned char { Int, Int64, Double, Float, Bool, Text, Value, Reading, Prefixed, Placed, PlacedPrefixed };

    template<typename T>
    static constexpr Kind kindOf()
    {
        if constexpr (std::is_same_v<T, int>)
            return Kind::Int;
        else if constexpr (std::is_same_v<T, qint64>)
            return Kind::Int64;
        else if constexpr (std::is_same_v<T, double>)
            return Kind::Double;
        else if constexpr (std::is_same_v<T, float>)
            return Kind::Float;
        else if constexpr (std::is_same_v<T, bool>)
            return Kind::Bool;
        else if constexpr (std::is_same_v<T, QString>)
            return Kind::Text;
        else if constexpr (std::is_same_v<T, ReplyValue>)
            return Kind::Value;
        else
            static_assert(sizeof(T) == 0, "a destination of this type needs a reading of its own");
    }
    template<typename T>
    static std::uintptr_t addressOf(T &destination)
    {
        return reinterpret_cast<std::uintptr_t>(std::addressof(destination));
    }
    // A pointer to a data member is the member's offset in its object in the C++ ABI every
    // compiler of this build follows (Itanium): a record's table holds offsets.
    template<typename Record, typename T>
    static std::uintptr_t offsetOf(T Record::*member)
    {
        static_assert(sizeof member == sizeof(std::ptrdiff_t));
        return std::uintptr_t(std::bit_cast<std::ptrdiff_t>(member));
    }

    ReplyField(QLatin1StringView key, std::uintptr_t at, Kind kind) : m_key(key), m_at(at), m_kind(kind) {}
    template<typename T>
    ReplyField(QLatin1StringView key, std::uintptr_t at, Reading<T> reading)
        : m_key(key),
          m_at(at),
          m_kind(Kind::Reading),
          m_reading(reinterpret_cast<void (*)()>(reading)),
          m_assign([](void *to, void (*read)(), const ReplyValue &value) {
              *static_cast<T *>(to) = reinterpret_cast<Reading<T>>(read)(value);
          })
    {
        // A reading is given a value that lends the reply rather than holds it.
        static_assert(!std::is_same_v<T, ReplyValue>, "a value is kept with a ReplyValue destination");
    }

    ReplyField(QLatin1StringView key, std::uintptr_t at, Prefix prefix, Kind kind = Kind::Prefixed)
        : m_key(key), m_at(at), m_kind(kind), m_reading(reinterpret_cast<void (*)()>(prefix))
    {
    }

private:
    friend class ReplyFieldReader;

    // The key as a reply's parsed text holds it: its 32-bit length, then its bytes. Compared
    // a word at a time against @p at, where such a text starts: the first word takes the
    // length and the first bytes together, the last the key's end; a key of up to 12 bytes
    // needs no other.
    struct KeyWords
    {
        std::uint64_t head = 0;
        std::uint64_t headMask = 0;
        std::uint64_t tail = 0;
    };
    static KeyWords wordsOf(QLatin1StringView key);
    bool keyIs(const std::uint8_t *at) const;

    QLatin1StringView m_key;
    KeyWords m_words = wordsOf(m_key);
    // The destination: its address, or its offset in a record (added to the record's address).
    std::uintptr_t m_at;
    Kind m_kind;
    // Set for Kind::Reading (the reading) and Kind::Prefixed (the Prefix) only.
    void (*m_reading)() = nullptr;
    void (*m_assign)(void *, void (*)(), const ReplyValue &) = nullptr;
};

/// Reads a record's members into the destinations of @p fields in one pass over the
/// object: each member whose key is in the table is read into its destination (a key
/// written twice: its last value), other members and a value that is not an object are
/// left alone, so a destination keeps what it held when its key is missing. A JSON null
/// is read as @p nulls says.
///
/// Records of one list usually give their members in the same order: a table in that
/// order finds each key at the first comparison (or after a few, where members are
/// missing). The table holds each key once, at most kMaxReplyFields of them. The texts of
/// a record are decoded together, into one allocation (ReplyValue::readTexts()).
void readFields(const ReplyValue &object, std::initializer_list<ReplyField> fields, ReplyNulls nulls = ReplyNulls::Read);

/// The reading of a table: each destination at @p base plus its entry's place (0 for a
/// table of variables); @p block, where the record keeps its texts in one block, the place
/// of that block (see ReplyTable).
void readTable(const ReplyValue &object, std::span<const ReplyField> fields, std::uintptr_t base, ReplyNulls nulls,
               std::uintptr_t block = 0);

/// A record type's table of readFields(), made once (a static of the decoder) and read
/// for every record: keys to data members of @p Record.
///
///     static const ReplyTable<Member> table{{"user_id"_L1, &Member::m_userId}, ...};
///     table.read(dic, *this);
template<typename Record>
class ReplyTable
{
public:
    /// A key and the data member its value goes to, as ReplyField takes a variable.
    class Field : public ReplyField
    {
    public:
        template<typename T>
        Field(QLatin1StringView key, T Record::*member) : ReplyField(key, offsetOf(member), kindOf<T>())
        {
        }
        template<typename T>
        Field(QLatin1StringView key, T Record::*member, Reading<T> reading) : ReplyField(key, offsetOf(member), reading)
        {
        }
        Field(QLatin1StringView key, QString Record::*member, Prefix prefix) : ReplyField(key, offsetOf(member), prefix)
        {
        }
        /// A text kept in the record's block of texts (a table made with that block), its
        /// place the @p index th of @p places.
        template<std::size_t N>
        Field(QLatin1StringView key, std::array<ReplyValue::TextPlace, N> Record::*places, std::size_t index)
            : ReplyField(key, placeAt(places, index), Kind::Placed)
        {
        }
        template<std::size_t N>
        Field(QLatin1StringView key, std::array<ReplyValue::TextPlace, N> Record::*places, std::size_t index,
              Prefix prefix)
            : ReplyField(key, placeAt(places, index), prefix, Kind::PlacedPrefixed)
        {
        }

    private:
        friend class ReplyTable;
        static std::uintptr_t blockAt(QString Record::*block) { return offsetOf(block); }
        template<std::size_t N>
        static std::uintptr_t placeAt(std::array<ReplyValue::TextPlace, N> Record::*places, std::size_t index)
        {
            Q_ASSERT(index < N);
            return offsetOf(places) + index * sizeof(ReplyValue::TextPlace);
        }
    };
    static_assert(sizeof(Field) == sizeof(ReplyField));

    ReplyTable(std::initializer_list<Field> fields, ReplyNulls nulls = ReplyNulls::Read)
        : m_fields(fields.begin(), fields.end()), m_nulls(nulls)
    {
    }
    /// A table whose TextPlace entries place their texts in @p block, one block of texts that
    /// the record holds a single reference to (ReplyValue::readTextBlock()). Such a record is
    /// read once, fresh: its block null and every place unset.
    ReplyTable(std::initializer_list<Field> fields, QString Record::*block)
        : m_fields(fields.begin(), fields.end()), m_nulls(ReplyNulls::Read), m_block(Field::blockAt(block))
    {
    }

    /// Reads @p object's members into @p record, as readFields() does.
    void read(const ReplyValue &object, Record &record) const
    {
        const auto base = reinterpret_cast<std::uintptr_t>(std::addressof(record));
        readTable(object, m_fields, base, m_nulls, m_block == kNoBlock ? 0 : base + m_block);
    }

private:
    static constexpr std::uintptr_t kNoBlock = ~std::uintptr_t(0);

    std::vector<ReplyField> m_fields;
    ReplyNulls m_nulls;
    std::uintptr_t m_block = kNoBlock;
};
