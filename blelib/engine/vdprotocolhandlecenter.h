/*
 * Drives one device through a queue of numbered steps. Connector events come in through the
 * delegate overrides, are read against the current step and either finish it or are ignored.
 * Discovery fills characteristic queues that are worked off one entry at a time, first for device
 * information and then for notifications, and packets from the device then move the handshake on
 * or go to the delegate as measurements. These handlers share the task, queue, GATT and handshake
 * fields, so changing one step's flags affects which later events are accepted.
 */
#pragma once

#include "blelib/commands/vdpedometeralarmclock.h"
#include "blelib/commands/vdpedometeruserinfo.h"
#include "blelib/commands/vdproductuserinfo.h"
#include "blelib/commands/vdvibrationvoice.h"
#include "blelib/connector/vdbleconnectordelegate.h"
#include "blelib/records/vddeviceinfo.h"
#include "blelib/workflow/vdprotocolmessage.h"

#include <QMap>
#include <QObject>
#include <QPointer>

#include <optional>

class Timer;
class VDBleConnector;
class VDProtocolHandleCenterDelegate;

/// The protocol engine: runs one task at a time, a pairing or a sync of one device, as
/// a queue of operating directives, driving the connector and reacting to its events.
/// Every task ends with exactly one result to the delegate (the manager).
///
/// Connection trouble while connecting (and a pairing's drop while reading device
/// information) reconnects, at most ENABLE_RECONNECT_COUNT times; a pairing also fails
/// 70 s after its first start unless it succeeded.
class VDProtocolHandleCenter final : public QObject, public VDBleConnectorDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VDProtocolHandleCenter)
public:
    // Decides how events are taken: Idle ignores discovered services, Pairing alone accepts a
    // password packet, and Pairing and Syncing advance on a random number under different
    // conditions.
    enum WorkingStatus { Idle = 0, Pairing = 1, Syncing = 2 };

    explicit VDProtocolHandleCenter(QObject *parent = nullptr);
    ~VDProtocolHandleCenter() override;

    // --- called by the manager ----------------------------------------------------------
    void pairingWithDevice(const VDDeviceInfoPtr &device, const ble::PeripheralPtr &peripheral,
                           const std::optional<VDProtocolQueue> &protocolProcesses, quint64 count);
    void uploadingWithDevice(const VDDeviceInfoPtr &device, const ble::PeripheralPtr &peripheral,
                             const std::optional<VDProtocolQueue> &protocolProcesses, quint64 count);
    void interruptCurrentTask();
    void bindingDeviceUsers(quint64 userNumber, const QString &userName);
    bool writeCommandToStartMeasuring();

    VDBleConnector *bleConnector() const { return m_bleConnector; }
    // The connector is held through a QPointer, so it is not owned here and the member turns null
    // when the connector is destroyed. The GATT code tests it before each request for that reason.
    void setBleConnector(VDBleConnector *connector) { m_bleConnector = connector; }
    VDProtocolHandleCenterDelegate *bleProtocolDelegate() const { return m_delegate; }
    // Held as a plain pointer and not owned. Unlike the connector it does not clear itself, so
    // reset it to null before the delegate is destroyed.
    void setBleProtocolDelegate(VDProtocolHandleCenterDelegate *delegate) { m_delegate = delegate; }

    std::optional<VDProductUserInfo> localProductUserInfo() const { return m_localProductUserInfo; }
    // An empty optional means that no value is set, which differs from a default-constructed one.
    // The other settings below follow the same pattern.
    void setLocalProductUserInfo(const std::optional<VDProductUserInfo> &r) { m_localProductUserInfo = r; }
    std::optional<VDPedometerUserInfo> pedometerUserInfo() const { return m_pedometerUserInfo; }
    void setPedometerUserInfo(const std::optional<VDPedometerUserInfo> &r) { m_pedometerUserInfo = r; }
    std::optional<VDPedometerAlarmClock> alarmClock() const { return m_alarmClock; }
    void setAlarmClock(const std::optional<VDPedometerAlarmClock> &r) { m_alarmClock = r; }
    std::optional<VDVibrationVoice> vibrationVoice() const { return m_vibrationVoice; }
    void setVibrationVoice(const std::optional<VDVibrationVoice> &r) { m_vibrationVoice = r; }

    // --- state, for the manager and for tests -------------------------------------------
    int currentWorkingStatus() const { return m_currentWorkingStatus; }
    int currentWorkingflow() const { return m_currentWorkingflow; }
    // This is the object that the device information reads and the password packet write into, so
    // its fields fill up while a task runs.
    VDDeviceInfoPtr currentConnectedDevice() const { return m_currentConnectedDevice; }
    quint64 reconnectCount() const { return m_reconnectCount; }
    bool isPairingTimeoutArmed() const;
    quint64 pairingTimes() const { return m_pairingTimes; }
    static constexpr quint64 ENABLE_RECONNECT_COUNT = 5;

    // --- connector events -----------------------------------------------------------------
    void bleconnectorDidFailtoConnectPeripheralGatt() override;
    void bleConnectorDidConnectedPeripheralGatt() override;
    void bleConnectorDidDisConnectedPeripheralGatt() override;
    // Matches the device's service first, then advances the queue and starts characteristic
    // discovery for the new step. The step itself runs in the characteristic callback.
    void bleConnectorDidDiscoveredGattServices(const QList<ble::ServicePtr> &services) override;
    void bleConnectorDidFailtoDiscoveredServices() override;
    void bleConnectorDidDiscoveredCharacteristicForService(const ble::ServicePtr &service) override;
    // Receives both the answers to device information reads and the packets pushed by the device.
    // The owning service tells them apart.
    void bleConnectorDidUpdateValueForCharacteristic(const ble::CharacteristicPtr &characteristic) override;
    void bleConnectorDidWrittenValueForCharacteristic(const ble::CharacteristicPtr &characteristic) override;
    void bleConnectorDidUpdateNotificationStateForCharacteristic(const ble::CharacteristicPtr &characteristic) override;

