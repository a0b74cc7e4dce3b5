#pragma once

#include <QByteArray>
#include <QString>

// Small additions to text used across the app: the password digest, form
// encoding, containment and the weighted length that counts a wide (Chinese)
// character as one and two narrow ones as one.

/// MD5 of the UTF-8 bytes (up to the first zero byte) as 32 lower-case hex
/// digits; a null text for the empty text.
QString MD5String(const QString &text);

/// The UTF-8 bytes encoded for a form body: letters, digits and "-._~" stay,
/// a space becomes '+', every other byte becomes %XX (upper-case hex).
QString URLEncodedString(const QString &text);
/// The same encoding appended to @p out (the form encoder of the service client builds
/// whole bodies this way, without a text per field).
void appendURLEncoded(QByteArray &out, const QString &text);

/// True when @p part occurs in @p text (the empty part occurs nowhere).
bool isContainsString(const QString &text, const QString &part);

/// True when some UTF-16 unit of @p text is wide (above 127 and not blank).
bool hasChineseCharacter(const QString &text);

/// Wide units count one; all other units count a half each, rounded up overall.
int lengthForChineseCharacter(const QString &text);

/// The longest beginning of @p text whose weighted length is at most @p limit,
/// without ellipsis; never splits a surrogate pair.
QString stringByTruncateTailForChineseCharacterToLength(const QString &text, unsigned limit);
