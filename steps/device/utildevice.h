#pragma once

#include "blelib/manager/vdbledelegates.h"
#include "bounddevicerecord.h"
#include "deviceinfo.h"
#include "steps/store/pedometerstore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class ReplyValue;
class VDBLEDeviceManager;
#include <variant>

/// The device link and step period store: the one process-wide object that keeps the
/// bound-device record ("DeviceInfo.plist"), the step period store ("pedometerInfo.plist")
/// and the crash-report file ("crashLog.plist"), and starts the BLE device library.
class UtilDevice final : public QObject, public VDBlePairingDelegate, public VDBleDataReceiveDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UtilDevice)
public:
    /// One entry of the bound-device record: an own BLE band or an account.
    using PairDevice = BoundDeviceRecord::PairDevice;

    static UtilDevice &sharedUtilDevice();

    /// The bound devices (at most one); empty when there is no record or it is unreadable.
    static QList<PairDevice> getPairDevices();
    static bool isOwnBleDevice(const PairDevice &device) { return std::holds_alternative<VDDeviceInfoPtr>(device); }
    /// Whether the bound-device record holds the band with @p deviceId.
    static bool isBoundBand(const QString &deviceId);
    /// Replaces the bound-device record with @p device; false (the old record kept) when nothing was written.
    static bool writeObject(const PairDevice &device) { return BoundDeviceRecord::write(device); }
    static bool savePairDevice(const DeviceInfo &device) { return writeObject(device); }
    /// Deletes the record and its secrets (and drops a band sync's collected records).
    static bool removeDevicePlist();
    /// Binds a cloud account of the signed-in member (the record's uuid is the member's
    /// user id) and posts "pedometerDeviceBandingSuccess". Nothing happens without a member.
    static void saveCloudDeviceLogin(int productType, const QString &brodcastName);

    /// Starts the BLE device library once (keeps its manager as vdDeviceManager()): the
    /// library's one manager, unless a factory says otherwise.
    void initVandrySDK();
    QObject *vdDeviceManager() const { return m_vdDeviceManager; }
    /// Whether the BLE library is started and reports the phone's Bluetooth on: a band can be
    /// searched for. Screens ask this, never the library.
    bool isBluetoothPowerOn() const;
    /// Searches for pedometers with @p broadcastType and pairs the first one ready to pair.
    /// Nothing happens before initVandrySDK().
    void searchBluetoothDevice(int broadcastType);
    /// Pairs @p device when it is ready to pair; otherwise the search goes on.
    void pairWithVdDeviceInfo(const VDDeviceInfoPtr &device);
    void stopSearch();
    /// Syncs the bound band (and no other) whenever it is in reach; nothing when no band is bound.
    void startDataReceive();
    void stopDataReceive();
    /// How the BLE library's manager is reached; unset until that library is linked in.
    static void setVandryManagerFactory(std::function<QObject *()> factory);

    // The step period store (its rules live in PedometerStore).
    /// Reloads the store from its file (an empty store when there is none).
    void initPedometerData();
    /// Writes the store held in memory to "pedometerInfo.plist". A write that fails is
    /// logged, the file keeps what it held, and every later change of the store tries again.
    void savePedometerDataFile();
    /// Deletes the store file; memory is kept.
    void clearPedometerInfoData();
    /// At logout and forced re-login: stops the band's data service and any search, deletes
    /// the bound-device record and the store file, and
    /// forgets the store in memory and the text the service accepted last, so that one member's
    /// steps are never uploaded under the next member's id nor written back at termination.
    /// With no device left, the phone counter is switched on.
    void deletePedometerDataFile();
    /// One period record between two "yyyy-MM-dd HH:mm:ss" texts; kept in memory only.
    void addStepPeriodWithStartTime(const QString &start, const QString &end, qint64 steps, const QString &tag);
    /// Merges running-total records ({"date", "walkSteps"}) under @p tag, then writes the file.
    void handlePedometerDataForAndroidstytle(const QVariantList &records, const QString &tag);
    /// A coprocessor batch: merged under the coprocessor's tag, then "healthkitDataWorkingDone".
    void getHealthKitData(const QVariantList &records);
    QString getDataSourceByDate(const QDateTime &date) const;
    qint64 getDateCurrentNumber(const QDateTime &date) const;
    qint64 getTodayTotalNumber() const;
    /// The total of the day holding @p date less 28800 s.
    qint64 getTotalNumberByDate(const QDateTime &date) const;
    /// The day map's compact JSON text ("{}" when no day has steps to upload).
    QString getPedometerDataForServer() const;
    /// After the service accepted @p acceptedDayMap: keeps today, the two days before and any
    /// older day changed since that text was sent, then writes the file.
    void clearThreeDayBeforeDataAfterUpload(const QString &acceptedDayMap);
    /// Drops today's steps (the service's figures of today stay its floor), then writes the file.
    void clearTodayDataAfterUnbindingDevice();
    /// Replaces the store with a "summary_day" reply and writes the file. The first summary
    /// after a sign-in takes what was kept for this member (KeptSteps) of the summary's days and
    /// adds what they walked since the sign-in; kept days outside the summary's stay kept until
    /// their own figures come (takeServiceDay()). True when anything was kept or walked.
    bool saveThreeDaysInfoFromServer(const ReplyValue &reply);
    /// The days (yyyyMMdd) that wait for the service's own figures ("calendar_day") before they
    /// can go up: those kept for the signed-in member and the store's days without them; none
    /// while their summary is awaited.
    QList<int> serviceDaysAwaited() const;
    /// Merges the service's figures of @p day ("calendar_day"'s "info") and what was kept of the
    /// day for the signed-in member into the store, half hour by half hour, the larger figure of
    /// each, and the walked steps added; then writes both files. False, the day still waiting,
    /// when no day waited for it, the reply cannot be read or holds what no step source gives,
    /// or a kept day's files could not both be written (the store then stays as it was).
    bool takeServiceDay(int day, const ReplyValue &info);

    // Members changing.
    /// At a sign-in of @p userId: the steps counted while nobody was signed in are dropped (they
    /// are no member's), and uploads wait for this member's summary. What was kept for any member
    /// stays theirs.
    void memberSignedIn(int userId);
    /// Whether the signed-in member's store waits for their first summary (no upload before it).
    bool awaitsSummary() const;
    /// At a sign-out or forced re-login of @p userId, when the store holds steps the service has
    /// not accepted: keeps the member's days whole, as the phone holds them, for that member's
    /// next sign-in (KeptSteps), beside what was kept for them before. Before the member's summary
    /// came, what was walked since the sign-in is kept as steps to add.
    void keepUnsentSteps(int userId);
    /// True when the day map equals the text the service accepted last and no day waits for the
    /// service's figures (nothing waits for upload).
    bool isUploadNewData() const;

    /// The store in its dictionary form, and its replacement (tests, the shell's checks).
    QVariantMap pedometerData() const;
    void setPedometerData(const QVariantMap &data);
    const PedometerStore &store() const { return m_store; }

    // The band in hand and its sync.
    /// The last band found by a search, the one just paired, or the bound band being synced.
    VDDeviceInfoPtr deviceInfo() const { return m_deviceInfo; }
    /// The running totals of the current band connection.
    const QList<RunningTotal> &vandryPedometerArray() const { return m_vandryPedometerArray; }
    /// Status 1: the band is recorded and "pairBluetoothDevice" posted with 1; else with 0.
    void bleManagerDidPairedResults(const VDDeviceInfoPtr &device, int pairStatus) override;
    void bleManagerDidReceivePedometerMeasuredData(const VDPedometerData &data) override;
    /// 1 connected ("pedometerDataWorkingBegin"), 2 failed ("pedometerDataWorkingFailed", the
    /// records stay), 3 disconnected: the records are merged under "VX-" + deviceId, then
    /// "pedometerDataWorkingDone" and the band's stamp; without records, or when the band is
    /// no longer the bound one, nothing is booked and "pedometerDataWorkingNoChange" is posted.
    void bleManagerDidConnectStateChange(int state, const QString &deviceName) override;
    /// Stamps the band's last sync ("UPDATE_DEVICE_TIME_VANDRY") and posts "updateDeviceTime".
    void updateDeviceTime();
    /// Stamps the bound account's last rebuild from the service.
    void saveXiaomiUpdateDeviceTime();

    void saveCrashLog(const std::optional<QVariantMap> &log);
    /// The stored crash report; nothing when absent or not JSON.
    std::optional<QVariantMap> getCrashLog() const;
    void deleteCrashLog();
    bool isExsitCrashLog() const;

private:
    UtilDevice();
    ~UtilDevice() override = default;
    VDBLEDeviceManager *bleManager() const;
    bool saveStore();

    QObject *m_vdDeviceManager = nullptr;
    PedometerStore m_store;
    /// The last write of the store failed: the next change writes again.
    bool m_storeUnsaved = false;
    VDDeviceInfoPtr m_deviceInfo;
    QList<RunningTotal> m_vandryPedometerArray;
};
