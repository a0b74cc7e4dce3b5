#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

/// The few calls and events of the platform's Bluetooth stack that the real central
/// backend uses, behind a thin interface: the Qt Bluetooth classes stand behind it in
/// the app (in the Bluetooth plugin, so that they load only when a central is made), and
/// a scripted stack in tests, so the backend's own logic (what it makes of each
/// advertisement, value, confirmation and error) runs without an adapter.
///
/// Every object reports through its signals, possibly inside the call that caused the
/// event (Qt does so for errors when there is no adapter).
namespace ble {

/// A device as the stack knows it: what identifies it, so that a link to it can be made,
/// and what the stack has gathered of it from all its advertisements so far.
struct StackDevice
{
    /// Its address as the stack writes it ("AA:BB:CC:DD:EE:FF"); empty where the platform
    /// hides addresses and gives an identifier of its own instead.
    QString address;
    /// The platform's identifier of the device where it hides the address; null elsewhere.
    QUuid identifier;
    /// The name the stack has cached for it (possibly that of another mode, from an earlier connection).
    QString name;
    /// The signal strength of its last advertisement, in dBm.
    int rssi = 0;
    /// Its services gathered so far, in the stack's (sorted) order.
    QList<QUuid> serviceUuids;
    /// The data of the first company gathered so far (company id little-endian, then its
    /// data); empty when there is none.
    QByteArray manufacturerData;
};

/// One advertisement, as much of it as the stack gives.
struct AdvertisementReport
{
    StackDevice device;
    /// The local name of this advertisement, when the stack gives it.
    std::optional<QString> localName;
    /// The services this advertisement lists, in its order, when the stack gives them.
    std::optional<QList<QUuid>> serviceUuids;
    /// This advertisement's manufacturer data (company id little-endian, then its data),
    /// when the stack gives it.
    std::optional<QByteArray> manufacturerData;
};

/// A characteristic as a service's discovery found it.
struct StackCharacteristic
{
    QUuid uuid;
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

    virtual QUuid uuid() const = 0;
    /// Whether its characteristics are known.
    virtual bool isDiscovered() const = 0;
    virtual void discoverDetails() = 0;
    virtual QList<StackCharacteristic> characteristics() const = 0;
    virtual void read(const QUuid &characteristic) = 0;
    virtual void write(const QUuid &characteristic, const QByteArray &value, bool withResponse) = 0;
    /// Writes the client characteristic configuration descriptor (kNotifyOn, kIndicateOn or
    /// kConfigurationOff).
    virtual void writeConfiguration(const QUuid &characteristic, const QByteArray &value) = 0;

Q_SIGNALS:
    void detailsDiscovered();
    void characteristicRead(const QUuid &characteristic, const QByteArray &value);
    /// A notification or indication.
    void characteristicChanged(const QUuid &characteristic, const QByteArray &value);
    /// The device confirmed a write with response.
    void characteristicWritten(const QUuid &characteristic, const QByteArray &value);
    void configurationWritten(const QUuid &characteristic, const QByteArray &value);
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
    virtual QList<QUuid> services() const = 0;
    /// The service object of @p uuid, owned by the link; nullptr when the device has no such service.
    virtual StackService *service(const QUuid &uuid) = 0;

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

    virtual std::unique_ptr<StackLink> createLink(const StackDevice &device) = 0;

Q_SIGNALS:
    void adapterChanged();
    void advertisementSeen(const ble::AdvertisementReport &report);
    void scanFailed(ble::BluetoothStack::ScanFailure failure, const QString &text);
    /// The scan stopped on its own.
    void scanFinished();
};

/// The machine's own stack: the Qt Bluetooth classes, from the Bluetooth plugin @p plugin,
/// which is loaded when a stack is first asked for. Without the plugin, a stack without an
/// adapter, whose scans and connections fail and say why.
std::unique_ptr<BluetoothStack> loadBluetoothStack(const QString &plugin = QStringLiteral("korvanebluetooth"));

} // namespace ble
