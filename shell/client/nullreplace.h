#pragma once

#include "replyvalue.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

/// Null-safe reads of a service reply.
///
/// The service sends JSON null for values it does not have, and numbers sometimes
/// as numbers, sometimes as texts. Every reply decoder reads through these, so a
/// missing, null or wrong-typed field gives a zero value instead of a crash.
/// Each reading is there twice with the same rules: for a reply (ReplyValue) and for
/// the app's own JSON in Qt's types (resource tables, stored lists, push payloads).

/// The value under @p key, or an undefined value when there is none or it is the JSON null.
ReplyValue objectForKeyNotNull(const ReplyValue &dic, const QString &key);
/// The same for a Latin-1 key (decoders of large replies: no conversion per lookup).
ReplyValue objectForKeyNotNull(const ReplyValue &dic, QLatin1StringView key);

/// A value read as an integer: a number truncated toward zero (clamped to int), a text
/// by its leading decimal digits after optional blanks and sign, a bool as 1 or 0; 0 otherwise.
int intValueOf(const ReplyValue &value);
/// A value read as a 64-bit integer, by the same rules.
qint64 int64ValueOf(const ReplyValue &value);
/// A text (an object's key) read as an integer by the same rules.
int intValueOf(QUtf8StringView text);
/// A value read as a floating-point number: a number, or the leading number of a text; 0 otherwise.
double doubleValueOf(const ReplyValue &value);
/// A text read as a floating-point number by the same rules.
double doubleValueOf(QUtf8StringView text);
/// A value read as a truth: a number other than 0; a text starting (after blanks and
/// sign and zeros) with a non-zero digit, 'Y', 'y', 'T' or 't'; a bool as itself.
bool boolValueOf(const ReplyValue &value);
/// A value shown as text: a text as itself, a number in decimal (no exponent for whole
/// numbers), a bool as "1" or "0"; a null QString for anything else.
QString textValueOf(const ReplyValue &value);
/// The same after @p prefix, in one allocation; a null QString where textValueOf() gives one.
QString textValueOf(const ReplyValue &value, QStringView prefix);

/// Shorthands: objectForKeyNotNull() then the reading above.
inline int intForKey(const ReplyValue &dic, const QString &key) { return intValueOf(objectForKeyNotNull(dic, key)); }
inline double doubleForKey(const ReplyValue &dic, const QString &key) { return doubleValueOf(objectForKeyNotNull(dic, key)); }
inline bool boolForKey(const ReplyValue &dic, const QString &key) { return boolValueOf(objectForKeyNotNull(dic, key)); }
inline QString textForKey(const ReplyValue &dic, const QString &key) { return textValueOf(objectForKeyNotNull(dic, key)); }
inline int intForKey(const ReplyValue &dic, QLatin1StringView key) { return intValueOf(objectForKeyNotNull(dic, key)); }
inline double doubleForKey(const ReplyValue &dic, QLatin1StringView key) { return doubleValueOf(objectForKeyNotNull(dic, key)); }
inline bool boolForKey(const ReplyValue &dic, QLatin1StringView key) { return boolValueOf(objectForKeyNotNull(dic, key)); }
inline QString textForKey(const ReplyValue &dic, QLatin1StringView key) { return textValueOf(objectForKeyNotNull(dic, key)); }

/// The same readings of Qt's JSON types.
QJsonValue objectForKeyNotNull(const QJsonObject &dic, const QString &key);
QJsonValue objectForKeyNotNull(const QJsonObject &dic, QLatin1StringView key);
int intValueOf(const QJsonValue &value);
qint64 int64ValueOf(const QJsonValue &value);
/// A text read as a 64-bit integer by the same rules.
inline qint64 integerOf(const QString &text) { return int64ValueOf(QJsonValue(text)); }
double doubleValueOf(const QJsonValue &value);
bool boolValueOf(const QJsonValue &value);
QString textValueOf(const QJsonValue &value);
inline int intForKey(const QJsonObject &dic, const QString &key) { return intValueOf(objectForKeyNotNull(dic, key)); }
inline double doubleForKey(const QJsonObject &dic, const QString &key) { return doubleValueOf(objectForKeyNotNull(dic, key)); }
inline bool boolForKey(const QJsonObject &dic, const QString &key) { return boolValueOf(objectForKeyNotNull(dic, key)); }
inline QString textForKey(const QJsonObject &dic, const QString &key) { return textValueOf(objectForKeyNotNull(dic, key)); }
inline int intForKey(const QJsonObject &dic, QLatin1StringView key) { return intValueOf(objectForKeyNotNull(dic, key)); }
inline double doubleForKey(const QJsonObject &dic, QLatin1StringView key) { return doubleValueOf(objectForKeyNotNull(dic, key)); }
inline bool boolForKey(const QJsonObject &dic, QLatin1StringView key) { return boolValueOf(objectForKeyNotNull(dic, key)); }
inline QString textForKey(const QJsonObject &dic, QLatin1StringView key) { return textValueOf(objectForKeyNotNull(dic, key)); }
