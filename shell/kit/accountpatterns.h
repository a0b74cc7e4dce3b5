#pragma once

#include <QString>

/// The whole-text input checks of the account screens.
namespace AccountPatterns {

/// A mainland mobile number: "1", then 3, 5, 7 or 8, then nine digits, nothing else.
bool isPhone(const QString &text);
/// An e-mail address whose last label has two to four letters.
bool isEmail(const QString &text);
/// Six to eighteen letters or digits.
bool isPassword(const QString &text);

/// The first @p limit UTF-16 units of @p text, one less when the cut would split a
/// character made of two units (an emoji), so the result is always whole characters.
QString leftWhole(const QString &text, qsizetype limit);

/// @p phone with its 4th to 7th characters shown as "****"; a number too short to hold
/// them is shown as it is.
QString maskedPhone(const QString &phone);

} // namespace AccountPatterns
