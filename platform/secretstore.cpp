/*
 * Keeps named items in one JSON object on disk, where each service name maps to an object whose
 * "kind" field says how to read the rest. Every operation loads the whole file again, since
 * nothing is cached between calls, and a change edits that copy and writes all of it back. Secrets
 * are stored as text and returned; passwords are stored as salt, iteration count and digest, and
 * checking one repeats the derivation with the stored parameters.
 */
#include "secretstore.h"

#include "cryptolibrary.h"
#include "datapaths.h"
#include "documents.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
// Digest length in bytes, used both to size the derivation's output and to check a stored digest;
// in the file it takes 64 hex characters.
constexpr int kDigestBytes = 32;

const QLatin1String kKind("kind");
const QLatin1String kValue("value");
const QLatin1String kSalt("salt");
const QLatin1String kIterationsKey("iterations");
const QLatin1String kDigest("digest");
const QLatin1String kSecretKind("secret");
const QLatin1String kPasswordKind("pbkdf2-sha256");

QJsonObject readItems()
{
    const auto data = Documents::readFile(SecretStore::filePath(), 1024 * 1024);
    if (!data)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    return doc.isObject() ? doc.object() : QJsonObject();
}

bool writeItems(const QJsonObject &items)
{
    return Documents::writeFileAtomic(SecretStore::filePath(), QJsonDocument(items).toJson(QJsonDocument::Compact));
}

// Derives a digest from the password's UTF-8 bytes, or returns nullopt when the crypto library is
// unavailable. The caller passes the iteration count so that an item is checked with the count it
// was made with.
std::optional<QByteArray> pbkdf2(const QString &password, const QByteArray &salt, int iterations)
{
    const CryptoLibrary *crypto = CryptoLibrary::get();
    if (!crypto)
        return std::nullopt;
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(kDigestBytes, Qt::Uninitialized);
    crypto->pbkdf2HmacSha256(size_t(utf8.size()), reinterpret_cast<const uint8_t *>(utf8.constData()), unsigned(iterations),
                             size_t(salt.size()), reinterpret_cast<const uint8_t *>(salt.constData()), size_t(out.size()),
                             reinterpret_cast<uint8_t *>(out.data()));
    return out;
}

} // namespace

namespace SecretStore {

QString filePath()
{
    return DataPaths::root() + QStringLiteral("/keychain.json");
}

bool setSecret(const QString &service, const QString &value)
{
    QJsonObject items = readItems();
    items.insert(service, QJsonObject{{kKind, kSecretKind}, {kValue, value}});
    return writeItems(items);
}

std::optional<QString> secret(const QString &service)
{
    const QJsonObject item = readItems().value(service).toObject();
    // The kind check keeps a password item from being returned as a secret, and the string check
    // tells a missing value from an empty one, which is a valid secret.
    if (item.value(kKind).toString() != kSecretKind || !item.value(kValue).isString())
        return std::nullopt;
    return item.value(kValue).toString();
}

bool setPassword(const QString &service, const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (!CryptoLibrary::get() || !CryptoLibrary::randomBytes(salt.data(), size_t(salt.size())))
        return false;
    // Derived before the file is read, so a failure up to here leaves any existing item as it was.
    const auto digest = pbkdf2(password, salt, kIterations);
    if (!digest)
        return false;
    QJsonObject items = readItems();
    items.insert(service, QJsonObject{{kKind, kPasswordKind},
                                      {kSalt, QString::fromLatin1(salt.toHex())},
                                      {kIterationsKey, kIterations},
                                      {kDigest, QString::fromLatin1(digest->toHex())}});
    return writeItems(items);
}

bool verifyPassword(const QString &service, const QString &password)
{
    const QJsonObject item = readItems().value(service).toObject();
    if (item.value(kKind).toString() != kPasswordKind)
        return false;
    const QByteArray salt = QByteArray::fromHex(item.value(kSalt).toString().toLatin1());
    const QByteArray stored = QByteArray::fromHex(item.value(kDigest).toString().toLatin1());
    const int iterations = item.value(kIterationsKey).toInt();
    // A damaged item never matches (and never makes us spin for ages).
    if (salt.isEmpty() || stored.size() != kDigestBytes || iterations < 1 || iterations > 10 * kIterations)
        return false;
    const auto digest = pbkdf2(password, salt, iterations);
    // A digest exists only if the library was loaded, so get() is dereferenced only after that
    // test.
    return digest && CryptoLibrary::get()->constantTimeEqual(digest->constData(), stored.constData(), size_t(kDigestBytes)) != 0;
}

bool hasPassword(const QString &service)
{
    return readItems().value(service).toObject().value(kKind).toString() == kPasswordKind;
}

bool remove(const QString &service)
{
    QJsonObject items = readItems();
    // An absent item already meets the goal, so nothing is written.
    if (!items.contains(service))
        return true;
    items.remove(service);
    return writeItems(items);
}

} // namespace SecretStore
