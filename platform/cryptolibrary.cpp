#include "cryptolibrary.h"

#include <algorithm>
#include <iterator>

#include <QLibrary>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcCrypto, "korvane.crypto")

// The major version the headers were written for: its functions keep their signatures.
constexpr int kMajorVersion = 3;

template<typename Function>
bool resolve(QLibrary &library, const char *name, Function *slot)
{
    *slot = reinterpret_cast<Function>(library.resolve(name));
    if (!*slot)
        qCWarning(lcCrypto, "the crypto library lacks %s", name);
    return *slot != nullptr;
}

std::unique_ptr<CryptoLibrary> load()
{
    // Kept loaded for the rest of the run: the functions point into it.
    static QLibrary library(QStringLiteral("crypto"), kMajorVersion);
    if (!library.load()) {
        qCWarning(lcCrypto, "the crypto library cannot be loaded: %s", qPrintable(library.errorString()));
        return nullptr;
    }
    auto lib = std::make_unique<CryptoLibrary>();
    // Every function is looked up, so the log names each one that is missing.
    const bool resolved[] = {resolve(library, "EVP_CIPHER_CTX_new", &lib->cipherContextNew),
                             resolve(library, "EVP_CIPHER_CTX_free", &lib->cipherContextFree),
                             resolve(library, "EVP_aes_256_ecb", &lib->aes256Ecb),
                             resolve(library, "EVP_EncryptInit_ex", &lib->encryptInit),
                             resolve(library, "EVP_EncryptUpdate", &lib->encryptUpdate),
                             resolve(library, "EVP_EncryptFinal_ex", &lib->encryptFinal),
                             resolve(library, "EVP_sha256", &lib->sha256),
                             resolve(library, "PKCS5_PBKDF2_HMAC", &lib->pbkdf2HmacDigest),
                             resolve(library, "RAND_bytes", &lib->randomBytes),
                             resolve(library, "CRYPTO_memcmp", &lib->constantTimeCompare)};
    const bool complete = std::all_of(std::begin(resolved), std::end(resolved), [](bool r) { return r; });
    return complete ? std::move(lib) : nullptr;
}
} // namespace

const CryptoLibrary *CryptoLibrary::get()
{
    static const std::unique_ptr<CryptoLibrary> loaded = load();
    return loaded.get();
}
