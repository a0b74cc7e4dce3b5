#include "replyfields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

template<typename Word>
Word wordAt(const char *p)
{
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

} // namespace

ReplyField::KeyWords ReplyField::wordsOf(QLatin1StringView key)
{
    // The key as the reply's text holds it, its length first; zeros past it.
    const auto n = std::uint32_t(key.size());
    std::array<char, 16> held{};
    std::memcpy(held.data(), &n, sizeof n);
    std::memcpy(held.data() + sizeof n, key.data(), std::min<std::size_t>(n, held.size() - sizeof n));
    KeyWords words;
    words.head = wordAt<std::uint64_t>(held.data());
    // A key of under four bytes: what follows it in the reply (its terminator and beyond) is
    // not compared.
    words.headMask = n >= 4 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * (sizeof n + n))) - 1;
    // The last eight bytes of length and key together, for a key of more than four.
    if (n > 4) {
        std::array<char, 8> last{};
        const std::size_t from = sizeof n + n - 8; // into the length for a key of under eight
        for (std::size_t i = 0; i < 8; ++i)
            last[i] = from + i < sizeof n ? held[from + i] : key.data()[from + i - sizeof n];
        words.tail = wordAt<std::uint64_t>(last.data());
    }
    return words;
}

// @p at is where a text of the parsed reply starts, its length before its bytes. Keys are
// short: compared a word at a time, never by a call to memcmp, which costs more than the
// comparison itself. The first word may run past a key of under four bytes, into its
// terminator and the bytes after it: the parser's text buffer always has that room, as it
// writes its texts in wide blocks.
Q_ALWAYS_INLINE bool ReplyField::keyIs(const std::uint8_t *at) const
{
    const char *const text = reinterpret_cast<const char *>(at);
    if (((wordAt<std::uint64_t>(text) ^ m_words.head) & m_words.headMask) != 0)
        return false;
    const qsizetype n = m_key.size();
    if (n <= 4)
        return true;
    if (wordAt<std::uint64_t>(text + n - 4) != m_words.tail)
        return false;
    if (n <= 12)
        return true;
    // The bytes between the two words, of a key of more than twelve.
    for (qsizetype i = 4; i < n - 8; i += 8) {
        if (wordAt<std::uint64_t>(text + 4 + i) != wordAt<std::uint64_t>(m_key.data() + i))
            return false;
    }
    return true;
}

namespace {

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

// Initial-exec: the library is linked, never opened later, so the shared twin the tests and
// benchmarks load reaches it as the app's own binary does, without the resolver's call.
thread_local LearnedOrder t_order __attribute__((tls_model("initial-exec")));

// This thread's order, its address worked out once a record rather than at every use.
Q_NEVER_INLINE LearnedOrder &learnedOrder()
{
    return t_order;
}

} // namespace

// The table's reading, with the reply's internals at hand.
class ReplyFieldReader
{
public:
    static void read(const ReplyValue &object, std::span<const ReplyField> fields, std::uintptr_t base, ReplyNulls nulls,
                     std::uintptr_t block);

private:
    using Kind = ReplyField::Kind;
    template<bool kSkipNulls>
    static void readMembers(const ReplyValue &object, std::span<const ReplyField> fields, std::uintptr_t base,
                            std::uintptr_t block);
    static bool isPlaced(Kind kind) { return kind == Kind::Placed || kind == Kind::PlacedPrefixed; }
    // A placed text's value that is not a string with a text to decode, as Text and Prefixed
    // read it.
    static QString otherText(const ReplyField &field, const ReplyValue &value, char kind)
    {
        if (field.m_kind == Kind::Placed)
            return kind == 'n' ? QString() : textValueOf(value);
        const QStringView prefix = reinterpret_cast<ReplyField::Prefix>(field.m_reading)(value);
        return prefix.isNull() ? QStringLiteral("") : textValueOf(value, prefix);
    }
    static void readValue(const ReplyField &field, void *to, const ReplyValue &value, std::size_t at);
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // A value read as doubleValueOf() reads it, numbers and texts without the detour.
    static double numberOf(const ReplyValue &value, char kind, std::size_t at)
    {
        const ReplyValue::Tape &tape = *value.m_tape;
        switch (kind) {
        case 'd':
            return tape.doubleAt(at);
        case 'l':
            return double(tape.int64At(at));
        case '"':
            return doubleValueOf(tape.text(at));
        default:
            return doubleValueOf(value);
        }
    }
};

