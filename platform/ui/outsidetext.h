#pragma once

#include <QString>

/// Text that comes from outside the app (a reply's message, a push alert, an opened
/// URL) before a notice, an alert or a label lays it out: laying out megabytes of
/// text would freeze the screen, and nobody reads past a few lines.
namespace OutsideText {

/// The most UTF-16 units of outside text that is ever shown.
inline constexpr qsizetype kMaxLength = 200;

/// @p text when it fits in @p maxLength units; otherwise its beginning ending in
/// "…", @p maxLength units at most, cut between whole characters (never inside a
/// surrogate pair). Costs the length of the result, not of @p text.
QString shortened(const QString &text, qsizetype maxLength = kMaxLength);

} // namespace OutsideText
