#include "nullreplace.h"

#include <QChar>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <limits>

namespace {

// Past the leading blanks of a UTF-8 text: white space as QChar::isSpace() sees it, so the
// no-break and ideographic spaces a text may start with count as well as ASCII ones.
const char *skipBlanks(const char *p, const char *const end)
{
    while (p < end) {
        const auto lead = static_cast<unsigned char>(*p);
        if (lead < 0x80) {
            if (lead != ' ' && (lead < '\t' || lead > '\r'))
                break;
            ++p;
            continue;
        }
        // A multi-byte character (the texts are valid UTF-8; a broken one ends the blanks).
        if (lead < 0xC2)
            break;
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (end - p < length)
            break;
        char32_t c = lead & (0x7F >> length);
        for (int i = 1; i < length; ++i)
            c = (c << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
        if (!QChar::isSpace(c))
            break;
        p += length;
    }
    return p;
}

// The leading number of a text as the phone's text-to-number reads it: blanks, then an
// optional sign, then digits; anything after them is ignored.
qint64 leadingInteger(QUtf8StringView text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    p = skipBlanks(p, end);
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    qint64 result = 0;
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 9;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (result > limit)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        result = result * 10 + (*p - '0');
    }
    return negative ? -result : result;
}

// A plain decimal of at most 15 digits ("172.5"), the usual number in a text: its digits
// and the power of ten are exact doubles, so one division gives the correctly rounded value,
// the one from_chars() gives. nullopt for any other run.
std::optional<double> plainDecimal(const char *p, const char *const last)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = p < last && *p == '-';
    if (negative)
        ++p;
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = -1; // digits after the point; -1 before it
    for (; p < last; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + std::uint64_t(*p - '0');
            ++count;
            if (fraction >= 0)
                ++fraction;
        } else if (*p == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return std::nullopt;
        }
        if (count > 15)
            return std::nullopt;
    }
    if (count == 0)
        return std::nullopt;
    const double d = double(digits) / kPowersOfTen[std::max(fraction, 0)];
    return negative ? -d : d;
}

double leadingDouble(QUtf8StringView text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    // Most such texts are a plain decimal and nothing else: read in one pass.
    if (const std::optional<double> plain = plainDecimal(p, end))
        return *plain;
    // Otherwise the longest leading run that can make a number, then the standard parser on it.
    p = skipBlanks(p, end);
    const char *last = p;
    while (last < end && ((*last >= '0' && *last <= '9') || *last == '-' || *last == '+' || *last == '.'
                          || *last == 'e' || *last == 'E'))
        ++last;
    if (p < last && *p == '+')
        ++p; // from_chars takes no plus sign
    if (const std::optional<double> plain = plainDecimal(p, last))
        return *plain;
    double d = 0;
    std::from_chars(p, last, d);
    return std::isfinite(d) ? d : 0;
}

