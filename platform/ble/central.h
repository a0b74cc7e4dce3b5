#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>

/// The Bluetooth LE central role: our own small interface in place of the phone's
/// central manager, shaped by what the device library's connector needs.
///
/// A backend owns the Peripheral, Service and Characteristic objects it reports and
/// keeps them alive as long as anyone holds them (shared pointers). Every event
/// reaches the delegate later, as a queued call on the main thread, never inside the
/// operation that caused it.
namespace ble {

/// The adapter state, numbered like the phone's central manager.
enum class ManagerState {
    Unknown = 0,
    Resetting = 1,
    Unsupported = 2,
    Unauthorized = 3,
    PoweredOff = 4,
    PoweredOn = 5,
};

enum class PeripheralState { Disconnected = 0, Connecting = 1, Connected = 2, Disconnecting = 3 };

/// Characteristic property bits, as the GATT characteristic declaration has them.
enum CharacteristicProperty : quint8 {
    PropertyBroadcast = 0x01,
    PropertyRead = 0x02,
    PropertyWriteWithoutResponse = 0x04,
    PropertyWrite = 0x08,
    PropertyNotify = 0x10,
    PropertyIndicate = 0x20,
};

class Service;
class Peripheral;

/// One characteristic of a discovered service.
class Characteristic
{
public:
    Characteristic(const QUuid &uuid, quint8 properties, const std::shared_ptr<Service> &service)
        : m_uuid(uuid), m_properties(properties), m_service(service) {}

    QUuid uuid() const { return m_uuid; }
    quint8 properties() const { return m_properties; }
    /// The last value read or notified.
    QByteArray value() const { return m_value; }
    bool isNotifying() const { return m_notifying; }
    /// Its service; null once a new discovery (after a reconnection) has replaced it.
    std::shared_ptr<Service> service() const { return m_service.lock(); }

    void setValue(const QByteArray &value) { m_value = value; }
    void setNotifying(bool on) { m_notifying = on; }

private:
    QUuid m_uuid;
    quint8 m_properties;
    QByteArray m_value;
    bool m_notifying = false;
    std::weak_ptr<Service> m_service;
};
using CharacteristicPtr = std::shared_ptr<Characteristic>;

/// One discovered service; its characteristics are filled by a characteristic discovery.
class Service
{
public:
    Service(const QUuid &uuid, Peripheral *peripheral) : m_uuid(uuid), m_peripheral(peripheral) {}

    QUuid uuid() const { return m_uuid; }
    Peripheral *peripheral() const { return m_peripheral; }
    const QList<CharacteristicPtr> &characteristics() const { return m_characteristics; }
    void setCharacteristics(const QList<CharacteristicPtr> &list) { m_characteristics = list; }

private:
    QUuid m_uuid;
    Peripheral *m_peripheral;
    QList<CharacteristicPtr> m_characteristics;
};
using ServicePtr = std::shared_ptr<Service>;

/// A remote device seen by a scan. Its state and services are kept by the backend.
class Peripheral
{
public:
    Peripheral(const QUuid &identifier, const QString &name) : m_identifier(identifier), m_name(name) {}

    /// The backend's stable identifier of the device.
    QUuid identifier() const { return m_identifier; }
    /// The name the device was last known by (may differ from an advertisement's local name).
    QString name() const { return m_name; }
    PeripheralState state() const { return m_state; }
    const QList<ServicePtr> &services() const { return m_services; }

    void setName(const QString &name) { m_name = name; }
    void setState(PeripheralState state) { m_state = state; }
    void setServices(const QList<ServicePtr> &services) { m_services = services; }

private:
    QUuid m_identifier;
    QString m_name;
    PeripheralState m_state = PeripheralState::Disconnected;
    QList<ServicePtr> m_services;
};
using PeripheralPtr = std::shared_ptr<Peripheral>;

/// What one advertisement carried.
struct Advertisement
{
    QString localName;
    QList<QUuid> serviceUuids;
    /// Manufacturer-specific data as sent: the 16-bit company id (little-endian), then its data.
    QByteArray manufacturerData;

    bool operator==(const Advertisement &) const = default;
};

/// Receiver of a central's events. Every method has an empty default body.
/// An error text is empty on success.
class CentralDelegate
{
public:
    virtual ~CentralDelegate();

    virtual void centralDidUpdateState(ManagerState state);
    virtual void centralDidDiscover(const PeripheralPtr &peripheral, const Advertisement &advertisement, int rssi);
    virtual void centralDidConnect(const PeripheralPtr &peripheral);
    virtual void centralDidFailToConnect(const PeripheralPtr &peripheral, const QString &error);
    virtual void centralDidDisconnect(const PeripheralPtr &peripheral, const QString &error);

    virtual void peripheralDidDiscoverServices(const PeripheralPtr &peripheral, const QString &error);
    virtual void peripheralDidDiscoverCharacteristics(const PeripheralPtr &peripheral, const ServicePtr &service,
                                                      const QString &error);
    /// A value arrived, by a read or a notification.
    virtual void peripheralDidUpdateValue(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic,
                                          const QString &error);
    virtual void peripheralDidWriteValue(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic,
                                         const QString &error);
    virtual void peripheralDidUpdateNotificationState(const PeripheralPtr &peripheral,
                                                      const CharacteristicPtr &characteristic, const QString &error);
};

/// The central role. One delegate at a time, held weakly by the caller's promise
/// to clear it (setDelegate(nullptr)) before it goes.
class Central : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Central)
public:
    explicit Central(QObject *parent = nullptr);
    ~Central() override;

    void setDelegate(CentralDelegate *delegate) { m_delegate = delegate; }
    CentralDelegate *delegate() const { return m_delegate; }

    virtual ManagerState state() const = 0;

    /// Scans for peripherals advertising any of @p services (all when empty); each
    /// peripheral is reported once per scan.
    virtual void scanForPeripherals(const QList<QUuid> &services) = 0;
    virtual void stopScan() = 0;
    virtual bool isScanning() const = 0;

    /// Asks for a connection; it is made, refused, or stays pending until cancelled.
    virtual void connectPeripheral(const PeripheralPtr &peripheral) = 0;
    /// Cancels a pending or made connection; a disconnection event follows either way.
    virtual void cancelPeripheralConnection(const PeripheralPtr &peripheral) = 0;

    virtual void discoverServices(const PeripheralPtr &peripheral) = 0;
    virtual void discoverCharacteristics(const PeripheralPtr &peripheral, const ServicePtr &service) = 0;
    virtual void readValue(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic) = 0;
    /// Switches notifications (or indications, whichever the characteristic offers) on or off.
    virtual void setNotifyValue(const PeripheralPtr &peripheral, bool enabled,
                                const CharacteristicPtr &characteristic) = 0;
    /// Writes with response.
    virtual void writeValue(const PeripheralPtr &peripheral, const QByteArray &data,
                            const CharacteristicPtr &characteristic) = 0;

private:
    CentralDelegate *m_delegate = nullptr;
};

/// A 16-bit Bluetooth SIG UUID, as the full UUID it stands for.
QUuid uuid16(quint16 value);

} // namespace ble
