#include "formencoder.h"

#include <cmath>

namespace {

QString textOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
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
        out.append({name, textOf(value)});
    }
}

} // namespace

namespace FormEncoder {

QByteArray encodeComponent(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out.append(char(c));
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    return out;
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
        if (!body.isEmpty())
            body.append('&');
        body.append(encodeComponent(name));
        body.append('=');
        body.append(encodeComponent(value));
    }
    return body;
}

} // namespace FormEncoder
