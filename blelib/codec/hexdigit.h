#pragma once

#include <QByteArray>
#include <QChar>
#include <QStringView>

namespace HexDigit {

/// The value of a hexadecimal digit in either case; -1 for any other character.
inline int value(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

/// Appends one byte per pair of hex digits of @p text (high nibble first) to @p out; a
/// last single character is not read. False at the first pair that is not hex, with the
/// bytes before it already appended.
inline bool appendBytes(QStringView text, QByteArray &out)
{
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = value(text[i]);
        const int low = value(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.append(char((high << 4) | low));
    }
    return true;
}

} // namespace HexDigit
