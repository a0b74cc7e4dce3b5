#pragma once

#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

/// The few calls and events of the platform's Bluetooth stack that the real central
/// backend uses, behind a thin interface: the Qt Bluetooth classes stand behind it in
/// the app, and a scripted stack in tests, so the backend's own logic (what it makes of
/// each advertisement, value, confirmation and error) runs without an adapter.
///
/// Every object reports through its signals, possibly inside the call that caused the
/// event (Qt does so for errors when there is no adapter).
namespace ble {

/// One advertisement, as much of it as the stack gives.
struct AdvertisementReport
{
    /// The device: address or platform identifier, the name the stack has cached for it,
    /// and what the stack has gathered of its services and manufacturer data so far.
    QBluetoothDeviceInfo device;
    /// The local name of this advertisement, when the stack gives it.
    std::optional<QString> localName;
    /// The services this advertisement lists, in its order, when the stack gives them.
    std::optional<QList<QBluetoothUuid>> serviceUuids;
    /// This advertisement's manufacturer data (company id little-endian, then its data),
    /// when the stack gives it.
    std::optional<QByteArray> manufacturerData;
};

/// A characteristic as a service's discovery found it.
struct StackCharacteristic
{
    QBluetoothUuid uuid;
    quint8 properties = 0;
    /// Whether it has a client characteristic configuration descriptor.
    bool configurable = false;
};

/// One remote service of a link. Operations name their characteristic by UUID.
class StackService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StackService)
public:
    /// Which kind of operation failed (the stack does not say which characteristic).
    enum class Failure { Read, Write, ConfigurationWrite, Other };

    /// The client characteristic configuration's values.
    static inline const QByteArray kNotifyOn = QByteArray::fromHex("0100");
    static inline const QByteArray kIndicateOn = QByteArray::fromHex("0200");
    static inline const QByteArray kConfigurationOff = QByteArray::fromHex("0000");

    explicit StackService(QObject *parent = nullptr);
    ~StackService() override;

    virtual QBluetoothUuid uuid() const = 0;
    /// Whether its characteristics are known.
    virtual bool isDiscovered() const = 0;
    virtual void discoverDetails() = 0;
    virtual QList<StackCharacteristic> characteristics() const = 0;
    virtual void read(const QBluetoothUuid &characteristic) = 0;
    virtual void write(const QBluetoothUuid &characteristic, const QByteArray &value, bool withResponse) = 0;
    /// Writes the client characteristic configuration descriptor (kNotifyOn, kIndicateOn or
    /// kConfigurationOff).
    virtual void writeConfiguration(const QBluetoothUuid &characteristic, const QByteArray &value) = 0;

Q_SIGNALS:
    void detailsDiscovered();
    void characteristicRead(const QBluetoothUuid &characteristic, const QByteArray &value);
    /// A notification or indication.
    void characteristicChanged(const QBluetoothUuid &characteristic, const QByteArray &value);
    /// The device confirmed a write with response.
    void characteristicWritten(const QBluetoothUuid &characteristic, const QByteArray &value);
    void configurationWritten(const QBluetoothUuid &characteristic, const QByteArray &value);
    void failed(ble::StackService::Failure failure, const QString &text);
};

/// The link to one device.
class StackLink : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StackLink)
public:
    explicit StackLink(QObject *parent = nullptr);
    ~StackLink() override;

    virtual void connectToDevice() = 0;
    virtual void disconnectFromDevice() = 0;
    virtual void discoverServices() = 0;
    /// The services the last discovery found, in the device's order.
    virtual QList<QBluetoothUuid> services() const = 0;
    /// The service object of @p uuid, owned by the link; nullptr when the device has no such service.
    virtual StackService *service(const QBluetoothUuid &uuid) = 0;

Q_SIGNALS:
    void connected();
    void disconnected();
    void failed(const QString &text);
    void servicesDiscovered();
};

/// The adapter, its scan, and the links it makes.
class BluetoothStack : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BluetoothStack)
public:
    enum class ScanFailure { PoweredOff, NoAdapter, Other };

    explicit BluetoothStack(QObject *parent = nullptr);
    ~BluetoothStack() override;

    /// Whether there is an adapter at all.
    virtual bool hasAdapter() const = 0;
    virtual bool isPoweredOn() const = 0;

    virtual void startScan() = 0;
    virtual void stopScan() = 0;
    virtual bool isScanning() const = 0;

    virtual std::unique_ptr<StackLink> createLink(const QBluetoothDeviceInfo &device) = 0;

Q_SIGNALS:
    void adapterChanged();
    void advertisementSeen(const ble::AdvertisementReport &report);
    void scanFailed(ble::BluetoothStack::ScanFailure failure, const QString &text);
    /// The scan stopped on its own.
    void scanFinished();
};

/// The Qt Bluetooth classes behind the interface.
std::unique_ptr<BluetoothStack> makeQtBluetoothStack();

} // namespace ble
