#pragma once

#include "blelib/commands/vdpedometeralarmclock.h"
#include "blelib/commands/vdpedometeruserinfo.h"
#include "blelib/commands/vdproductuserinfo.h"
#include "blelib/commands/vdvibrationvoice.h"
#include "blelib/connector/vdbleconnectordelegate.h"
#include "blelib/engine/vdprotocolhandlecenterdelegate.h"
#include "blelib/workflow/vddeviceusersetting.h"
#include "vdbledelegates.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QObject>

#include <functional>
#include <optional>

class Timer;
class VDBleConnector;
class VDProtocolHandleCenter;

/// The BLE device library's one manager and its only entry point: search, pairing, the
/// measure-device list, the data-receive service, connect mode, device settings and
/// the Bluetooth power state. It owns the connector and the engine, keeps the work
/// status (0 free, 1 searching, 2 pairing, 3 data-receive service, 4 connect mode) and
/// hands every result to the client's delegates as a queued call on the main thread.
///
/// Operations answer true when accepted and started; refusals are explained in log lines.
class VDBLEDeviceManager final : public QObject,
                                 public VDBleConnectorDelegate,
                                 public VDBleStatusChangeDelegate,
                                 public VDProtocolHandleCenterDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VDBLEDeviceManager)
public:
    enum WorkStatus { Free = 0, Searching = 1, PairingStatus = 2, DataReceive = 3, ConnectMode = 4 };

    /// A manager working through @p central (not owned); without one it makes its own
    /// QtBluetooth central.
    explicit VDBLEDeviceManager(ble::Central *central = nullptr, QObject *parent = nullptr);
    ~VDBLEDeviceManager() override;

    /// Makes the central a manager talks through, as the manager's child.
    using CentralFactory = std::function<ble::Central *(QObject *parent)>;
    /// The process-wide manager, made on first use with the central @p makeCentral gives
    /// (the QtBluetooth central when none); later calls return it as it is. Nothing of the
    /// machine's Bluetooth stack is touched when another central is given.
    static VDBLEDeviceManager *defaultVdBleManager(const CentralFactory &makeCentral = {});

    /// Works through another central from now on (the phone's library replaces its
    /// central manager the same way).
    void setCentral(ble::Central *central);

    bool isBluetoothPowerOn() const { return m_isBluetoothPowerOn; }
    QString versionName() const { return m_versionName; }
    int currentWorkStatus() const { return m_currentWorkStatus; }
    int currentBleStatus() const { return m_currentBleStatus; }
    VDBleConnector *bleConnector() const { return m_bleConnector; }
    VDProtocolHandleCenter *protocolHandleCenter() const { return m_protocolHandleCenter; }

    /// Called with (powered on, isBluetoothPowerOn) at every later power-state report.
    void checkBluetoothStatus(std::function<void(bool poweredOn, bool isBluetoothPowerOn)> block);

    bool setPedometerUserInfo(const std::optional<VDPedometerUserInfo> &userInfo);
    bool setPedometerAlarmClock(const std::optional<VDPedometerAlarmClock> &alarmClock);
    bool setProductUserInfo(const std::optional<VDProductUserInfo> &userInfo);
    bool setVibrationVoice(const std::optional<VDVibrationVoice> &vibrationVoice);

    void setMeasureDeviceList(const std::optional<QList<VDDeviceInfoPtr>> &devices);
    bool addMeasureDevice(const VDDeviceInfoPtr &device);
    bool deleteMeasureDevice(const QString &broadcastId);

    /// Scans for the given device types; each accepted advertisement reaches @p block on
    /// the main thread as a new record.
    bool searchVdBleDevice(const std::optional<QList<int>> &deviceTypes, int broadcastType,
                           std::function<void(const VDDeviceInfoPtr &)> block);
    bool stopSearch();
    bool pairWithVdDeviceInfo(const VDDeviceInfoPtr &device, VDBlePairingDelegate *delegate);
    bool bindingDeviceUsers(quint64 userNumber, const QString &userName);
    bool stopDataReceiveService();
    bool startDataReceiveService(VDBleDataReceiveDelegate *delegate);
    bool setEnableScanBrocastName(const std::optional<QStringList> &names);
    VDWeightAppendData parseAdiposeDataWithResistance(double resistance, double userHeight, double userWeight,
                                                      int userAge, int userSex);
    bool startMeasuring();
    bool connectDevice(const VDDeviceInfoPtr &device, VDDeviceConnectDelegate *delegate);
    bool setCustomBroadcastID(const QString &broadcastId, const QString &deviceName,
                              const std::optional<QList<int>> &deviceTypes);
    void setDebugModeWithPermissions(const QString &permissions);
    void cancelPairingProcess();

    // --- state, for tests -----------------------------------------------------------------
    QMap<QString, VDDeviceInfoPtr> enableMeasureDeviceMap() const { return m_enableMeasureDeviceMap; }
    QList<int> enableScanDeviceType() const { return m_enableScanDeviceType; }
    QStringList peripheralKeys() const { return m_vdPeripheralMap.keys(); }
    bool isRestartScanTimerArmed() const;
    int currentBroadcastType() const { return m_currentBroadcastType; }

    // --- connector and engine reports ----------------------------------------------------
    void bleConnectorDidScanResults(const ble::PeripheralPtr &peripheral, const QString &broadcastName,
                                    const QList<QUuid> &serviceLists, const QString &manufacturerData) override;
    /// A connection came up while the manager holds the connector's events: every task of
    /// the engine takes them when it starts, so this one outlived the task that asked for
    /// it (a sync stopped while it connected, then a search began). It is let go.
    void bleConnectorDidConnectedPeripheralGatt() override;
    void bleConnectorDidBluetoothStatusChange(int state) override;
    void bleProtocolDidWorkStatusChange(qint64 status) override;
    void bleProtocolDidDiscoverdUserlist(const QMap<quint64, QString> &users) override;
    void bleProtocolDidDiscoverdProductUserInfo(const VDProductUserInfo &userInfo) override;
    void bleProtocolDidPairedResults(const VDDeviceInfoPtr &device, qint64 status) override;
    void bleProtocolDidReceiveMeasuredData(const QByteArray &data, qint64 characteristic,
                                           const VDDeviceInfoPtr &device) override;
    void bleProtocolDidDataReceiveComplete(quint64 result, const QString &deviceId) override;
    void bleProtocolDidWriteSuccessForUserInfo(const QString &deviceId, const QString &memberId, int type) override;
    void bleProtocolDidDiscoverdDeviceInfo(const VDDeviceInfoPtr &device) override;
    void bleProtocolDidConnectStatusChange(int state, const QString &name) override;
    void bleProtocolDidWaitingForCommandToStartMeasuring(const QString &deviceId) override;

