#include "replyfields.h"

#include <array>
#include <cstdint>
#include <cstring>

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
bool sameKey(QUtf8StringView key, QLatin1StringView name)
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

// A small open-addressed index of a table's keys, made on the stack when a record's
// members come in another order than the table's (as a list's records then all do).
class KeyIndex
{
public:
    static constexpr std::size_t kSlots = 64; // over twice the largest table of the app
    static constexpr std::uint8_t kEmpty = 0xFF;

    static std::size_t hash(const char *key, qsizetype size)
    {
        if (size == 0)
            return 0;
        return (std::size_t(size) * 31 + std::size_t(std::uint8_t(key[0])) * 7
                + std::size_t(std::uint8_t(key[size - 1])))
               % kSlots;
    }

    bool build(const ReplyField *first, std::size_t count, QLatin1StringView (*keyOf)(const ReplyField &))
    {
        if (count >= kSlots / 2)
            return false;
        m_slots.fill(kEmpty);
        for (std::size_t i = 0; i < count; ++i) {
            const QLatin1StringView key = keyOf(first[i]);
            std::size_t slot = hash(key.data(), key.size());
            while (m_slots[slot] != kEmpty)
                slot = (slot + 1) % kSlots;
            m_slots[slot] = std::uint8_t(i);
        }
        return true;
    }

    template<typename Match>
    const ReplyField *find(QUtf8StringView key, const ReplyField *first, Match matches) const
    {
        for (std::size_t slot = hash(key.data(), key.size()); m_slots[slot] != kEmpty; slot = (slot + 1) % kSlots) {
            if (matches(first[m_slots[slot]]))
                return first + m_slots[slot];
        }
        return nullptr;
    }

private:
    std::array<std::uint8_t, kSlots> m_slots;
};

} // namespace

void readFields(const ReplyValue &object, std::initializer_list<ReplyField> fields, ReplyNulls nulls)
{
    const ReplyField *const first = fields.begin();
    const ReplyField *const last = fields.end();
    // A key is first looked for after the one matched last: records that give their
    // members in the table's order find each key at once. Any other order goes through
    // an index of the table's keys, made at the first miss.
    const ReplyField *expected = first;
    KeyIndex index;
    bool indexed = false;
    bool indexable = true;
    for (const ReplyValue::Member &member : object.members()) {
        const QUtf8StringView key = member.key();
        const auto matches = [&key](const ReplyField &f) { return sameKey(key, f.m_key); };
        const ReplyField *field = expected != last && matches(*expected) ? expected : nullptr;
        if (!field && indexable && !indexed) {
            indexed = index.build(first, fields.size(), [](const ReplyField &f) { return f.m_key; });
            indexable = indexed;
        }
        if (!field && indexed)
            field = index.find(key, first, matches);
        for (const ReplyField *f = first; !field && !indexed && f != last; ++f) {
            if (matches(*f))
                field = f;
        }
        if (!field || (nulls == ReplyNulls::Skip && member.value().isNull()))
            continue;
        field->m_assign(field->m_destination, field->m_reading, member.value());
        expected = field + 1;
    }
}
