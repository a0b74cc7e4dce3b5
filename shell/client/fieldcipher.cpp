/*
 * Turns text and passwords into the enciphered hexadecimal form that request fields carry.
 * encryptPassword() takes the MD5 digest first and passes it to encryptField(), which fetches the
 * configured key and calls AES256EncryptWithKey(); that pads the bytes, enciphers them in place
 * and ends in hexString(). The functions keep no state between calls. A null QString means no
 * result, so callers can tell it from real output.
 */
#include "fieldcipher.h"

#include "platform/config.h"
#include "platform/cryptolibrary.h"
#include "shell/foundation/stringextensions.h"

#include <QLoggingCategory>

#include <cstring>

namespace {
Q_LOGGING_CATEGORY(lcCipher, "korvane.cipher")

constexpr int kKeyBytes = 32;
constexpr int kBlockBytes = AES_BLOCK_SIZE;
static_assert(kKeyBytes == AES256_KEY_SIZE);
} // namespace

QString AES256EncryptWithKey(const QString &text, const QString &key)
{
    const QByteArray keyBytes = key.toUtf8();
    if (keyBytes.size() != kKeyBytes) {
        // Never say more about the key than its length.
        qCWarning(lcCipher, "field cipher refused: the key must be exactly %d bytes, it has %d",
                  kKeyBytes, int(keyBytes.size()));
        return {};
    }
    const CryptoLibrary *crypto = CryptoLibrary::get();
    if (!crypto)
        return {};
    // ECB over the UTF-8 text with PKCS#7 padding: one to sixteen bytes, each the pad's length.
    QByteArray block = text.toUtf8();
    // A text that already fills its blocks gets a whole extra one: 5 bytes take a pad of 11, while
    // a 32-byte digest takes 16 and becomes 48 bytes, or 96 digits.
    const int pad = kBlockBytes - int(block.size() % kBlockBytes);
    block.append(pad, char(pad));
    aes256_ctx ctx;
    crypto->aes256SetEncryptKey(&ctx, reinterpret_cast<const uint8_t *>(keyBytes.constData()));
    auto *bytes = reinterpret_cast<uint8_t *>(block.data());
    crypto->aes256Encrypt(&ctx, size_t(block.size()), bytes, bytes);
    std::memset(&ctx, 0, sizeof ctx); // the key schedule is as secret as the key
    return hexString(block);
}

QString hexString(const QByteArray &data)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    QString out(data.size() * 2, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (const char ch : data) {
        // Where char is signed, a byte such as 0xE9 would be negative and its shifted value would
        // index before the table.
        const auto c = static_cast<unsigned char>(ch);
        *dst++ = digits[c >> 4];
        *dst++ = digits[c & 0xF];
    }
    return out;
}

QString passwordDigest(const QString &text)
{
    return MD5String(text);
}

QString encryptField(const QString &text)
{
    return AES256EncryptWithKey(text, Config::instance().fieldCipherKey());
}

QString encryptPassword(const QString &password)
{
    const QString digest = passwordDigest(password);
    // An empty password stays null here; enciphering its null digest would give one block of pure
    // padding, 32 digits that look like a real value.
    return digest.isNull() ? QString() : encryptField(digest);
}