// One value into its destination; @p value lends the reply, and is at tape index @p at.
Q_ALWAYS_INLINE void ReplyFieldReader::readValue(const ReplyField &field, void *to, const ReplyValue &value, std::size_t at)
{
    const ReplyValue::Tape &tape = *value.m_tape;
    const char kind = tape.kind(at);
    switch (field.m_kind) {
    case Kind::Int:
        // Most numbers of a list are integers in range: read without the lenient detour.
        if (kind == 'l') {
            const qint64 v = tape.int64At(at);
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                *static_cast<int *>(to) = int(v);
                return;
            }
        }
        if (kind == '"') {
            // A count or an id written as a text: a few digits first, read here as the
            // lenient reading reads its leading digits (nine never leave the int range).
            const QUtf8StringView text = tape.text(at);
            const qsizetype n = std::min<qsizetype>(text.size(), 9);
            int v = 0;
            qsizetype digits = 0;
            for (; digits < n && isDigit(text[digits]); ++digits)
                v = v * 10 + (text[digits] - '0');
            if (digits > 0 && (digits == text.size() || !isDigit(text[digits]))) {
                *static_cast<int *>(to) = v;
                return;
            }
        }
        *static_cast<int *>(to) = intValueOf(value);
        return;
    case Kind::Int64:
        *static_cast<qint64 *>(to) = int64ValueOf(value);
        return;
    case Kind::Double:
        *static_cast<double *>(to) = numberOf(value, kind, at);
        return;
    case Kind::Float:
        *static_cast<float *>(to) = float(numberOf(value, kind, at));
        return;
    case Kind::Bool:
        // A flag is mostly 0 or 1: a number's truth is whether it is 0.
        switch (kind) {
        case 'l':
            *static_cast<bool *>(to) = tape.int64At(at) != 0;
            return;
        case 't':
        case 'f':
            *static_cast<bool *>(to) = kind == 't';
            return;
        default:
            *static_cast<bool *>(to) = boolValueOf(value);
            return;
        }
    case Kind::Text:
        // Strings are read with the record's other texts; of the rest, a null is the usual one.
        *static_cast<QString *>(to) = kind == 'n' ? QString() : textValueOf(value);
        return;
    case Kind::Value:
    case Kind::Placed:
    case Kind::PlacedPrefixed:
        Q_UNREACHABLE(); // kept values hold the reply, placed texts go to the block: read by the caller
        return;
    case Kind::Reading:
        field.m_assign(to, field.m_reading, value);
        return;
    case Kind::Prefixed: {
        const QStringView prefix = reinterpret_cast<ReplyField::Prefix>(field.m_reading)(value);
        *static_cast<QString *>(to) = prefix.isNull() ? QStringLiteral("") : textValueOf(value, prefix);
        return;
    }
    }
}

void ReplyFieldReader::read(const ReplyValue &object, std::span<const ReplyField> fields, std::uintptr_t base,
                            ReplyNulls nulls, std::uintptr_t block)
{
    Q_ASSERT(fields.size() <= kMaxReplyFields);
    if (fields.size() > kMaxReplyFields) {
        // Past the limit (refused by the assertion where it runs): read a part at a time,
        // slower, but every member still reaches its destination.
        for (std::size_t from = 0; from < fields.size(); from += kMaxReplyFields)
            read(object, fields.subspan(from, std::min(kMaxReplyFields, fields.size() - from)), base, nulls, block);
        return;
    }
    // Two loops, so that the one that reads nulls tests for none.
    if (nulls == ReplyNulls::Skip)
        readMembers<true>(object, fields, base, block);
    else
        readMembers<false>(object, fields, base, block);
}

