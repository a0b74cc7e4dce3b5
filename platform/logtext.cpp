#include "logtext.h"

#include <QString>

namespace {

// The escape of @p u, or nothing when it goes as it is.
QByteArray escapeOf(char16_t u)
{
    switch (u) {
    case u'\\':
        return QByteArrayLiteral("\\\\");
    case u'\n':
        return QByteArrayLiteral("\\n");
    case u'\r':
        return QByteArrayLiteral("\\r");
    case u'\t':
        return QByteArrayLiteral("\\t");
    default:
        break;
    }
    // C0 and C1 controls and DEL, and the two separators some log readers break lines at.
    if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
        return "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
    if (u == 0x2028 || u == 0x2029)
        return "\\u" + QByteArray::number(u, 16);
    return {};
}

} // namespace

namespace LogText {

QByteArray escaped(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype plain = 0; // where the run of characters going as they are began
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QByteArray escape = escapeOf(text.at(i).unicode());
        if (escape.isEmpty())
            continue;
        out += text.sliced(plain, i - plain).toUtf8() + escape;
        plain = i + 1;
    }
    return out + text.sliced(plain).toUtf8();
}

} // namespace LogText
