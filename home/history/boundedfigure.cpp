#include "boundedfigure.h"

#include "shell/client/replyvalue.h"

namespace {

// More digits than this are past every bound a figure has.
constexpr qsizetype kMaxDigits = 18;

std::optional<qint64> digitsValue(QUtf8StringView text, qint64 max)
{
    if (text.isEmpty() || text.size() > kMaxDigits)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value <= max ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<qint64> boundedFigure(const ReplyValue &value, qint64 max)
{
    if (value.isString())
        return digitsValue(value.utf8(), max);
    if (!value.isNumber())
        return std::nullopt;
    // A number that is not whole, or past 64 bits, reads as −1 here and is refused with the negatives.
    const qint64 whole = value.toInteger(-1);
    return whole >= 0 && whole <= max ? std::optional(whole) : std::nullopt;
}