private:
    // dispatch (vdprotocolhandlecenter.cpp)
    int getNextWorkingflow();
    // Called by the password and random number handlers, where the packet just received completes
    // the current step.
    void advanceAndRun();
    void handleProtocolWorkingflow(int directive);
    void handleWriteCommandToPeripheral(const QByteArray &command);
    void handleCallbackEventsForCommandWriteSuccess();
    void handleWriteSuccessForUserInfo();
    QByteArray getDefaultBroadcastId();
    bool checkConnectingConstraints(const VDDeviceInfoPtr &device);
    void debugMessage(const QString &message, int level) const;
    /// The common part of a pairing and a sync start: the queue, the peripheral, the timeout.
    void startTask(const ble::PeripheralPtr &peripheral, const VDProtocolQueue &queue, quint64 count);
    QString currentStepName() const;

    // GATT and device packets (vdprotocolhandlecenter_gatt.cpp)
    quint16 parsingDiscoveredVdService(const QList<ble::ServicePtr> &services);
    void discoverCharacteristicForServiceType(quint16 service);
    void handleReadDeviceInfoWithCharacteristic(const ble::CharacteristicPtr &characteristic);
    void handleSaveDeviceInfoFromCharacteristic(const ble::CharacteristicPtr &characteristic);
    // Drops the finished characteristic and selects the next one. False means the queue is used up
    // and the done flag has been set.
    bool getNextDeviceInfoCharacteristic();
    void handleSetNotifyWithCharacteristic(const ble::CharacteristicPtr &characteristic);
    bool getNextNotifyCharacteristic();
    void handleUploadMessageForCharacteristic(const ble::CharacteristicPtr &characteristic);
    void handleReceivedPassword(const QByteArray &value);
    void handleReceivedRandomNumber(const QByteArray &value);
    void handleReceivedUserNumberList(const QByteArray &value);
    void handleReceivedUserInfoFromPeripheral(const QByteArray &value);

    // supervision and results (vdprotocolhandlecenter_supervision.cpp)
    bool reconnectPeripheral(const ble::PeripheralPtr &peripheral);
    void installPairingTimesoutTimer();
    void cancelPairingTimesoutTimer();
    void cancelPairingForTimesout();
    void cancelDeviceConnected();
    void cancelPairingProcess();
    void cancelDataUploadProcess();
    void handlePairedResults(const VDDeviceInfoPtr &device, qint64 state);
    void handleDataUploadResults(quint64 result);
    void updateDeviceConnectStatus(int state);
    void updateBleManagerWorkStatus(qint64 status);
    void releaseResources();

    // task
    int m_currentWorkingStatus = Idle;
    VDDeviceInfoPtr m_currentConnectedDevice;
    ble::PeripheralPtr m_reconnectPeripheral;
    quint64 m_reconnectCount = 0;
    // In seconds.
    quint64 m_pairingTimes = 70;
    Timer *m_pairingTimesoutTimer = nullptr;
    bool m_resultReported = false; // the task has given its one result

    // queue
    VDProtocolQueue m_currentProtocolMessageQueue;
    VDProtocolQueue m_protocolMessageQueueCopy;
    VDProtocolMessagePtr m_currentProtocolMessage;
    int m_currentWorkingflow = 0;

    // GATT
    QList<ble::ServicePtr> m_vdDeviceGattServices;
    // Chosen when services are discovered and needed again after the device information reads,
    // when its characteristics are requested. 0 means no service matched.
    quint16 m_currentDiscoveredVdService = 0;
    // Holds the characteristics of the last discovered service only, since each discovery replaces
    // the list.
    QList<ble::CharacteristicPtr> m_vdDeviceCharacteristics;
    QList<ble::CharacteristicPtr> m_deviceInfoCharacteristicQueue;
    // The characteristic whose value is awaited. Device information values from another one are
    // ignored, so it must be set before the read is sent.
    ble::CharacteristicPtr m_currentInfoCharacteristic;
    bool m_doneOfReadDeviceInfo = false;
    QList<ble::CharacteristicPtr> m_notifyCharacteristicQueue;
    // The characteristic whose subscription is awaited, also the head of the queue. Confirmations
    // for another one are ignored.
    ble::CharacteristicPtr m_currentNotifyCharacteristic;
    // Set when the last subscription is confirmed. A password packet is accepted only once this is
    // true.
    bool m_doneOfSetNotify = false;

    // handshake
    quint32 m_randomNumber = 0;
    // Records that a number has arrived, because the value itself may be 0.
    bool m_isReceivedRandomNumber = false;
    // While pairing, a random number advances the queue only if this is already true. One that
    // comes earlier is just stored.
    bool m_isWrittenBroadcastId = false;
    // Keyed by user number, so a repeated entry replaces the earlier name and iteration runs in
    // number order.
    QMap<quint64, QString> m_userListDictionary;
    quint64 m_localUesrNumber = 0;
    QString m_localUserName;

    // settings
    std::optional<VDProductUserInfo> m_localProductUserInfo;
    std::optional<VDPedometerUserInfo> m_pedometerUserInfo;
    std::optional<VDPedometerAlarmClock> m_alarmClock;
    std::optional<VDVibrationVoice> m_vibrationVoice;
    bool m_doneOfWritePedometerUserInfo = false;
    bool m_doneOfWriteAlarmClock = false;

    VDProtocolHandleCenterDelegate *m_delegate = nullptr;
    QPointer<VDBleConnector> m_bleConnector;
};
