#include "utildevice.h"

#include "platform/documents.h"
#include "platform/notificationcenter.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kDeviceFile = QStringLiteral("DeviceInfo.plist");
const QString kStoreFile = QStringLiteral("pedometerInfo.plist");
const QString kCrashFile = QStringLiteral("crashLog.plist");

std::function<QObject *()> &vandryManagerFactory()
{
    static std::function<QObject *()> factory;
    return factory;
}

std::optional<QJsonDocument> readJson(const QString &name)
{
    const auto data = Documents::read(name);
    if (!data)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}

bool writePrettyJson(const QString &name, const QVariant &value)
{
    const QJsonDocument doc = QJsonDocument::fromVariant(value);
    if (doc.isNull())
        return false;
    return Documents::write(name, doc.toJson(QJsonDocument::Indented));
}
} // namespace

UtilDevice &UtilDevice::sharedUtilDevice()
{
    static UtilDevice device;
    return device;
}

QList<UtilDevice::PairDevice> UtilDevice::getPairDevices()
{
    QList<PairDevice> devices;
    const auto doc = readJson(kDeviceFile);
    if (!doc || !doc->isArray())
        return devices;
    for (const QJsonValue &value : doc->array()) {
        if (!value.isObject())
            continue;
        const QVariantMap entry = value.toObject().toVariantMap();
        const int productType = entry.value(QStringLiteral("productType")).toInt();
        if (productType == 1)
            devices.append(OwnDeviceFields(entry));
        else if (productType >= 2 && productType <= 5)
            devices.append(DeviceInfo::fromDictionary(entry));
    }
    return devices;
}

bool UtilDevice::savePairDevice(const DeviceInfo &device)
{
    return writePrettyJson(kDeviceFile, QVariantList{device.toDictionary()});
}

void UtilDevice::saveCloudDeviceLogin(int productType, const QString &brodcastName)
{
    const auto member = AppDelegate::instance().userInfo();
    if (!member)
        return;
    savePairDevice(DeviceInfo(productType, QString::number(member->userId()), brodcastName));
    NotificationCenter::defaultCenter().post(QStringLiteral("pedometerDeviceBandingSuccess"));
}

void UtilDevice::initVandrySDK()
{
    if (m_vdDeviceManager)
        return;
    if (const auto &factory = vandryManagerFactory())
        m_vdDeviceManager = factory();
}

void UtilDevice::setVandryManagerFactory(std::function<QObject *()> factory)
{
    vandryManagerFactory() = std::move(factory);
    sharedUtilDevice().m_vdDeviceManager = nullptr;
}

void UtilDevice::deletePedometerDataFile()
{
    Documents::remove(kDeviceFile);
    Documents::remove(kStoreFile);
}

void UtilDevice::savePedometerDataFile()
{
    if (!m_pedometerData)
        return;
    writePrettyJson(kStoreFile, *m_pedometerData);
}

QVariantMap UtilDevice::pedometerData()
{
    if (!m_pedometerData) {
        const auto doc = readJson(kStoreFile);
        m_pedometerData = doc && doc->isObject() ? doc->object().toVariantMap() : QVariantMap();
    }
    return *m_pedometerData;
}

void UtilDevice::setPedometerData(const QVariantMap &data)
{
    m_pedometerData = data;
}

QString UtilDevice::getPedometerDataForServer()
{
    QJsonObject days;
    const QVariantList entries = pedometerData().value(QStringLiteral("steps")).toList();
    for (const QVariant &item : entries) {
        const QVariantMap day = item.toMap();
        const QString source = day.value(QStringLiteral("source")).toString();
        const QDate date = QDate::fromString(day.value(QStringLiteral("date")).toString(), QStringLiteral("yyyyMMdd"));
        if (source.isEmpty() || !date.isValid() || day.value(QStringLiteral("total")).toInt() <= 0)
            continue;
        QJsonObject hours;
        for (const QVariant &periodItem : day.value(QStringLiteral("period")).toList()) {
            const QVariantMap period = periodItem.toMap();
            hours.insert(QStringLiteral("%1").arg(period.value(QStringLiteral("section")).toInt(), 4, 10, QLatin1Char('0')),
                         period.value(QStringLiteral("number")).toInt());
        }
        days.insert(date.toString(QStringLiteral("yyyy-MM-dd")),
                    QJsonObject{{QStringLiteral("hours"), hours}, {QStringLiteral("ds"), source}});
    }
    if (days.isEmpty())
        return QStringLiteral("[]");
    return QString::fromUtf8(QJsonDocument(days).toJson(QJsonDocument::Compact));
}

bool UtilDevice::isUploadNewData()
{
    return getPedometerDataForServer() == AppDelegate::instance().upDataString();
}

void UtilDevice::saveCrashLog(const std::optional<QVariantMap> &log)
{
    if (!log)
        return;
    writePrettyJson(kCrashFile, *log);
}

std::optional<QVariantMap> UtilDevice::getCrashLog() const
{
    const auto doc = readJson(kCrashFile);
    if (!doc || !doc->isObject())
        return std::nullopt;
    return doc->object().toVariantMap();
}

void UtilDevice::deleteCrashLog()
{
    Documents::remove(kCrashFile);
}

bool UtilDevice::isExsitCrashLog() const
{
    return Documents::exists(kCrashFile);
}

#include "moc_utildevice.cpp"
