#pragma once

#include "central.h"

#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QSet>

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothLocalDevice;
class QLowEnergyController;
class QLowEnergyService;

namespace ble {

/// The central role on a real adapter, through QtBluetooth.
///
/// Without an adapter it still starts: it reports Unsupported (or PoweredOff), and
/// scans and connections fail cleanly. Qt emits some errors inside start() and
/// connectToDevice(), so every error signal is connected before those calls, and
/// every event is handed to the delegate as a queued call.
class QtCentral final : public Central
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtCentral)
public:
    explicit QtCentral(QObject *parent = nullptr);
    ~QtCentral() override;

    ManagerState state() const override { return m_state; }
    void scanForPeripherals(const QList<QBluetoothUuid> &services) override;
    void stopScan() override;
    bool isScanning() const override { return m_scanning; }
    void connectPeripheral(const PeripheralPtr &peripheral) override;
    void cancelPeripheralConnection(const PeripheralPtr &peripheral) override;
    void discoverServices(const PeripheralPtr &peripheral) override;
    void discoverCharacteristics(const PeripheralPtr &peripheral, const ServicePtr &service) override;
    void readValue(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic) override;
    void setNotifyValue(const PeripheralPtr &peripheral, bool enabled, const CharacteristicPtr &characteristic) override;
    void writeValue(const PeripheralPtr &peripheral, const QByteArray &data,
                    const CharacteristicPtr &characteristic) override;

    /// A handle for a device known by its address (as the phone retrieves known peripherals).
    PeripheralPtr retrievePeripheral(const QBluetoothDeviceInfo &info);

    /// The last error text of the discovery agent (empty when none).
    QString lastScanError() const { return m_lastScanError; }

private:
    struct Link
    {
        PeripheralPtr handle;
        QBluetoothDeviceInfo info;
        QLowEnergyController *controller = nullptr;
        QHash<QBluetoothUuid, QLowEnergyService *> services;
    };

    void updateState();
    void setState(ManagerState state);
    void post(std::function<void(CentralDelegate *)> fn);
    void deviceSeen(const QBluetoothDeviceInfo &info);
    Link *linkFor(const PeripheralPtr &peripheral);
    void teardown(Link *link);
    QLowEnergyService *serviceObject(Link *link, const QBluetoothUuid &uuid);
    /// The service object behind @p characteristic on a usable link (made by a characteristic
    /// discovery); nullptr otherwise.
    QLowEnergyService *serviceObjectOf(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic);
    void watchService(Link *link, QLowEnergyService *service);
    bool usable(const PeripheralPtr &peripheral) const;

    QBluetoothLocalDevice *m_local = nullptr;
    QBluetoothDeviceDiscoveryAgent *m_agent = nullptr;
    ManagerState m_state = ManagerState::Unknown;
    bool m_scanning = false;
    QList<QBluetoothUuid> m_filter;
    QSet<QUuid> m_reported;
    QHash<QUuid, Link *> m_links;
    QString m_lastScanError;
};

} // namespace ble
