/*
 * Builds a certificate with OpenSSL and carries it into Qt's types. make creates a P-256 key,
 * fills in an X509 that names the host as both subject and issuer, and signs it with that same
 * key. The pem helper then writes each object to memory as PEM text, which QSslCertificate and
 * QSslKey parse.
 */
#include "testcertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

namespace {

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

QByteArray pem(const std::function<int(BIO *)> &write)
{
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The bytes belong to the BIO, so they are copied before it is freed on return.
    return QByteArray(data, qsizetype(size));
}

} // namespace

TestCertificate TestCertificate::make(const QString &hostName)
{
    const Key key(EVP_EC_gen("P-256"));
    const Certificate x509(X509_new());
    if (!key || !x509)
        return TestCertificate();
    const QByteArray name = hostName.toUtf8();
    // X.509 counts versions from 0, so 2 means version 3, the one that allows extensions.
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), 24 * 3600);
    X509_set_pubkey(x509.get(), key.get());
    X509_NAME *subject = X509_get_subject_name(x509.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(name.constData()),
                               -1, -1, 0);
    X509_set_issuer_name(x509.get(), subject);
    const QByteArray altName = "DNS:" + name;
    const Extension extension(X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, altName.constData()));
    // X509_add_ext stores a copy, so extension still frees its own. Signing comes last because the
    // signature covers all the fields set above.
    if (!extension || X509_add_ext(x509.get(), extension.get(), -1) != 1 || X509_sign(x509.get(), key.get(), EVP_sha256()) == 0)
        return TestCertificate();
    TestCertificate made;
    made.certificate = QSslCertificate(pem([&](BIO *bio) { return PEM_write_bio_X509(bio, x509.get()); }));
    made.key = QSslKey(pem([&](BIO *bio) {
                           return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
                       }),
                       QSsl::Ec);
    return made;
}
