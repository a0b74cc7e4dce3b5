#pragma once

#include "vdbleconnectordelegate.h"

#include <QObject>
#include <QPointer>

#include <optional>

class Timer;

/// The library's only user of the central role: scans for a list of services, connects
/// one peripheral at a time with a 10 s connect timeout, discovers, reads, subscribes,
/// writes with response and disconnects, and turns every event into one call on its
/// connector delegate and every adapter state change into one call on its status
/// delegate. It knows nothing of the vendor's protocol.
///
/// Refused operations only write their log line; no event follows.
class VDBleConnector final : public QObject, public ble::CentralDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VDBleConnector)
public:
    /// Works through @p central (not owned; it must outlive the connector).
    explicit VDBleConnector(ble::Central *central, QObject *parent = nullptr);
    ~VDBleConnector() override;

    /// Replaces the central, as the phone's connector replaces its central manager.
    void setCentral(ble::Central *central);
    ble::Central *central() const { return m_central; }

    VDBleConnectorDelegate *bleConnectorDelegate() const { return m_delegate; }
    void setBleConnectorDelegate(VDBleConnectorDelegate *delegate) { m_delegate = delegate; }
    VDBleStatusChangeDelegate *bleStatusDelegate() const { return m_statusDelegate; }
    bool isScanning() const { return m_isScanning; }
    /// The filter of the last started scan.
    QList<QUuid> vdDeviceServices() const { return m_vdDeviceServices; }
    ble::PeripheralPtr connectedPeripheral() const { return m_connectedPeripheral; }
    /// Whether a connect timeout is armed.
    bool isConnectTimerArmed() const;

    void checkBluetoothStatus(VDBleStatusChangeDelegate *delegate);
    /// Starts a scan for peripherals advertising any of @p services; NO without a list.
    bool scanWithServices(const std::optional<QList<QUuid>> &services);
    void stopScan();
    void connectPeripheral(const ble::PeripheralPtr &peripheral);
    void disConnectPeripheral();
    void discoverCharacteristicsForService(const ble::ServicePtr &service);
    void readValueForCharacteristic(const ble::CharacteristicPtr &characteristic);
    void setNotifyValue(bool enabled, const ble::CharacteristicPtr &characteristic);
    void writeValue(const QByteArray &data, const ble::CharacteristicPtr &characteristic);
    /// YES while a connected peripheral is held and its state is not disconnected.
    bool checkPeripheralConnectState() const;
    /// The bytes as continuous lower-case hex; null for null data.
    static QString dataToString(const QByteArray &data);
    /// The bytes for a log line: as dataToString, or only their length when the first
    /// byte is @p secretCode (a packet that carries or gives away the pairing password).
    static QString loggableBytes(const QByteArray &data, quint8 secretCode);
    /// A characteristic's or service's UUID as log lines show it: upper case, no braces.
    static QString uuidText(const QUuid &uuid);
    /// The connect timeout's action.
    void connectTimerOut();

    // ble::CentralDelegate
    void centralDidUpdateState(ble::ManagerState state) override;
    void centralDidDiscover(const ble::PeripheralPtr &peripheral, const ble::Advertisement &advertisement,
                            int rssi) override;
    void centralDidConnect(const ble::PeripheralPtr &peripheral) override;
    void centralDidFailToConnect(const ble::PeripheralPtr &peripheral, const QString &error) override;
    void centralDidDisconnect(const ble::PeripheralPtr &peripheral, const QString &error) override;
    void peripheralDidDiscoverServices(const ble::PeripheralPtr &peripheral, const QString &error) override;
    void peripheralDidDiscoverCharacteristics(const ble::PeripheralPtr &peripheral, const ble::ServicePtr &service,
                                              const QString &error) override;
    void peripheralDidUpdateValue(const ble::PeripheralPtr &peripheral, const ble::CharacteristicPtr &characteristic,
                                  const QString &error) override;
    void peripheralDidWriteValue(const ble::PeripheralPtr &peripheral, const ble::CharacteristicPtr &characteristic,
                                 const QString &error) override;
    void peripheralDidUpdateNotificationState(const ble::PeripheralPtr &peripheral,
                                              const ble::CharacteristicPtr &characteristic,
                                              const QString &error) override;

private:
    void log(const QString &message, int level) const;
    bool checkConnected() const;
    void cancelConnectTimer();

    VDBleConnectorDelegate *m_delegate = nullptr;
    bool m_isScanning = false;
    QPointer<ble::Central> m_central; // may go first when both are children of one owner
    QList<QUuid> m_vdDeviceServices;
    Timer *m_connectTimer = nullptr;
    ble::PeripheralPtr m_timeoutPeripheral; // the peripheral the armed timeout carries
    ble::PeripheralPtr m_connectedPeripheral;
    VDBleStatusChangeDelegate *m_statusDelegate = nullptr;
    // The last written bytes, for the write log line.
    QByteArray m_lastWritten;
};
