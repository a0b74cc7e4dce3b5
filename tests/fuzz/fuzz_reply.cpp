// Feeds arbitrary bytes to the service-reply parser: it must refuse them or give a value
// that every reading walks without crashing; it must take every text Qt's parser takes;
// and what it accepts must write out as JSON that reads back to the same text.
#include "shell/client/nullreplace.h"
#include "shell/client/replyvalue.h"

#include <QHash>
#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void walk(const ReplyValue &value, int depth)
{
    // The lenient readings take any value.
    (void)intValueOf(value);
    (void)doubleValueOf(value);
    (void)boolValueOf(value);
    (void)textValueOf(value);
    // A text reads as Qt's decoder reads its bytes (a leading byte-order mark kept).
    if (value.isString()) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString qt = utf8(QByteArrayView(value.utf8().data(), value.utf8().size()));
        check(value.toString() == qt);
    }
    if (depth > 64)
        return;
    qsizetype count = 0;
    if (value.isArray()) {
        for (const ReplyValue &element : value) {
            check(!element.isUndefined());
            walk(element, depth + 1);
            ++count;
        }
        check(value.at(count).isUndefined());
    } else if (value.isObject()) {
        QHash<QByteArray, QByteArray> last; // each key's last value, as JSON
        for (const ReplyValue::Member &member : value.members()) {
            check(!member.value().isUndefined());
            const QUtf8StringView key = member.key();
            last.insert(QByteArray(key.data(), key.size()), member.value().toJson());
            walk(member.value(), depth + 1);
            ++count;
        }
        // Lookups find every (ASCII) key the walk met, with its last value.
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            const QByteArray &key = it.key();
            if (std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                check(value.value(QLatin1StringView(key)).toJson() == it.value());
        }
    }
    check(value.size() == count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ReplyValue> value = ReplyValue::parse(input);
    if (!QJsonDocument::fromJson(input).isNull())
        check(value.has_value());
    if (!value)
        return 0;
    walk(*value, 0);
    const QByteArray written = value->toJson();
    const std::optional<ReplyValue> again = ReplyValue::parse(written);
    check(again && again->toJson() == written);
    return 0;
}
