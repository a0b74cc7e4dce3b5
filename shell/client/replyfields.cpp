#include "replyfields.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace {

template<typename Word>
Word wordAt(const char *p)
{
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Keys are short: compared a word at a time (overlapping words at the end), never by a
// call to memcmp, which costs more than the comparison itself.
Q_ALWAYS_INLINE bool sameKey(QUtf8StringView key, QLatin1StringView name)
{
    const qsizetype n = name.size();
    if (key.size() != n)
        return false;
    const char *a = key.data();
    const char *b = name.data();
    if (n >= 8) {
        for (qsizetype i = 0; i + 8 < n; i += 8) {
            if (wordAt<std::uint64_t>(a + i) != wordAt<std::uint64_t>(b + i))
                return false;
        }
        return wordAt<std::uint64_t>(a + n - 8) == wordAt<std::uint64_t>(b + n - 8);
    }
    if (n >= 4)
        return wordAt<std::uint32_t>(a) == wordAt<std::uint32_t>(b)
               && wordAt<std::uint32_t>(a + n - 4) == wordAt<std::uint32_t>(b + n - 4);
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The order in which the last records read with a table gave their members: the records of
// one list give them in one order, which need not be the table's. Entry i's successor is
// the one that followed it (next[i + 1]; next[0] is the first). It only says which entry to
// try first, so a stale or foreign order costs a comparison, never a wrong read.
struct LearnedOrder
{
    const char *table = nullptr; // the table's first key
    std::size_t count = 0;
    std::array<std::uint8_t, kMaxReplyFields + 1> next{};

    void startIfAnother(QLatin1StringView firstKey, std::size_t size)
    {
        if (table == firstKey.data() && count == size)
            return;
        table = firstKey.data();
        count = size;
        for (std::size_t i = 0; i < next.size(); ++i)
            next[i] = std::uint8_t(i); // the table's own order
    }
};

thread_local LearnedOrder t_order;

} // namespace

void ReplyField::read(const ReplyValue &value) const
{
    switch (m_kind) {
    case Kind::Int:
        // Most numbers of a list are integers in range: read without the lenient detour.
        if (value.type() == ReplyValue::Type::Integer) {
            constexpr qint64 outside = std::numeric_limits<qint64>::min();
            const qint64 v = value.toInteger(outside);
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                *static_cast<int *>(m_destination) = int(v);
                return;
            }
        }
        *static_cast<int *>(m_destination) = intValueOf(value);
        return;
    case Kind::Int64:
        *static_cast<qint64 *>(m_destination) = int64ValueOf(value);
        return;
    case Kind::Double:
        *static_cast<double *>(m_destination) = value.isNumber() ? value.toDouble() : doubleValueOf(value);
        return;
    case Kind::Float:
        *static_cast<float *>(m_destination) = float(value.isNumber() ? value.toDouble() : doubleValueOf(value));
        return;
    case Kind::Bool:
        *static_cast<bool *>(m_destination) = boolValueOf(value);
        return;
    case Kind::Text:
        *static_cast<QString *>(m_destination) = textValueOf(value);
        return;
    case Kind::Value:
        *static_cast<ReplyValue *>(m_destination) = value;
        return;
    case Kind::Reading:
        m_assign(m_destination, m_reading, value);
        return;
    }
}

void readFields(const ReplyValue &object, std::initializer_list<ReplyField> fields, ReplyNulls nulls)
{
    static_assert(kMaxReplyFields <= 64 && kMaxReplyFields < 0xFF);
    const ReplyField *const first = fields.begin();
    const ReplyField *const last = fields.end();
    const std::size_t count = fields.size();
    Q_ASSERT(count <= kMaxReplyFields);
    // Each key is first tried against the entry that followed the previous one in the last
    // record (or in the table), and looked for in the whole table only when that fails: a
    // member the table does not hold, or a record in another order than the last.
    const bool learn = count > 0 && count <= kMaxReplyFields;
    LearnedOrder &order = t_order;
    if (learn)
        order.startIfAnother(first->m_key, count);
    std::size_t previous = 0; // the place in order.next: 0 at the start, i + 1 after entry i
    // Texts wait for the end of the pass, to be decoded together; one per entry, so a key
    // written twice keeps its last value.
    struct Text
    {
        const char *data;
        qsizetype size;
    };
    std::array<Text, kMaxReplyFields> texts; // read where pending says
    std::uint64_t pending = 0;
    // Walked in place: a copy of the iterator would take a reference to the reply.
    ReplyValue::MemberRange range = object.members();
    for (ReplyValue::member_iterator &at = range.first; at != range.last; ++at) {
        const ReplyValue::Member &member = *at;
        const QUtf8StringView key = member.key();
        const ReplyField *field = nullptr;
        const std::size_t guess = learn ? order.next[previous] : count;
        if (guess < count && sameKey(key, first[guess].m_key)) {
            field = first + guess;
        } else {
            for (const ReplyField *f = first; f != last; ++f) {
                if (sameKey(key, f->m_key)) {
                    field = f;
                    break;
                }
            }
            if (!field)
                continue;
            if (learn)
                order.next[previous] = std::uint8_t(field - first);
        }
        const std::size_t i = std::size_t(field - first);
        previous = i + 1;
        const ReplyValue &value = member.value();
        if (nulls == ReplyNulls::Skip && value.isNull())
            continue;
        if (field->m_kind == ReplyField::Kind::Text && i < kMaxReplyFields) {
            const std::uint64_t bit = std::uint64_t(1) << i;
            const QUtf8StringView text = value.utf8();
            if (!text.isEmpty()) {
                texts[i] = {text.data(), text.size()};
                pending |= bit;
                continue;
            }
            pending &= ~bit;
        }
        field->read(value);
    }
    if (pending == 0)
        return;
    // Built in place: a table of empty reads would cost more than the reads themselves.
    alignas(ReplyValue::TextRead) std::byte storage[kMaxReplyFields * sizeof(ReplyValue::TextRead)];
    auto *const reads = reinterpret_cast<ReplyValue::TextRead *>(storage);
    std::size_t texted = 0;
    for (; pending != 0; pending &= pending - 1) {
        const auto i = std::size_t(std::countr_zero(pending));
        new (reads + texted++) ReplyValue::TextRead{QUtf8StringView(texts[i].data, texts[i].size),
                                                    static_cast<QString *>(first[i].m_destination)};
    }
    ReplyValue::readTexts(std::span(reads, texted));
}
