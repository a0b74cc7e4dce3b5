/*
 * Keeps the bound device in two places: its fields as a single JSON entry in a Documents file, and
 * its password or uuid in the SecretStore. write() puts the file down first and the secret second,
 * and undoes both when the second step fails. read() joins them again by productType, which
 * decides both the shape of the entry and the secret item that belongs to it, so the two halves
 * must change together.
 */
#include "bounddevicerecord.h"

#include "platform/documents.h"
#include "platform/secretstore.h"
#include "shell/client/nullreplace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace BoundDeviceRecord {
namespace {
const QString kPassword = QStringLiteral("password");
const QString kUuid = QStringLiteral("uuid");
const QString kProductType = QStringLiteral("productType");
// The SecretStore items of the record's two secrets.
const QString kPasswordItem = QStringLiteral("com.tessaly.korvane.bound.password");
const QString kUuidItem = QStringLiteral("com.tessaly.korvane.bound.uuid");
/// How an absent text is written, and read back.
const QString kNullText = QStringLiteral("(null)");

// A null string becomes "(null)", while an empty one is written as it is, so the two stay distinct
// in the file.
QString text(const QString &value)
{
    return value.isNull() ? kNullText : value;
}

/// The band's fields as the file orders them (the password goes to the SecretStore).
QJsonObject bandToJson(const VDDeviceInfo &band)
{
    return QJsonObject{
        {QStringLiteral("deviceId"), text(band.deviceId())},
        {QStringLiteral("deviceSn"), text(band.deviceSn())},
        {QStringLiteral("deviceName"), text(band.deviceName())},
        {QStringLiteral("modelNumber"), text(band.modelNumber())},
        {QStringLiteral("broadcastId"), text(band.broadcastId())},
        {QStringLiteral("protocolType"), text(band.protocolType())},
        {QStringLiteral("preparePair"), band.preparePair() ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("deviceType"), QString::number(band.deviceType())},
        {QStringLiteral("supportDownloadInfoFeature"), QString::number(band.supportDownloadInfoFeature())},
        {QStringLiteral("maxUserQuantity"), QString::number(band.maxUserQuantity())},
        {QStringLiteral("softwareVersion"), text(band.softwareVersion())},
        {QStringLiteral("hardwareVersion"), text(band.hardwareVersion())},
        {QStringLiteral("firmwareVersion"), text(band.firmwareVersion())},
        {QStringLiteral("manufactureName"), text(band.manufactureName())},
        {QStringLiteral("systemId"), text(band.systemId())},
        {QStringLiteral("peripheralIdentifier"), text(band.peripheralIdentifier())},
        {QStringLiteral("deviceUserNumber"), QString::number(band.deviceUserNumber())},
        {kProductType, QStringLiteral("1")},
    };
}

// The password stays unset here, since the entry does not carry it; read() adds it afterwards.
// productType is not looked at either: the caller has already found it to be 1.
VDDeviceInfoPtr bandFromJson(const QJsonObject &entry)
{
    auto band = std::make_shared<VDDeviceInfo>();
    const auto textOf = [&](const char *key) { return textForKey(entry, QLatin1StringView(key)); };
    const auto numberOf = [&](const char *key) { return int64ValueOf(entry.value(QLatin1StringView(key))); };
    band->setDeviceId(textOf("deviceId"));
    band->setDeviceSn(textOf("deviceSn"));
    band->setDeviceName(textOf("deviceName"));
    band->setModelNumber(textOf("modelNumber"));
    band->setBroadcastId(textOf("broadcastId"));
    band->setProtocolType(textOf("protocolType"));
    band->setPreparePair(boolForKey(entry, QLatin1StringView("preparePair")));
    band->setDeviceType(qint32(numberOf("deviceType")));
    band->setSupportDownloadInfoFeature(quint64(numberOf("supportDownloadInfoFeature")));
    band->setMaxUserQuantity(numberOf("maxUserQuantity"));
    band->setSoftwareVersion(textOf("softwareVersion"));
    band->setHardwareVersion(textOf("hardwareVersion"));
    band->setFirmwareVersion(textOf("firmwareVersion"));
    band->setManufactureName(textOf("manufactureName"));
    band->setSystemId(textOf("systemId"));
    band->setPeripheralIdentifier(textOf("peripheralIdentifier"));
    band->setDeviceUserNumber(quint64(numberOf("deviceUserNumber")));
    return band;
}

// Wraps the entry in a new one-element list, so each write replaces the whole record instead of
// adding to it.
bool writeFile(const QJsonObject &entry)
{
    return Documents::write(fileName(), QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Indented));
}

