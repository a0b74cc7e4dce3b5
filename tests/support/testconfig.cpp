/*
 * Sets the shared configuration up for tests and undoes AES-256-ECB encryption with OpenSSL, so a
 * test can read what a field held.
 */
#include "testconfig.h"

#include "platform/config.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>

void setTestConfig(const QString &host)
{
    Config &config = Config::instance();
    config.setValue(QStringLiteral("service/webHost"), host);
    config.setValue(QStringLiteral("service/secondHost"), host);
    config.setValue(QStringLiteral("cipher/fieldKey"), kTestFieldKey);
}

QString decipherField(const QString &hexText, const QString &key)
{
    const QByteArray cipher = QByteArray::fromHex(hexText.toLatin1());
    const QByteArray keyBytes = key.toUtf8();
    // fromHex skips characters that are not hex digits, so encoding the bytes again shows whether
    // any were dropped: 32 digits and a space give 16 bytes, then 32 digits against a length of
    // 33.
    if (cipher.isEmpty() || cipher.size() % 16 != 0 || cipher.toHex().size() != hexText.size() || keyBytes.size() != 32)
        return {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size() + 16, Qt::Uninitialized);
    int n = 0;
    int last = 0;
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
                              reinterpret_cast<const unsigned char *>(keyBytes.constData()), nullptr) != 1
        || EVP_DecryptUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char *>(cipher.constData()),
                             int(cipher.size())) != 1
        || EVP_DecryptFinal_ex(ctx.get(), out + n, &last) != 1)
        return {};
    // The final step strips the padding: 32 cipher bytes holding 20 of text give n = 16 and last =
    // 4.
    plain.truncate(n + last);
    return QString::fromUtf8(plain);
}
