#pragma once

#include "nullreplace.h"
#include "replyvalue.h"

#include <QLatin1StringView>
#include <QString>

#include <cstddef>
#include <initializer_list>

/// The most entries a table of readFields() holds.
inline constexpr std::size_t kMaxReplyFields = 48;

/// What a table read does with a member whose value is the JSON null.
enum class ReplyNulls {
    Read, ///< read like any other value: the reading's zero value
    Skip, ///< left alone, as a missing member: the destination keeps its value
};

/// One entry of a reply record's table: a member's key and where its value goes, read by
/// the null-safe reading of the destination's type (intValueOf(), textValueOf(), ...) or
/// by a reading of the decoder's own.
class ReplyField
{
public:
    template<typename T>
    using Reading = T (*)(const ReplyValue &);

    ReplyField(QLatin1StringView key, int &destination) : ReplyField(key, &destination, Kind::Int) {}
    ReplyField(QLatin1StringView key, qint64 &destination) : ReplyField(key, &destination, Kind::Int64) {}
    ReplyField(QLatin1StringView key, double &destination) : ReplyField(key, &destination, Kind::Double) {}
    ReplyField(QLatin1StringView key, float &destination) : ReplyField(key, &destination, Kind::Float) {}
    ReplyField(QLatin1StringView key, bool &destination) : ReplyField(key, &destination, Kind::Bool) {}
    ReplyField(QLatin1StringView key, QString &destination) : ReplyField(key, &destination, Kind::Text) {}
    /// The value itself, for a member the decoder reads later (a nested object, a value
    /// read with another member).
    ReplyField(QLatin1StringView key, ReplyValue &destination) : ReplyField(key, &destination, Kind::Value) {}

    template<typename T>
    ReplyField(QLatin1StringView key, T &destination, Reading<T> reading)
        : m_key(key),
          m_destination(&destination),
          m_kind(Kind::Reading),
          m_reading(reinterpret_cast<void (*)()>(reading)),
          m_assign([](void *to, void (*read)(), const ReplyValue &value) {
              *static_cast<T *>(to) = reinterpret_cast<Reading<T>>(read)(value);
          })
    {
    }

private:
    friend void readFields(const ReplyValue &, std::initializer_list<ReplyField>, ReplyNulls);
    // The destination's type: the readings of nullreplace.h are called directly, the
    // decoder's own through m_reading.
    enum class Kind : unsigned char { Int, Int64, Double, Float, Bool, Text, Value, Reading };

    ReplyField(QLatin1StringView key, void *destination, Kind kind) : m_key(key), m_destination(destination), m_kind(kind)
    {
    }
    void read(const ReplyValue &value) const;

    QLatin1StringView m_key;
    void *m_destination;
    Kind m_kind;
    // Set for Kind::Reading only: a table is made for every record read.
    void (*m_reading)();
    void (*m_assign)(void *, void (*)(), const ReplyValue &);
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
