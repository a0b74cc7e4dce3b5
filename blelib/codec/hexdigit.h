#pragma once

#include <QChar>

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

} // namespace HexDigit
