#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

/// The system's crypto library, loaded when a password or a field is first ciphered rather
/// than with the program: nothing the app shows at start needs it, and loading and relocating
/// it is a good share of the start's time and memory.
struct CryptoLibrary {
    /// The loaded library, or null when it cannot be loaded or lacks a function: every use
    /// then fails as a refused cipher would.
    static const CryptoLibrary *get();

    decltype(&::EVP_CIPHER_CTX_new) cipherContextNew = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) cipherContextFree = nullptr;
    decltype(&::EVP_aes_256_ecb) aes256Ecb = nullptr;
    decltype(&::EVP_EncryptInit_ex) encryptInit = nullptr;
    decltype(&::EVP_EncryptUpdate) encryptUpdate = nullptr;
    decltype(&::EVP_EncryptFinal_ex) encryptFinal = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::PKCS5_PBKDF2_HMAC) pbkdf2HmacDigest = nullptr;
    decltype(&::RAND_bytes) randomBytes = nullptr;
    decltype(&::CRYPTO_memcmp) constantTimeCompare = nullptr;
};
