#include "outsidetext.h"

#include "codepoint.h"

#include <algorithm>

namespace OutsideText {

namespace {

// Dropped marks are read too, but no more than this many units for each unit kept.
constexpr qsizetype kReadFactor = 16;

} // namespace

QString shortened(const QString &text, qsizetype maxLength)
{
    if (maxLength <= 0)
        return {};
    const qsizetype readLimit = std::min(text.size(), maxLength * kReadFactor);
    QString out;
    out.reserve(std::min(text.size(), maxLength));
    // The longest beginning of whole characters that leaves room for the ellipsis.
    qsizetype wholeWithRoom = 0;
    int marks = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        if (at >= readLimit)
            break;
        const CodePoint next = codePointAt(text, at);
        const bool mark = QChar::isMark(next.value);
        if (mark && marks >= kMaxMarksPerCharacter) {
            at += next.length;
            continue;
        }
        if (!mark && out.size() < maxLength)
            wholeWithRoom = out.size();
        if (out.size() + next.length > maxLength)
            break;
        out.append(text.constData() + at, next.length);
        at += next.length;
        marks = mark ? marks + 1 : 0;
    }
    if (at == text.size())
        return out;
    // Stopped before the end: what was kept ends a whole character unless a mark that
    // would still be kept follows.
    const bool markFollows = QChar::isMark(codePointAt(text, at).value) && marks < kMaxMarksPerCharacter;
    if (out.size() < maxLength && !markFollows)
        wholeWithRoom = out.size();
    out.truncate(wholeWithRoom);
    return out + QChar(0x2026);
}

} // namespace OutsideText
