#include "fieldcipher.h"

#include "platform/config.h"
#include "platform/cryptolibrary.h"
#include "shell/foundation/stringextensions.h"

#include <QLoggingCategory>

#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcCipher, "korvane.cipher")

constexpr int kKeyBytes = 32;
constexpr int kBlockBytes = 16;

struct CipherContextFree {
    const CryptoLibrary *crypto;
    void operator()(EVP_CIPHER_CTX *ctx) const { crypto->cipherContextFree(ctx); }
};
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
    const QByteArray plain = text.toUtf8();
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(crypto->cipherContextNew(), CipherContextFree{crypto});
    if (!ctx)
        return {};
    if (crypto->encryptInit(ctx.get(), crypto->aes256Ecb(), nullptr,
                            reinterpret_cast<const unsigned char *>(keyBytes.constData()), nullptr) != 1)
        return {};
    QByteArray out(plain.size() + kBlockBytes, Qt::Uninitialized);
    auto *outPtr = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    int last = 0;
    if (crypto->encryptUpdate(ctx.get(), outPtr, &written,
                              reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) != 1
        || crypto->encryptFinal(ctx.get(), outPtr + written, &last) != 1)
        return {};
    out.truncate(written + last);
    return hexString(out);
}

QString hexString(const QByteArray &data)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    QString out(data.size() * 2, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (const char ch : data) {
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
    return digest.isNull() ? QString() : encryptField(digest);
}