private:
    struct Measurement; // what a measurement report captured of its device

    void managerDebugMessage(const QString &message, int level) const;
    VDDeviceUserInfoSetting getDeviceUserInfoSetting() const;
    void addMeasuredDeviceToMap(const VDDeviceInfoPtr &device, const QString &key);
    void initDeviceUserInfoSetting(const QString &deviceId);
    void startupDataReceiveService();
    void cancelRestartScanTimer();
    void installRestartScanTimer();
    void restartScan();
    QString checkingCustomBroadcastID(const QString &deviceName, int deviceType) const;
    ble::PeripheralPtr getVdPeripheralWithKey(const QString &key) const;
    bool checkingScanFilterSetting(const QString &deviceName, int flag) const;
    /// The broadcast id of a band in normal mode, taken from its device name (the advertised
    /// name less the mode digit); a search record and the data-receive matching both use it.
    static QString broadcastIdOfDeviceName(const QString &deviceName);
    void handleNormalModeScanResults(const QString &broadcastName, const QString &serviceValue, const QString &key,
                                     const QString &identifier, const QString &manufacturerData);
    void handleDataUploadModeScanResults(const QString &broadcastName, const QString &serviceValue,
                                         const QString &identifier, const QString &manufacturerData);
    void deliverMeasurement(const Measurement &m);

    bool m_isBluetoothPowerOn = false;
    QString m_versionName;
    QList<int> m_enableScanDeviceType;
    std::optional<QList<QUuid>> m_enableScanServices;
    ble::Central *m_ownCentral = nullptr; // made when no central was given
    VDBleConnector *m_bleConnector = nullptr;
    int m_currentWorkStatus = Free;
    int m_currentBleStatus = 0;
    QList<int> m_vdDeviceTypeRange{1, 8, 3, 4, 2, 9};
    QHash<QString, ble::PeripheralPtr> m_vdPeripheralMap;
    QMap<QString, VDDeviceInfoPtr> m_enableMeasureDeviceMap;
    std::function<void(const VDDeviceInfoPtr &)> m_searchCompletionBlock;
    std::function<void(bool, bool)> m_checkBleStatusCompletionBlock;
    int m_currentBroadcastType = 3;
    bool m_isDataReceiveServiceStart = false;
    VDWeakDelegate<VDBlePairingDelegate> m_pairedDelegate;
    VDWeakDelegate<VDBleDataReceiveDelegate> m_dataReceiveDelegate;
    bool m_bleStatusChangeFlag = false;
    bool m_enableSpecialConditions = false;
    std::optional<QStringList> m_enableScanBroadcastNames;
    std::optional<VDWeightData> m_tempWeightData;
    VDWeakDelegate<VDDeviceConnectDelegate> m_deviceConnectDelegate;
    QString m_mCustomBroadacstID;
    QString m_mDeviceName;
    std::optional<QList<int>> m_mDeviceTypes;
    VDProtocolHandleCenter *m_protocolHandleCenter = nullptr;
    QMap<QString, VDPedometerAlarmClock> m_pedometerAlarmClockMap;
    QMap<QString, VDPedometerUserInfo> m_pedometerUserInfoMap;
    QMap<QString, VDVibrationVoice> m_vibrationVoiceMap;
    QMap<QString, VDProductUserInfo> m_productUserInfoMap;
    Timer *m_restartScanTimer = nullptr;
    bool m_disableStartDataReceive = false;
    // A band keeps advertising after its sync (and a declined or failed one at once), so
    // the rescan that follows the end of a sync would connect it again straight away, over
    // and over. A device whose sync ended rests instead until the next 60 s scan restart.
    QString m_syncingDeviceKey;
    QSet<QString> m_restingDeviceKeys;
};
