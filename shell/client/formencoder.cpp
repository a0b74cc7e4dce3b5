/*
 * Flattens a parameter map into ordered name-value texts and joins them into one percent-encoded
 * body. encode() runs flatten(), whose recursive helper turns nested maps and lists into bracketed
 * names, and encodes each name and value only after that. Multipart building can therefore use the
 * same flattened pairs unencoded.
 */
#include "formencoder.h"

#include "shell/foundation/stringextensions.h"

#include <cmath>

namespace {

QString formTextOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Whole numbers lose their fraction and exponent: 3.0 gives "3" and 2.5 falls through to
        // "2.5". The bound keeps the cast within qint64; infinities and NaN never reach it.
        if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QStringLiteral("");
    default:
        return value.toString();
    }
}

// Each level extends the name: {"a": {"b": [1, 2]}} gives "a[b][]" twice, with 1 and then 2. An
// empty map or list adds no pair at all, whereas a null value still adds one with empty text.
void append(QList<QPair<QString, QString>> &out, const QString &name, const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            append(out, name + QLatin1Char('[') + it.key() + QLatin1Char(']'), it.value());
    } else if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        const QString itemName = name + QStringLiteral("[]");
        for (const QVariant &item : value.toList())
            append(out, itemName, item);
    } else {
        out.append({name, formTextOf(value)});
    }
}

} // namespace

namespace FormEncoder {

QByteArray encodeComponent(const QString &text)
{
    QByteArray out;
    appendURLEncoded(out, text);
    return out;
}

void appendComponent(QByteArray &out, const QString &text)
{
    appendURLEncoded(out, text);
}

QList<QPair<QString, QString>> flatten(const QVariantMap &parameters)
{
    QList<QPair<QString, QString>> out;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        append(out, it.key(), it.value());
    return out;
}

QByteArray encode(const QVariantMap &parameters)
{
    QByteArray body;
    for (const auto &[name, value] : flatten(parameters)) {
        // The body is empty only before the first pair, since even an empty name and value leave a
        // "=".
        if (!body.isEmpty())
            body.append('&');
        appendComponent(body, name);
        body.append('=');
        appendComponent(body, value);
    }
    return body;
}

} // namespace FormEncoder