template<bool kSkipNulls>
void ReplyFieldReader::readMembers(const ReplyValue &object, std::span<const ReplyField> fields, std::uintptr_t base,
                                   std::uintptr_t block)
{
    static_assert(kMaxReplyFields <= 64 && kMaxReplyFields < 0xFF);
    const std::size_t count = fields.size();
    if (!object.isObject() || count == 0)
        return;
    const ReplyField *const first = fields.data();
    // Each key is first tried against the entry that followed the previous one in the last
    // record (or in the table), and looked for in the whole table only when that fails: a
    // member the table does not hold, or a record in another order than the last.
    // Reached once: a thread-local reached through the shared library's lookup at every
    // member costs as much as the member's comparison.
    LearnedOrder &order = learnedOrder();
    order.startIfAnother(first->m_key, count);
    std::uint8_t *const next = order.next.data();
    std::size_t previous = 0; // the place in order.next: 0 at the start, i + 1 after entry i
    // Texts wait for the end of the pass, to be decoded together; one per entry, so a key
    // written twice keeps its last value. Left unset rather than cleared for every record:
    // an entry is read only where pending says.
    alignas(ReplyValue::TextRead) std::byte storage[kMaxReplyFields * sizeof(ReplyValue::TextRead)];
    auto *const texts = reinterpret_cast<ReplyValue::TextRead *>(storage);
    static_assert(std::is_trivially_copyable_v<ReplyValue::TextRead>
                  && std::is_trivially_destructible_v<ReplyValue::TextRead>);
    std::uint64_t pending = 0;
    // The entries among them that are placed in the record's block.
    std::uint64_t placed = 0;
    // A placed text that is not a string's (a number read as a text): kept here until the
    // block is read, one per entry, made only where made says.
    alignas(QString) std::byte otherStorage[kMaxReplyFields * sizeof(QString)];
    auto *const others = reinterpret_cast<QString *>(otherStorage);
    struct Others
    {
        QString *texts;
        std::uint64_t made = 0;
        ~Others()
        {
            for (; made != 0; made &= made - 1)
                texts[std::countr_zero(made)].~QString();
        }
    } made{others};
    // The readings are handed a value that lends the reply (a shared pointer that owns
    // nothing): the object read holds it for the whole pass, and a count taken and given
    // back for every member would cost more than most readings.
    const ReplyValue::Tape &tape = *object.m_tape;
    ReplyValue lent(std::shared_ptr<const ReplyValue::Tape>(std::shared_ptr<const ReplyValue::Tape>(), &tape), 0);
    const std::size_t end = tape.closing(object.m_index);
    for (std::size_t at = object.m_index + 1; at < end; at = tape.after(at + 1)) {
        const std::uint8_t *const key = tape.strings + tape.payload(at);
        std::size_t i = next[previous];
        if (i >= count || !first[i].keyIs(key)) {
            i = 0;
            while (i < count && !first[i].keyIs(key))
                ++i;
            if (i == count)
                continue;
            next[previous] = std::uint8_t(i);
        }
        previous = i + 1;
        const ReplyField &field = first[i];
        const std::size_t valueAt = at + 1;
        const char kind = tape.kind(valueAt);
        if (kSkipNulls && kind == 'n')
            continue;
        void *const to = reinterpret_cast<void *>(base + field.m_at);
        lent.m_index = valueAt;
        switch (field.m_kind) {
        case Kind::Value:
            *static_cast<ReplyValue *>(to) = object.child(valueAt);
            continue;
        case Kind::Text:
        case Kind::Prefixed:
        case Kind::Placed:
        case Kind::PlacedPrefixed: {
            const std::uint64_t bit = std::uint64_t(1) << i;
            Q_ASSERT(block != 0 || !isPlaced(field.m_kind)); // a place needs the record's block
            placed |= isPlaced(field.m_kind) ? bit : 0;
            const bool prefixed = field.m_kind == Kind::Prefixed || field.m_kind == Kind::PlacedPrefixed;
            if (kind == '"') {
                const QUtf8StringView text = tape.text(valueAt);
                const QStringView prefix =
                    prefixed ? reinterpret_cast<ReplyField::Prefix>(field.m_reading)(lent) : QStringView();
                if (text.size() + prefix.size() > 0 && (!prefixed || !prefix.isNull())) {
                    texts[i] = {text, to, prefix};
                    pending |= bit;
                    continue;
                }
            }
            pending &= ~bit;
            if (isPlaced(field.m_kind)) {
                QString text = otherText(field, lent, kind);
                if (text.isEmpty()) {
                    *static_cast<ReplyValue::TextPlace *>(to) = {0, text.isNull() ? -1 : 0};
                    continue;
                }
                if (made.made & bit) {
                    others[i] = std::move(text);
                } else {
                    new (others + i) QString(std::move(text));
                    made.made |= bit;
                }
                texts[i] = {QUtf8StringView(), to, QStringView(others[i])};
                pending |= bit;
                continue;
            }
            break;
        }
        default:
            break;
        }
        readValue(field, to, lent, valueAt);
    }
    if (pending == 0)
        return;
    if (block != 0) {
        // A table with a block that also has texts of their own (not expected) reads those
        // apart.
        if (const std::uint64_t own = pending & ~placed) {
            alignas(ReplyValue::TextRead) std::byte ownStorage[kMaxReplyFields * sizeof(ReplyValue::TextRead)];
            auto *const ownTexts = reinterpret_cast<ReplyValue::TextRead *>(ownStorage);
            std::size_t owned = 0;
            for (std::uint64_t left = own; left != 0; left &= left - 1)
                ownTexts[owned++] = texts[std::countr_zero(left)];
            ReplyValue::readTexts(std::span(ownTexts, owned));
        }
        if (pending & placed)
            ReplyValue::readTextBlock(std::span(texts, count), pending & placed, reinterpret_cast<QString *>(block));
        return;
    }
    // The pending texts moved to the front, in the table's order.
    std::size_t texted = 0;
    for (; pending != 0; pending &= pending - 1)
        texts[texted++] = texts[std::countr_zero(pending)];
    ReplyValue::readTexts(std::span(texts, texted));
}

void readTable(const ReplyValue &object, std::span<const ReplyField> fields, std::uintptr_t base, ReplyNulls nulls,
               std::uintptr_t block)
{
    ReplyFieldReader::read(object, fields, base, nulls, block);
}

void readFields(const ReplyValue &object, std::initializer_list<ReplyField> fields, ReplyNulls nulls)
{
    ReplyFieldReader::read(object, std::span(fields.begin(), fields.size()), 0, nulls, 0);
}
