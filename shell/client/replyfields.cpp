#include "replyfields.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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
    static constexpr std::size_t kSlots = 128; // over twice the largest table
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

void ReplyField::read(const ReplyValue &value) const
{
    switch (m_kind) {
    case Kind::Int:
        *static_cast<int *>(m_destination) = intValueOf(value);
        return;
    case Kind::Int64:
        *static_cast<qint64 *>(m_destination) = int64ValueOf(value);
        return;
    case Kind::Double:
        *static_cast<double *>(m_destination) = doubleValueOf(value);
        return;
    case Kind::Float:
        *static_cast<float *>(m_destination) = float(doubleValueOf(value));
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
    static_assert(kMaxReplyFields <= 64 && kMaxReplyFields < KeyIndex::kSlots / 2);
    Q_ASSERT(fields.size() <= kMaxReplyFields);
    const ReplyField *const first = fields.begin();
    const ReplyField *const last = fields.end();
    // A key is first looked for after the one matched last, then a few entries on (members
    // a record leaves out): records that give their members in the table's order find each
    // key at once. Any other order goes through an index of the table's keys, made at the
    // first such miss.
    constexpr std::ptrdiff_t kLookAhead = 4;
    const ReplyField *expected = first;
    KeyIndex index;
    bool indexed = false;
    bool indexable = true;
    // Texts wait for the end of the pass, to be decoded together; one per entry, so a key
    // written twice keeps its last value.
    struct Text
    {
        const char *data;
        qsizetype size;
    };
    std::array<Text, kMaxReplyFields> texts; // read where pending says
    std::uint64_t pending = 0;
    for (const ReplyValue::Member &member : object.members()) {
        const QUtf8StringView key = member.key();
        const auto matches = [&key](const ReplyField &f) { return sameKey(key, f.m_key); };
        const ReplyField *field = nullptr;
        // Once the record has shown another order, only the next entry is tried.
        const std::ptrdiff_t ahead = indexed ? 0 : kLookAhead;
        for (const ReplyField *f = expected; f != last && f - expected <= ahead; ++f) {
            if (matches(*f)) {
                field = f;
                break;
            }
        }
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
        if (!field)
            continue;
        expected = field + 1;
        const ReplyValue &value = member.value();
        if (nulls == ReplyNulls::Skip && value.isNull())
            continue;
        const std::size_t i = std::size_t(field - first);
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
    std::size_t count = 0;
    for (; pending != 0; pending &= pending - 1) {
        const auto i = std::size_t(std::countr_zero(pending));
        new (reads + count++) ReplyValue::TextRead{QUtf8StringView(texts[i].data, texts[i].size),
                                                   static_cast<QString *>(first[i].m_destination)};
    }
    ReplyValue::readTexts(std::span(reads, count));
}
