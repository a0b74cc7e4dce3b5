#pragma once

#include <QString>

/// The field-cipher key of the tests and the dev service: a made-up value, never the service's.
inline const QString kTestFieldKey = QStringLiteral("0123456789ABCDEFFEDCBA9876543210");

/// Points the configuration at @p host (web and second host) with the test cipher key.
void setTestConfig(const QString &host);

/// Deciphers a field the app enciphered (upper- or lower-case hex); a null QString when
/// the text is not whole hex blocks or the padding is wrong.
QString decipherField(const QString &hexText, const QString &key = kTestFieldKey);
