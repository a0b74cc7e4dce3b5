#include "cryptolibrary.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include <QLibrary>
#include <QLoggingCategory>

#include <cerrno>

#include <sys/random.h>

namespace {
Q_LOGGING_CATEGORY(lcCrypto, "korvane.crypto")

// The major version the headers were written for: its functions keep their signatures.
constexpr int kMajorVersion = 8;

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
    static QLibrary library(QStringLiteral("nettle"), kMajorVersion);
    if (!library.load()) {
        qCWarning(lcCrypto, "the crypto library cannot be loaded: %s", qPrintable(library.errorString()));
        return nullptr;
    }
    auto lib = std::make_unique<CryptoLibrary>();
    // Every function is looked up, so the log names each one that is missing.
    const bool resolved[] = {resolve(library, "nettle_aes256_set_encrypt_key", &lib->aes256SetEncryptKey),
                             resolve(library, "nettle_aes256_encrypt", &lib->aes256Encrypt),
                             resolve(library, "nettle_pbkdf2_hmac_sha256", &lib->pbkdf2HmacSha256),
                             resolve(library, "nettle_memeql_sec", &lib->constantTimeEqual)};
    const bool complete = std::all_of(std::begin(resolved), std::end(resolved), [](bool r) { return r; });
    return complete ? std::move(lib) : nullptr;
}
} // namespace

const CryptoLibrary *CryptoLibrary::get()
{
    static const std::unique_ptr<CryptoLibrary> loaded = load();
    return loaded.get();
}

bool CryptoLibrary::randomBytes(void *buffer, std::size_t size)
{
    auto *at = static_cast<unsigned char *>(buffer);
    while (size > 0) {
        const ssize_t got = ::getrandom(at, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= std::size_t(got);
    }
    return true;
}
