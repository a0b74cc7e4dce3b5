#include "nullreplace.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The leading number of a text as the phone's text-to-number reads it: blanks, then an
// optional sign, then digits; anything after them is ignored.
qint64 leadingInteger(const QString &text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 result = 0;
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 9;
    for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        if (result > limit)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        result = result * 10 + (text.at(i).unicode() - '0');
    }
    return negative ? -result : result;
}

double leadingDouble(const QString &text)
{
    // The longest leading run that can make a number, then the standard parser on it.
    char buffer[64];
    int n = 0;
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    for (; i < text.size() && n < int(sizeof buffer); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E'))
            break;
        buffer[n++] = char(c);
    }
    const char *begin = buffer;
    if (n > 0 && buffer[0] == '+')
        ++begin; // from_chars takes no plus sign
    double d = 0;
    std::from_chars(begin, buffer + n, d);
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

} // namespace

QJsonValue objectForKeyNotNull(const QJsonObject &dic, const QString &key)
{
    const QJsonValue v = dic.value(key);
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

QJsonValue objectForKeyNotNull(const QJsonObject &dic, QLatin1StringView key)
{
    const QJsonValue v = dic.value(key);
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

qint64 int64ValueOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return clampedTruncation<qint64>(value.toDouble());
    case QJsonValue::String:
        return leadingInteger(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

int intValueOf(const QJsonValue &value)
{
    const qint64 v = int64ValueOf(value);
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double doubleValueOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return leadingDouble(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

bool boolValueOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble() != 0;
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::String: {
        const QString s = value.toString();
        int i = 0;
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
            ++i;
        while (i < s.size() && s.at(i) == QLatin1Char('0'))
            ++i;
        if (i >= s.size())
            return false;
        const QChar c = s.at(i);
        return (c >= QLatin1Char('1') && c <= QLatin1Char('9')) || c == QLatin1Char('Y') || c == QLatin1Char('y')
            || c == QLatin1Char('T') || c == QLatin1Char('t');
    }
    default:
        return false;
    }
}

QString textValueOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::trunc(d) == d && std::abs(d) < 1e18)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return {};
    }
}
