#pragma once

#include "deviceinfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <variant>

/// The device link and step period store: the one process-wide object that keeps the
/// bound-device record ("DeviceInfo.plist"), the step period store ("pedometerInfo.plist")
/// and the crash-report file ("crashLog.plist"), and starts the BLE device library.
class UtilDevice final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UtilDevice)
public:
    /// Every stored field of an own BLE device (productType 1), as the BLE library's
    /// device record is rebuilt from them.
    using OwnDeviceFields = QVariantMap;
    /// One entry of the bound-device record.
    using PairDevice = std::variant<OwnDeviceFields, DeviceInfo>;

    static UtilDevice &sharedUtilDevice();

    /// The bound devices (at most one); empty when there is no record or it is unreadable.
    static QList<PairDevice> getPairDevices();
    static bool isOwnBleDevice(const PairDevice &device) { return std::holds_alternative<OwnDeviceFields>(device); }
    /// Replaces the bound-device record with @p device.
    static bool savePairDevice(const DeviceInfo &device);
    /// Binds a cloud account of the signed-in member (the record's uuid is the member's
    /// user id) and posts "pedometerDeviceBandingSuccess". Nothing happens without a member.
    static void saveCloudDeviceLogin(int productType, const QString &brodcastName);

    /// Starts the BLE device library once (keeps its manager as vdDeviceManager()).
    void initVandrySDK();
    QObject *vdDeviceManager() const { return m_vdDeviceManager; }
    /// How the BLE library's manager is reached; unset until that library is linked in.
    static void setVandryManagerFactory(std::function<QObject *()> factory);

    /// Deletes the bound-device record and the step period store file (memory is kept).
    void deletePedometerDataFile();
    /// Writes the store held in memory to "pedometerInfo.plist" (nothing when there is none).
    void savePedometerDataFile();
    /// The step period store held in memory (read from its file on first use).
    QVariantMap pedometerData();
    void setPedometerData(const QVariantMap &data);
    /// The day map's compact JSON text ("[]" when no day has steps to upload).
    QString getPedometerDataForServer();
    /// True when the day map equals the one the service last accepted (nothing waits for upload).
    bool isUploadNewData();

    void saveCrashLog(const std::optional<QVariantMap> &log);
    /// The stored crash report; nothing when absent or not JSON.
    std::optional<QVariantMap> getCrashLog() const;
    void deleteCrashLog();
    bool isExsitCrashLog() const;

private:
    UtilDevice() = default;
    ~UtilDevice() override = default;

    QObject *m_vdDeviceManager = nullptr;
    std::optional<QVariantMap> m_pedometerData;
};
