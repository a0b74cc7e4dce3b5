#pragma once

#include <QString>

/// One character of a UTF-16 text: its code point, where it starts and how many units it
/// takes (two for a surrogate pair; a lone surrogate is a character of one unit).
struct CodePoint {
    char32_t value;
    int at;
    int length;
};

/// The character that starts at unit @p at of @p text.
inline CodePoint codePointAt(const QString &text, qsizetype at)
{
    const QChar unit = text.at(at);
    if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(unit, text.at(at + 1)), int(at), 2};
    return {unit.unicode(), int(at), 1};
}
