#include "utildevice.h"

#include "simulatedband.h"

#include "blelib/connector/vdbleconnector.h"
#include "blelib/manager/vdbledevicemanager.h"
#include "platform/ble/qtcentral.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/documents.h"
#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "platform/uithread.h"
#include "shell/app/appdelegate.h"
#include "shell/client/nullreplace.h"
#include "shell/models/userinfo.h"
#include "steps/counter/phonecounterswitch.h"
#include "steps/store/keptsteps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcSteps, "korvane.steps", QtWarningMsg)

namespace {
const QString kCrashFile = QStringLiteral("crashLog.plist");
const QString kSummaryAwaited = QStringLiteral("stepSummaryAwaitedFor");

/// Writes now as "MM-dd HH:mm" under @p key and tells the equipment screen.
void stampSync(const QString &key)
{
    Clock *clock = Clock::current();
    const QString stamp = clock->now().toTimeZone(clock->timeZone()).toString(QStringLiteral("MM-dd HH:mm"));
    Settings &settings = Settings::standard();
    settings.setString(key, stamp);
    settings.sync();
    NotificationCenter::defaultCenter().post(QStringLiteral("updateDeviceTime"), stamp);
}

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
    return BoundDeviceRecord::read();
}

bool UtilDevice::removeDevicePlist()
{
    // Records of a band connection belong to the band that was bound.
    sharedUtilDevice().m_vandryPedometerArray.clear();
    return BoundDeviceRecord::remove();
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
    if (const auto &factory = vandryManagerFactory()) {
        m_vdDeviceManager = factory();
        return;
    }
    // The running app speaks through the machine's adapter (without one the central reports that
    // and every scan fails cleanly), or, as a dev setting, to one simulated band; then nothing
    // of the machine's Bluetooth stack is made.
    VDBLEDeviceManager::CentralFactory makeCentral;
    if (SimulatedBand::isConfigured())
        makeCentral = [](QObject *parent) { return SimulatedBand::makeCentral(parent); };
    VDBLEDeviceManager *manager = VDBLEDeviceManager::defaultVdBleManager(makeCentral);
    if (!manager->bleConnector()->central())
        manager->setCentral(new ble::QtCentral(manager));
    m_vdDeviceManager = manager;
}

bool UtilDevice::isBoundBand(const QString &deviceId)
{
    const auto devices = getPairDevices();
    return !devices.isEmpty() && isOwnBleDevice(devices.first())
           && std::get<VDDeviceInfoPtr>(devices.first())->deviceId() == deviceId;
}

VDBLEDeviceManager *UtilDevice::bleManager() const
{
    return qobject_cast<VDBLEDeviceManager *>(m_vdDeviceManager);
}

bool UtilDevice::isBluetoothPowerOn() const
{
    const VDBLEDeviceManager *manager = bleManager();
    return manager && manager->isBluetoothPowerOn();
}

void UtilDevice::searchBluetoothDevice(int broadcastType)
{
    if (VDBLEDeviceManager *manager = bleManager()) {
        // The searching box asks the member to hold the band's button; nobody can hold the
        // simulated band's, so in a dev run it is held for them.
        SimulatedBand::holdButton();
        manager->searchVdBleDevice(QList<int>{4}, broadcastType, [this](const VDDeviceInfoPtr &device) {
            m_deviceInfo = device;
            pairWithVdDeviceInfo(device);
        });
    }
}

void UtilDevice::pairWithVdDeviceInfo(const VDDeviceInfoPtr &device)
{
    VDBLEDeviceManager *manager = bleManager();
    // A band not ready to pair is left at that: the search goes on and the next one replaces it.
    if (!manager || !device || !device->preparePair())
        return;
    manager->stopSearch();
    manager->pairWithVdDeviceInfo(device, this);
}

void UtilDevice::stopSearch()
{
    if (VDBLEDeviceManager *manager = bleManager())
        manager->stopSearch();
}