template<typename Int>
Int clampedTruncation(double d)
{
    if (!std::isfinite(d))
        return 0;
    const double t = std::trunc(d);
    if (t >= double(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (t <= double(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return Int(t);
}

// One value reduced to what the lenient readings look at, whichever JSON type holds it.
struct Scalar
{
    enum class Kind { Other, Integer, Double, Text, Bool } kind = Kind::Other;
    qint64 integer = 0;
    double number = 0;
    bool truth = false;
    QUtf8StringView text;
};

Scalar scalarOf(const ReplyValue &value)
{
    Scalar s;
    switch (value.type()) {
    case ReplyValue::Type::Integer:
        s.number = value.toDouble();
        // An unsigned value beyond the signed range is read as the double it is near.
        s.kind = s.number >= 9223372036854775808.0 ? Scalar::Kind::Double : Scalar::Kind::Integer;
        s.integer = value.toInteger();
        break;
    case ReplyValue::Type::Double:
        s.kind = Scalar::Kind::Double;
        s.number = value.toDouble();
        break;
    case ReplyValue::Type::String:
        s.kind = Scalar::Kind::Text;
        s.text = value.utf8();
        break;
    case ReplyValue::Type::Bool:
        s.kind = Scalar::Kind::Bool;
        s.truth = value.toBool();
        break;
    default:
        break;
    }
    return s;
}

// @p utf8 keeps a text's bytes for as long as the scalar is read.
Scalar scalarOf(const QJsonValue &value, QByteArray &utf8)
{
    Scalar s;
    switch (value.type()) {
    case QJsonValue::Double:
        s.kind = Scalar::Kind::Double;
        s.number = value.toDouble();
        break;
    case QJsonValue::String:
        s.kind = Scalar::Kind::Text;
        utf8 = value.toString().toUtf8();
        s.text = utf8;
        break;
    case QJsonValue::Bool:
        s.kind = Scalar::Kind::Bool;
        s.truth = value.toBool();
        break;
    default:
        break;
    }
    return s;
}

qint64 int64Of(const Scalar &s)
{
    switch (s.kind) {
    case Scalar::Kind::Integer:
        return s.integer;
    case Scalar::Kind::Double:
        return clampedTruncation<qint64>(s.number);
    case Scalar::Kind::Text:
        return leadingInteger(s.text);
    case Scalar::Kind::Bool:
        return s.truth ? 1 : 0;
    case Scalar::Kind::Other:
        break;
    }
    return 0;
}

int intOf(const Scalar &s)
{
    return int(std::clamp<qint64>(int64Of(s), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double doubleOf(const Scalar &s)
{
    switch (s.kind) {
    case Scalar::Kind::Integer:
    case Scalar::Kind::Double:
        return s.number;
    case Scalar::Kind::Text:
        return leadingDouble(s.text);
    case Scalar::Kind::Bool:
        return s.truth ? 1 : 0;
    case Scalar::Kind::Other:
        break;
    }
    return 0;
}

bool boolOf(const Scalar &s)
{
    switch (s.kind) {
    case Scalar::Kind::Integer:
    case Scalar::Kind::Double:
        return s.number != 0;
    case Scalar::Kind::Bool:
        return s.truth;
    case Scalar::Kind::Text: {
        const char *p = s.text.data();
        const char *const end = p + s.text.size();
        p = skipBlanks(p, end);
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        while (p < end && *p == '0')
            ++p;
        if (p >= end)
            return false;
        const char c = *p;
        return (c >= '1' && c <= '9') || c == 'Y' || c == 'y' || c == 'T' || c == 't';
    }
    case Scalar::Kind::Other:
        break;
    }
    return false;
}

// Numbers and truths as text; texts are handled by the callers (no round trip through UTF-8).
QString textOf(const Scalar &s)
{
    switch (s.kind) {
    case Scalar::Kind::Integer:
        return QString::number(s.integer);
    case Scalar::Kind::Double:
        if (std::trunc(s.number) == s.number && std::abs(s.number) < 1e18)
            return QString::number(qint64(s.number));
        return QString::number(s.number, 'g', 15);
    case Scalar::Kind::Bool:
        return s.truth ? QStringLiteral("1") : QStringLiteral("0");
    case Scalar::Kind::Text:
    case Scalar::Kind::Other:
        break;
    }
    return {};
}

template<typename Reading>
auto readScalar(const QJsonValue &value, Reading reading)
{
    QByteArray utf8;
    return reading(scalarOf(value, utf8));
}

template<typename Key>
ReplyValue notNull(const ReplyValue &dic, const Key &key)
{
    const ReplyValue v = dic.value(key);
    return v.isNull() ? ReplyValue() : v;
}

template<typename Key>
QJsonValue notNull(const QJsonObject &dic, const Key &key)
{
    const QJsonValue v = dic.value(key);
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

} // namespace

ReplyValue objectForKeyNotNull(const ReplyValue &dic, const QString &key) { return notNull(dic, key); }
ReplyValue objectForKeyNotNull(const ReplyValue &dic, QLatin1StringView key) { return notNull(dic, key); }
QJsonValue objectForKeyNotNull(const QJsonObject &dic, const QString &key) { return notNull(dic, key); }
QJsonValue objectForKeyNotNull(const QJsonObject &dic, QLatin1StringView key) { return notNull(dic, key); }

qint64 int64ValueOf(const ReplyValue &value) { return int64Of(scalarOf(value)); }
int intValueOf(const ReplyValue &value) { return intOf(scalarOf(value)); }
int intValueOf(QUtf8StringView text)
{
    return int(std::clamp<qint64>(leadingInteger(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
double doubleValueOf(const ReplyValue &value) { return doubleOf(scalarOf(value)); }
double doubleValueOf(QUtf8StringView text) { return leadingDouble(text); }
bool boolValueOf(const ReplyValue &value) { return boolOf(scalarOf(value)); }

QString textValueOf(const ReplyValue &value)
{
    return value.isString() ? value.toString() : textOf(scalarOf(value));
}

QString textValueOf(const ReplyValue &value, QStringView prefix)
{
    if (value.isString())
        return value.toString(prefix);
    const QString text = textOf(scalarOf(value));
    return text.isNull() ? QString() : prefix.toString() + text;
}

qint64 int64ValueOf(const QJsonValue &value) { return readScalar(value, int64Of); }
int intValueOf(const QJsonValue &value) { return readScalar(value, intOf); }
double doubleValueOf(const QJsonValue &value) { return readScalar(value, doubleOf); }
bool boolValueOf(const QJsonValue &value) { return readScalar(value, boolOf); }

QString textValueOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : readScalar(value, textOf);
}

