#pragma once

#include <QByteArray>
#include <QString>

/// The field cipher shared with the service and the password digest.
///
/// Some request fields travel enciphered: AES-256 in ECB mode with PKCS#7 padding
/// over the text's UTF-8 bytes, the key being the 32 characters of the shared key
/// text taken as bytes, the result as upper-case hexadecimal. Passwords are first
/// reduced to their lower-case hexadecimal MD5 digest.

/// Enciphers @p text with @p key; a null QString when the key is not exactly 32
/// bytes of UTF-8 (it is never padded or cut) or the cipher fails.
QString AES256EncryptWithKey(const QString &text, const QString &key);
/// @p data as upper-case hexadecimal, two digits per byte; "" for no bytes.
QString hexString(const QByteArray &data);
/// The MD5 digest of @p text's UTF-8 bytes as 32 lower-case hexadecimal digits;
/// a null QString for the empty text.
QString passwordDigest(const QString &text);

/// @p text enciphered with the configured field-cipher key (Config).
QString encryptField(const QString &text);
/// The enciphered digest of a password, the only form in which passwords travel.
QString encryptPassword(const QString &password);