void UtilDevice::startDataReceive()
{
    VDBLEDeviceManager *manager = bleManager();
    const auto devices = getPairDevices();
    if (!manager || devices.isEmpty() || !isOwnBleDevice(devices.first()))
        return;
    m_deviceInfo = std::get<VDDeviceInfoPtr>(devices.first());
    // Only the bound band is synced: a band unbound before, or a signed-out member's, must
    // not be booked under this one's tag.
    manager->setMeasureDeviceList(QList<VDDeviceInfoPtr>{m_deviceInfo});
    // The home screen asks each time it appears; a service that runs already goes on.
    if (manager->currentWorkStatus() != VDBLEDeviceManager::DataReceive)
        manager->startDataReceiveService(this);
}

void UtilDevice::stopDataReceive()
{
    if (VDBLEDeviceManager *manager = bleManager())
        manager->stopDataReceiveService();
}

void UtilDevice::setVandryManagerFactory(std::function<QObject *()> factory)
{
    vandryManagerFactory() = std::move(factory);
    sharedUtilDevice().m_vdDeviceManager = nullptr;
}

UtilDevice::UtilDevice()
{
    m_store.load();
}

void UtilDevice::initPedometerData()
{
    m_store.load();
}

void UtilDevice::savePedometerDataFile()
{
    saveStore();
}

bool UtilDevice::saveStore()
{
    UiThread::check(Q_FUNC_INFO);
    if (m_store.save()) {
        if (std::exchange(m_storeUnsaved, false))
            qCInfo(lcSteps) << "the step store is written again";
        return true;
    }
    // Told once for a run of failures; each change tries again until one write succeeds.
    if (!std::exchange(m_storeUnsaved, true))
        qCWarning(lcSteps) << "the step store could not be written; it is tried again at each change";
    return false;
}

void UtilDevice::clearPedometerInfoData()
{
    PedometerStore::removeFile();
}

void UtilDevice::deletePedometerDataFile()
{
    UiThread::check(Q_FUNC_INFO);
    // Nothing of the band runs on for a member who is gone.
    stopDataReceive();
    stopSearch();
    removeDevicePlist();
    PedometerStore::removeFile();
    m_store.clear();
    AppDelegate::instance().setUpDataString(QString());
    // The band went with the member: the phone counts again, or the next member would walk
    // with neither counting.
    PhoneCounterSwitch::followBoundDevice();
}

void UtilDevice::addStepPeriodWithStartTime(const QString &start, const QString &end, qint64 steps, const QString &tag)
{
    UiThread::check(Q_FUNC_INFO);
    m_store.addStepPeriod(start, end, steps, tag);
    // A record is kept in memory until the counter saves, unless the last write failed.
    if (m_storeUnsaved)
        saveStore();
}

void UtilDevice::handlePedometerDataForAndroidstytle(const QVariantList &records, const QString &tag)
{
    QList<RunningTotal> totals;
    totals.reserve(records.size());
    for (const QVariant &record : records) {
        const QJsonObject fields = QJsonObject::fromVariantMap(record.toMap());
        totals.append({textForKey(fields, QLatin1StringView("date")), int64ValueOf(fields.value(QLatin1StringView("walkSteps")))});
    }
    m_store.mergeRunningTotals(totals, tag);
    saveStore();
}

void UtilDevice::getHealthKitData(const QVariantList &records)
{
    if (records.isEmpty())
        return;
    handlePedometerDataForAndroidstytle(records, QStringLiteral("IH-370D9C01BAD9-") + Device::uniqueGlobalDeviceIdentifier());
    NotificationCenter::defaultCenter().post(QStringLiteral("healthkitDataWorkingDone"));
}

QString UtilDevice::getDataSourceByDate(const QDateTime &date) const
{
    return m_store.sourceForDate(date);
}

qint64 UtilDevice::getDateCurrentNumber(const QDateTime &date) const
{
    return m_store.totalForDate(date);
}

qint64 UtilDevice::getTodayTotalNumber() const
{
    return m_store.todayTotal();
}

qint64 UtilDevice::getTotalNumberByDate(const QDateTime &date) const
{
    return m_store.totalNumberByDate(date);
}

