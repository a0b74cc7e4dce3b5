#pragma once

#include <QString>

/// Text that comes from outside the app (a reply's message, a push alert, an opened
/// URL, a post or a member's name) before a notice, an alert, a row or a label lays it
/// out: laying out megabytes of text, or one letter carrying thousands of combining
/// marks, would freeze the screen, and nobody reads past a few lines.
///
/// A label cuts by itself: the app's labels are ShownLabels, so a text from a
/// reply, the store or the shared settings goes to one as it is. The cut is called
/// directly only where such a text goes into a text composed around it, or to what is
/// not a label (a field, a button, a text view).
namespace OutsideText {

/// The most UTF-16 units of a one-line outside text (a name, a title, a notice).
inline constexpr qsizetype kMaxLength = 200;
/// The most UTF-16 units of an outside text shown as a body of several lines (a post,
/// a comment, a message): more than the 1000-point height a row measures ever holds.
inline constexpr qsizetype kMaxBodyLength = 2000;
/// The most combining marks kept on one character; no writing system stacks more.
inline constexpr int kMaxMarksPerCharacter = 8;

/// @p text as it is shown: every run of combining marks after a character keeps its
/// first kMaxMarksPerCharacter marks, and when the result is longer than @p maxLength
/// units it ends after whole characters in "…", @p maxLength units at most (never
/// inside a surrogate pair, never between a character and its marks). Reads at most a
/// fixed multiple of @p maxLength units of @p text, however long it is; cutting a cut
/// text again changes nothing.
QString shortened(const QString &text, qsizetype maxLength = kMaxLength);

/// shortened() with the bound of a body text.
inline QString shortenedBody(const QString &text)
{
    return shortened(text, kMaxBodyLength);
}

} // namespace OutsideText
