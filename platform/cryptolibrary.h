#pragma once

#include <nettle/aes.h>
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>

#include <cstddef>

/// The small crypto library the app needs (AES-256, PBKDF2-HMAC-SHA256, a constant-time
/// comparison), loaded when a password or a field is first ciphered rather than with the
/// program: nothing the app shows at start needs it. A general-purpose TLS library would
/// cost a signed-in member several megabytes of mapped code for these few functions.
struct CryptoLibrary {
    /// The loaded library, or null when it cannot be loaded or lacks a function: every use
    /// then fails as a refused cipher would.
    static const CryptoLibrary *get();
    /// Fills @p size bytes at @p buffer from the system's random source; false when it cannot.
    static bool randomBytes(void *buffer, std::size_t size);

    decltype(&::nettle_aes256_set_encrypt_key) aes256SetEncryptKey = nullptr;
    decltype(&::nettle_aes256_encrypt) aes256Encrypt = nullptr;
    decltype(&::nettle_pbkdf2_hmac_sha256) pbkdf2HmacSha256 = nullptr;
    decltype(&::nettle_memeql_sec) constantTimeEqual = nullptr;
};