QString UtilDevice::getPedometerDataForServer() const
{
    return m_store.dayMapText();
}

void UtilDevice::clearThreeDayBeforeDataAfterUpload(const QString &acceptedDayMap)
{
    m_store.keepThreeDays(acceptedDayMap);
    saveStore();
}

void UtilDevice::clearTodayDataAfterUnbindingDevice()
{
    m_store.dropToday();
    saveStore();
}

bool UtilDevice::saveThreeDaysInfoFromServer(const ReplyValue &reply)
{
    // The new file replaces the old one in one step: the old stays until a new one is written.
    const auto member = AppDelegate::instance().userInfo();
    const bool first = member && awaitsSummary();
    KeptSteps walked;
    if (first) {
        // The store holds only what was walked since the sign-in: steps the service never saw.
        walked.walked = m_store.days();
        m_store.clear();
    }
    m_store.rebuildFromService(reply, member ? member->deviceType() : 0);
    bool added = false;
    if (first) {
        KeptSteps kept = KeptSteps::read(member->userId());
        kept.add(walked);
        added = !kept.isEmpty();
        // The summary's days are the service's own: what was kept of them meets them now. Any
        // other kept day waits for its own figures (serviceDaysAwaited()). A kept file that
        // cannot be written keeps them too: their walked steps carry marks, so meeting them
        // again adds nothing twice.
        const KeptSteps summarised = kept.take(PedometerStore::summaryDays());
        m_store.mergeKeptDays(summarised.days);
        m_store.addDays(summarised.walked);
        if (!summarised.isEmpty() || !walked.isEmpty())
            kept.write(member->userId());
        Settings &settings = Settings::standard();
        settings.remove(kSummaryAwaited);
        settings.sync();
    }
    saveStore();
    saveXiaomiUpdateDeviceTime();
    return first && added;
}

QList<int> UtilDevice::serviceDaysAwaited() const
{
    const auto member = AppDelegate::instance().userInfo();
    if (!member || awaitsSummary())
        return {};
    QList<int> days = KeptSteps::read(member->userId()).dates();
    for (const int day : m_store.daysAwaitingService()) {
        if (!days.contains(day))
            days.append(day);
    }
    return days;
}

bool UtilDevice::takeServiceDay(int day, const ReplyValue &info)
{
    const auto member = AppDelegate::instance().userInfo();
    if (!member || awaitsSummary())
        return false;
    KeptSteps kept = KeptSteps::read(member->userId());
    const KeptSteps ofDay = kept.take({day});
    if (ofDay.isEmpty() && !m_store.daysAwaitingService().contains(day))
        return false;
    const PedometerStore before = m_store;
    if (!m_store.mergeServiceDay(day, info))
        return false;
    m_store.mergeKeptDays(ofDay.days);
    m_store.addDays(ofDay.walked);
    if (ofDay.isEmpty()) {
        saveStore();
        return true;
    }
    // The day leaves the kept file only once the store file holds it, and joins the store only
    // once it has left the kept file: in both, the next answer would take it again.
    if (!saveStore() || !kept.write(member->userId())) {
        qCWarning(lcSteps) << "the kept steps of day" << day << "stay kept: a file could not be written";
        m_store = before;
        saveStore();
        return false;
    }
    return true;
}

void UtilDevice::memberSignedIn(int userId)
{
    UiThread::check(Q_FUNC_INFO);
    Settings &settings = Settings::standard();
    settings.setInt(kSummaryAwaited, userId);
    settings.sync();
    m_store.clear();
    PedometerStore::removeFile();
    AppDelegate::instance().setUpDataString(QString());
}

bool UtilDevice::awaitsSummary() const
{
    const auto member = AppDelegate::instance().userInfo();
    const Settings &settings = Settings::standard();
    return member && settings.contains(kSummaryAwaited) && settings.intValue(kSummaryAwaited) == member->userId();
}

