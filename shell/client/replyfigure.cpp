#include "replyfigure.h"

#include <QLoggingCategory>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <system_error>

Q_LOGGING_CATEGORY(lcReplyFigure, "korvane.reply.figure")

namespace {

// Longer texts are no figure of any field; the check keeps a megabyte text from being scanned.
constexpr qsizetype kMaxFigureBytes = 40;
// A text this short goes into the log line as it is.
constexpr qsizetype kMaxLoggedText = 16;

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The most digits a whole number below 2^53 always has room for, and the powers of ten up
// to them: each an exact double.
constexpr qsizetype kExactDigits = 15;
constexpr double kPowersOfTen[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A run of digits starting at @p p; the position after it.
const char *skipDigits(const char *p, const char *last)
{
    while (p < last && isDigit(*p))
        ++p;
    return p;
}

// A figure's text between its surrounding blanks: from its sign ('-' kept for from_chars(),
// '+' left out) to its end, and where its digits start.
struct FigureText
{
    const char *first;
    const char *digits;
    const char *last;
};

// The figure text of @p text, or nullopt when it is empty or too long to be a figure.
std::optional<FigureText> figureText(QUtf8StringView text)
{
    if (text.size() > kMaxFigureBytes)
        return std::nullopt;
    const char *first = text.data();
    const char *last = first + text.size();
    while (first < last && isBlank(*first))
        ++first;
    while (last > first && isBlank(last[-1]))
        --last;
    if (first == last)
        return std::nullopt;
    const char *digits = first;
    if (*first == '+')
        digits = ++first;
    else if (*first == '-')
        digits = first + 1;
    return FigureText{first, digits, last};
}

template<typename T>
std::optional<T> within(T v, T min, T max)
{
    if (v < min || v > max)
        return std::nullopt;
    return v;
}

QString shapeOf(const ReplyValue &value)
{
    switch (value.type()) {
    case ReplyValue::Type::Undefined:
        return QStringLiteral("missing");
    case ReplyValue::Type::Null:
        return QStringLiteral("null");
    case ReplyValue::Type::Bool:
        return QStringLiteral("a bool");
    case ReplyValue::Type::Integer:
    case ReplyValue::Type::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case ReplyValue::Type::String:
        if (value.utf8().size() <= kMaxLoggedText)
            return QStringLiteral("\"%1\"").arg(value.toString());
        return QStringLiteral("a text of %1 bytes").arg(value.utf8().size());
    case ReplyValue::Type::Array:
        return QStringLiteral("a list");
    case ReplyValue::Type::Object:
        return QStringLiteral("an object");
    }
    return QString();
}

} // namespace

std::optional<qint64> integerFigure(QUtf8StringView text, qint64 min, qint64 max)
{
    // The usual figure, a few digits and nothing else, read without the trimming and the
    // conversion's call: eighteen digits never leave the 64-bit range.
    if (!text.isEmpty() && text.size() <= 18) {
        qint64 v = 0;
        qsizetype i = 0;
        for (; i < text.size() && isDigit(text[i]); ++i)
            v = v * 10 + (text[i] - '0');
        if (i == text.size())
            return within(v, min, max);
    }
    const auto figure = figureText(text);
    if (!figure || figure->digits == figure->last || skipDigits(figure->digits, figure->last) != figure->last)
        return std::nullopt;
    qint64 v = 0;
    const auto [end, error] = std::from_chars(figure->first, figure->last, v);
    if (error != std::errc() || end != figure->last)
        return std::nullopt;
    return within(v, min, max);
}

std::optional<qint64> integerFigure(QStringView text, qint64 min, qint64 max)
{
    if (text.size() > kMaxFigureBytes)
        return std::nullopt;
    char bytes[kMaxFigureBytes];
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() >= 0x80)
            return std::nullopt;
        bytes[i] = char(text[i].unicode());
    }
    return integerFigure(QUtf8StringView(bytes, text.size()), min, max);
}