/// Stores @p value under @p item, or removes the item when there is no value.
bool putSecret(const QString &item, const std::optional<QString> &value)
{
    // An optional that holds an empty string still counts as a value and is stored; only
    // std::nullopt removes the item.
    return value ? SecretStore::setSecret(item, *value) : SecretStore::remove(item);
}

/// Points the secret items at the new record: @p item gets @p value, the other item goes.
bool swapSecrets(const QString &item, const QString &value)
{
    // A change from a band to an account must not leave the band's password behind, or the
    // reverse, so the item not being set is cleared.
    const QString other = item == kPasswordItem ? kUuidItem : kPasswordItem;
    const bool stored = putSecret(item, value.isNull() ? std::nullopt : std::optional<QString>(value));
    // The other item is removed only after the new secret is in place; a failure of either step
    // returns false, on which write() restores both.
    return stored && SecretStore::remove(other);
}

// No value means the file could not be read, is not valid JSON or has no list at the top; an empty
// list is a valid result with no devices.
std::optional<QJsonArray> readFile()
{
    const auto data = Documents::read(fileName());
    if (!data)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}
} // namespace

QString fileName()
{
    return QStringLiteral("DeviceInfo.plist");
}

QVariantMap toDictionary(const PairDevice &device)
{
    if (const auto *band = std::get_if<VDDeviceInfoPtr>(&device))
        return *band ? bandToJson(**band).toVariantMap() : QVariantMap();
    QVariantMap entry = std::get<DeviceInfo>(device).toDictionary();
    entry.remove(kUuid);
    const QString brodcastName = QStringLiteral("brodcastName");
    entry[brodcastName] = text(entry.value(brodcastName).toString());
    return entry;
}

bool write(const PairDevice &device)
{
    const auto *band = std::get_if<VDDeviceInfoPtr>(&device);
    if (band && !*band)
        return false;
    // The old file and both secrets are taken before anything changes, because they are all that
    // the rollback below has to work from.
    const std::optional<QByteArray> oldFile = Documents::read(fileName());
    const std::optional<QString> oldPassword = SecretStore::secret(kPasswordItem);
    const std::optional<QString> oldUuid = SecretStore::secret(kUuidItem);
    // No secret has been touched yet, so a failed file write needs no rollback.
    if (!writeFile(QJsonObject::fromVariantMap(toDictionary(device))))
        return false;
    if (band ? swapSecrets(kPasswordItem, (*band)->password()) : swapSecrets(kUuidItem, std::get<DeviceInfo>(device).uuid()))
        return true;
    // The secrets could not follow: the old record goes back, with the secrets it had.
    if (oldFile)
        Documents::write(fileName(), *oldFile);
    else
        Documents::remove(fileName());
    // An item that was absent before is removed again. With a band replaced by an account, for
    // example, oldUuid holds no value, so the uuid just stored goes and the old password is put
    // back.
    putSecret(kPasswordItem, oldPassword);
    putSecret(kUuidItem, oldUuid);
    return false;
}

QList<PairDevice> read()
{
    QList<PairDevice> devices;
    const auto array = readFile();
    if (!array)
        return devices;
    for (const QJsonValue &value : *array) {
        if (!value.isObject())
            continue;
        QJsonObject entry = value.toObject();
        const int productType = intForKey(entry, kProductType);
        const bool band = productType == 1;
        // Entries of other kinds are skipped: 0 or 6 yields no device, while 2 to 5 become a
        // DeviceInfo.
        if (!band && (productType < 2 || productType > 5))
            continue;
        const QString &secretKey = band ? kPassword : kUuid;
        const QString &item = band ? kPasswordItem : kUuidItem;
        std::optional<QString> secret;
        if (entry.contains(secretKey)) {
            // A record written before secrets were kept apart: move the secret out of the file.
            // Until the SecretStore takes it, the file keeps it and it is read from there.
            secret = textForKey(entry, secretKey);
            // Taken out before writeFile() so that the rewritten file lacks it. If that write
            // fails, the key is still in the file and the next read() tries the move again.
            entry.remove(secretKey);
            if (SecretStore::setSecret(item, *secret))
                writeFile(entry);
        } else {
            secret = SecretStore::secret(item);
        }
        if (band) {
            VDDeviceInfoPtr device = bandFromJson(entry);
            device->setPassword(secret.value_or(QString()));
            devices.append(device);
        } else {
            devices.append(DeviceInfo(productType, secret.value_or(QString()), textForKey(entry, QLatin1StringView("brodcastName"))));
        }
    }
    return devices;
}

bool remove()
{
    // Asked first, since the answer is whether a record was there before the deletion.
    const bool existed = Documents::exists(fileName());
    Documents::remove(fileName());
    SecretStore::remove(kPasswordItem);
    SecretStore::remove(kUuidItem);
    return existed;
}

} // namespace BoundDeviceRecord