void UtilDevice::keepUnsentSteps(int userId)
{
    UiThread::check(Q_FUNC_INFO);
    KeptSteps more;
    if (awaitsSummary()) {
        // The store holds only what was walked since the sign-in.
        more.walked = m_store.days();
    } else if (!m_store.unsentDays().isEmpty()) {
        // The days whole, the accepted steps with the unsent ones: an upload the service booked
        // may have lost its answer, and the service's day is merged with them half hour by half hour.
        more.days = m_store.days();
        // A day that holds only the service's figures has nothing of the phone's to keep.
        more.days.removeIf([](const StepDay &day) { return day.periods.isEmpty(); });
    }
    if (more.isEmpty())
        return;
    // Beside what waits already: days kept earlier whose service figures have not come yet.
    KeptSteps kept = KeptSteps::read(userId);
    kept.add(more);
    kept.write(userId);
}

void UtilDevice::bleManagerDidPairedResults(const VDDeviceInfoPtr &device, int pairStatus)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (pairStatus != 1 || !device) {
        center.post(QStringLiteral("pairBluetoothDevice"), 0);
        return;
    }
    // Records collected from another band must not be booked under this one's tag.
    if (!m_deviceInfo || m_deviceInfo->deviceId() != device->deviceId())
        m_vandryPedometerArray.clear();
    m_deviceInfo = device;
    writeObject(device);
    center.post(QStringLiteral("pairBluetoothDevice"), 1);
}

void UtilDevice::bleManagerDidReceivePedometerMeasuredData(const VDPedometerData &data)
{
    m_vandryPedometerArray.append({data.date(), data.walkSteps()});
}

void UtilDevice::bleManagerDidConnectStateChange(int state, const QString &deviceName)
{
    Q_UNUSED(deviceName)
    NotificationCenter &center = NotificationCenter::defaultCenter();
    switch (state) {
    case 1:
        center.post(QStringLiteral("pedometerDataWorkingBegin"));
        break;
    case 2:
        center.post(QStringLiteral("pedometerDataWorkingFailed"));
        break;
    case 3: {
        const QList<RunningTotal> records = std::exchange(m_vandryPedometerArray, {});
        // A connection that brought nothing, or that ends after the band was unbound or its
        // member signed out, books nothing; the sync it began still ends on the home screen.
        if (records.isEmpty() || !m_deviceInfo || !isBoundBand(m_deviceInfo->deviceId())) {
            center.post(QStringLiteral("pedometerDataWorkingNoChange"));
            break;
        }
        m_store.mergeRunningTotals(records, QStringLiteral("VX-") + m_deviceInfo->deviceId());
        saveStore();
        center.post(QStringLiteral("pedometerDataWorkingDone"));
        updateDeviceTime();
        break;
    }
    default:
        break;
    }
}

void UtilDevice::updateDeviceTime()
{
    stampSync(QStringLiteral("UPDATE_DEVICE_TIME_VANDRY"));
}

void UtilDevice::saveXiaomiUpdateDeviceTime()
{
    const auto devices = getPairDevices();
    const DeviceInfo *account = devices.isEmpty() ? nullptr : std::get_if<DeviceInfo>(&devices.first());
    if (!account)
        return;
    switch (account->productType()) {
    case 3:
        stampSync(QStringLiteral("UPDATE_DEVICE_TIME_XIAOMI"));
        break;
    case 4:
        stampSync(QStringLiteral("UPDATE_DEVICE_TIME_MISFIT"));
        break;
    case 5:
        stampSync(QStringLiteral("UPDATE_DEVICE_TIME_JIBUQI"));
        break;
    default:
        break;
    }
}

bool UtilDevice::isUploadNewData() const
{
    // A day waiting for the service's figures has not gone up either.
    return getPedometerDataForServer() == AppDelegate::instance().upDataString() && m_store.daysAwaitingService().isEmpty();
}

QVariantMap UtilDevice::pedometerData() const
{
    return m_store.toVariantMap();
}

void UtilDevice::setPedometerData(const QVariantMap &data)
{
    m_store.setVariantMap(data);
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