std::optional<qint64> integerFigure(const ReplyValue &value, qint64 min, qint64 max)
{
    switch (value.type()) {
    case ReplyValue::Type::String:
        return integerFigure(value.utf8(), min, max);
    case ReplyValue::Type::Integer:
    case ReplyValue::Type::Double: {
        const double d = value.toDouble();
        // Whole values inside the 64-bit range only (2^63 itself is outside).
        if (!(std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            return std::nullopt;
        return within(value.type() == ReplyValue::Type::Integer ? value.toInteger() : qint64(d), min, max);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> decimalFigure(QUtf8StringView text, double min, double max)
{
    // The usual figure, digits with a point among them ("172.5") and nothing else, in one
    // pass: its digits and a power of ten as below.
    if (!text.isEmpty() && text.size() <= kExactDigits) {
        std::int64_t whole = 0;
        qsizetype point = -1;
        qsizetype i = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (isDigit(c))
                whole = whole * 10 + (c - '0');
            else if (c == '.' && point < 0 && i > 0)
                point = i;
            else
                break;
        }
        if (i == text.size() && point != text.size() - 1)
            return within(double(whole) / kPowersOfTen[point < 0 ? 0 : text.size() - point - 1], min, max);
    }
    const auto figure = figureText(text);
    if (!figure)
        return std::nullopt;
    const char *const last = figure->last;
    const char *afterWhole = skipDigits(figure->digits, last);
    if (afterWhole == figure->digits)
        return std::nullopt;
    if (afterWhole < last) {
        // One point with at least one digit after it, and nothing else.
        if (*afterWhole != '.' || afterWhole + 1 == last || skipDigits(afterWhole + 1, last) != last)
            return std::nullopt;
    }
    // Most figures (a height, a weight) have a few digits: their digits as a whole number
    // and a power of ten are both exact doubles, so one division is the correctly rounded
    // value from_chars() gives, at a fraction of its cost.
    const qsizetype digitCount = (last - figure->digits) - (afterWhole < last ? 1 : 0);
    if (digitCount <= kExactDigits) {
        std::int64_t whole = 0;
        for (const char *p = figure->digits; p < last; ++p) {
            if (*p != '.')
                whole = whole * 10 + (*p - '0');
        }
        const double v = double(whole) / kPowersOfTen[afterWhole < last ? last - afterWhole - 1 : 0];
        return within(figure->first == figure->digits ? v : -v, min, max);
    }
    double v = 0;
    const auto [end, error] = std::from_chars(figure->first, last, v);
    if (error != std::errc() || end != last || !std::isfinite(v))
        return std::nullopt;
    return within(v, min, max);
}

std::optional<double> decimalFigure(const ReplyValue &value, double min, double max)
{
    if (value.isString())
        return decimalFigure(value.utf8(), min, max);
    if (!value.isNumber() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return within(value.toDouble(), min, max);
}

RefusedFigures::~RefusedFigures()
{
    if (m_count > 0)
        qCWarning(lcReplyFigure).noquote() << m_reply << "reply:" << m_count << "figure(s) refused, the first"
                                          << m_firstField << "being" << m_firstShape;
}

std::optional<qint64> RefusedFigures::integer(QLatin1StringView field, const ReplyValue &value, qint64 min, qint64 max)
{
    const auto figure = integerFigure(value, min, max);
    if (!figure)
        note(field, value);
    return figure;
}

std::optional<qint64> RefusedFigures::integer(QLatin1StringView field, QStringView text, qint64 min, qint64 max)
{
    const auto figure = integerFigure(text, min, max);
    if (!figure)
        note(field, text);
    return figure;
}

std::optional<double> RefusedFigures::decimal(QLatin1StringView field, const ReplyValue &value, double min, double max)
{
    const auto figure = decimalFigure(value, min, max);
    if (!figure)
        note(field, value);
    return figure;
}

void RefusedFigures::note(QLatin1StringView field, const ReplyValue &value)
{
    if (m_count++ == 0) {
        m_firstField = field;
        m_firstShape = shapeOf(value);
    }
}

void RefusedFigures::note(QLatin1StringView field, QStringView text)
{
    if (m_count++ == 0) {
        m_firstField = field;
        m_firstShape = text.size() <= kMaxLoggedText ? QStringLiteral("\"%1\"").arg(text)
                                                     : QStringLiteral("a text of %1 characters").arg(text.size());
    }
}
