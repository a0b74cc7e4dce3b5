// The Qt Bluetooth classes behind the stack interface, built as a plugin so that their
// libraries load only when the first central is made.
#include "bluetoothstackplugin.h"
#include "qtbluetoothdevice.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QHash>
#include <QLowEnergyController>
#include <QLowEnergyService>

namespace ble {

namespace {

// Puts one QLowEnergyService behind the interface. Callers name a characteristic by UUID, so each
// operation looks up Qt's own object afresh, and each Qt signal is passed on with the UUID in
// place of that object.
class QtStackService final : public StackService
{
public:
    QtStackService(QLowEnergyService *service, QObject *parent)
        : StackService(parent)
        , m_service(service)
    {
        // The wrapper takes ownership here, so the Qt service goes when the wrapper does, and the
        // wrapper goes with its link.
        m_service->setParent(this);
        // The state also changes when discovery starts or the service becomes invalid; only the
        // arrival at the discovered state means the characteristics can be listed.
        connect(m_service, &QLowEnergyService::stateChanged, this, [this](QLowEnergyService::ServiceState state) {
            if (state == QLowEnergyService::RemoteServiceDiscovered)
                Q_EMIT detailsDiscovered();
        });
        connect(m_service, &QLowEnergyService::characteristicRead, this,
                [this](const QLowEnergyCharacteristic &c, const QByteArray &value) {
                    Q_EMIT characteristicRead(c.uuid(), value);
                });
        connect(m_service, &QLowEnergyService::characteristicChanged, this,
                [this](const QLowEnergyCharacteristic &c, const QByteArray &value) {
                    Q_EMIT characteristicChanged(c.uuid(), value);
                });
        connect(m_service, &QLowEnergyService::characteristicWritten, this,
                [this](const QLowEnergyCharacteristic &c, const QByteArray &value) {
                    Q_EMIT characteristicWritten(c.uuid(), value);
                });
        connect(m_service, &QLowEnergyService::descriptorWritten, this,
                [this](const QLowEnergyDescriptor &descriptor, const QByteArray &value) {
                    // Qt reports the descriptor but not its characteristic, and configuration
                    // descriptors all share one UUID. With two notifying characteristics, the UUID
                    // finds a candidate in each, and the comparison then keeps the one that was
                    // really written.
                    for (const QLowEnergyCharacteristic &c : m_service->characteristics()) {
                        if (c.descriptor(descriptor.uuid()) == descriptor)
                            Q_EMIT configurationWritten(c.uuid(), value);
                    }
                });
        // Errors outside the three named kinds, such as an operation refused in the service's
        // present state, become Other. Qt has no error text for a service, so the message carries
        // the error's number.
        connect(m_service, &QLowEnergyService::errorOccurred, this, [this](QLowEnergyService::ServiceError error) {
            Failure failure = Failure::Other;
            if (error == QLowEnergyService::CharacteristicReadError)
                failure = Failure::Read;
            else if (error == QLowEnergyService::CharacteristicWriteError)
                failure = Failure::Write;
            else if (error == QLowEnergyService::DescriptorWriteError)
                failure = Failure::ConfigurationWrite;
            Q_EMIT failed(failure, QStringLiteral("service error %1").arg(int(error)));
        });
    }

    QUuid uuid() const override { return m_service->serviceUuid(); }
    bool isDiscovered() const override { return m_service->state() == QLowEnergyService::RemoteServiceDiscovered; }
    void discoverDetails() override
    {
        // A discovery can start only from the undiscovered state. When the details are already
        // known no state change would follow, so the signal is sent at once, inside this call.
        // While a discovery is running neither branch applies, and its own state change brings the
        // signal.
        if (m_service->state() == QLowEnergyService::RemoteService)
            m_service->discoverDetails();
        else if (isDiscovered())
            Q_EMIT detailsDiscovered();
    }
    QList<StackCharacteristic> characteristics() const override
    {
        QList<StackCharacteristic> list;
        for (const QLowEnergyCharacteristic &c : m_service->characteristics()) {
            // Looking up a missing descriptor gives an invalid object rather than an error, so
            // validity tells whether notifications can be configured.
            const bool configurable =
                c.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration).isValid();
            list.append({c.uuid(), quint8(c.properties()), configurable});
        }
        return list;
    }
    void read(const QUuid &characteristic) override
    {
        // A UUID the service lacks gives an invalid characteristic; Qt refuses it with an
        // operation error, which arrives as Failure::Other and not as Failure::Read.
        m_service->readCharacteristic(m_service->characteristic(QBluetoothUuid(characteristic)));
    }
    void write(const QUuid &characteristic, const QByteArray &value, bool withResponse) override
    {
        // Only a write with response is followed by characteristicWritten; after one without
        // response the caller must not wait for a confirmation.
        m_service->writeCharacteristic(m_service->characteristic(QBluetoothUuid(characteristic)), value,
                                       withResponse ? QLowEnergyService::WriteWithResponse
                                                    : QLowEnergyService::WriteWithoutResponse);
    }
    void writeConfiguration(const QUuid &characteristic, const QByteArray &value) override
    {
        const QLowEnergyDescriptor cccd = m_service->characteristic(QBluetoothUuid(characteristic))
                                              .descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
        // An empty value is written as kConfigurationOff, since the descriptor takes two bytes.
        m_service->writeDescriptor(cccd, value.isEmpty() ? kConfigurationOff : value);
    }

private:
    QLowEnergyService *m_service;
};

class QtStackLink final : public StackLink
{
public:
    // The controller is a child of the link and is made for the central role. Its single error
    // signal covers failed connections and failed discoveries alike, so failed() tells them apart
    // by text only.
    explicit QtStackLink(const StackDevice &device)
        : m_controller(QLowEnergyController::createCentral(deviceInfoOf(device), this))
    {
        connect(m_controller, &QLowEnergyController::connected, this, &StackLink::connected);
        connect(m_controller, &QLowEnergyController::disconnected, this, &StackLink::disconnected);
        connect(m_controller, &QLowEnergyController::discoveryFinished, this, &StackLink::servicesDiscovered);
        connect(m_controller, &QLowEnergyController::errorOccurred, this,
                [this] { Q_EMIT failed(m_controller->errorString()); });
    }
    ~QtStackLink() override
    {
        // The signals are cut first because disconnecting may emit at once, into a link that is
        // being destroyed. The controller itself is deleted later, by the QObject base, when this
        // class's members are gone.
        m_controller->disconnect(this);
        m_controller->disconnectFromDevice();
    }

    void connectToDevice() override { m_controller->connectToDevice(); }
    void disconnectFromDevice() override { m_controller->disconnectFromDevice(); }
    void discoverServices() override { m_controller->discoverServices(); }
    QList<QUuid> services() const override
    {
        const QList<QBluetoothUuid> found = m_controller->services();
        return QList<QUuid>(found.cbegin(), found.cend());
    }
    StackService *service(const QUuid &uuid) override
    {
        // Repeated requests for a UUID get the same wrapper, so connections made to it earlier
        // still hold. A failed request is not remembered, so asking again after a discovery can
        // succeed.
        if (StackService *known = m_services.value(uuid))
            return known;
        QLowEnergyService *object = m_controller->createServiceObject(QBluetoothUuid(uuid));
        if (!object)
            return nullptr;
        auto *service = new QtStackService(object, this);
        m_services.insert(uuid, service);
        return service;
    }

private:
    QLowEnergyController *m_controller;
    // An index only: the wrappers are owned as children of the link.
    QHash<QUuid, StackService *> m_services;
};

class QtBluetoothStack final : public BluetoothStack
{
public:
    QtBluetoothStack()
        : m_local(new QBluetoothLocalDevice(this))
        , m_agent(new QBluetoothDeviceDiscoveryAgent(this))
    {
        // The signal carries no state, so even an error is passed on as a change: the receiver
        // asks hasAdapter() and isPoweredOn() again.
        connect(m_local, &QBluetoothLocalDevice::errorOccurred, this, &BluetoothStack::adapterChanged);
        connect(m_local, &QBluetoothLocalDevice::hostModeStateChanged, this, &BluetoothStack::adapterChanged);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, [this] {
            ScanFailure failure = ScanFailure::Other;
            if (m_agent->error() == QBluetoothDeviceDiscoveryAgent::PoweredOffError)
                failure = ScanFailure::PoweredOff;
            else if (m_agent->error() == QBluetoothDeviceDiscoveryAgent::InvalidBluetoothAdapterError)
                failure = ScanFailure::NoAdapter;
            Q_EMIT scanFailed(failure, m_agent->errorString());
        });
        // The stack gives neither the advertised local name nor the advertisement's own
        // service list: the device's cached name and the services gathered so far (sorted)
        // are all there is, so those parts of the report stay empty.
        auto seen = [this](const QBluetoothDeviceInfo &info) {
            // A bit test, not an equality: a dual-mode device has the low-energy bit beside the
            // classic one and is kept, while a classic-only device is dropped.
            if (info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)
                Q_EMIT advertisementSeen(AdvertisementReport{stackDeviceOf(info), {}, {}, {}});
        };
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, seen);
        // Qt announces a device as discovered once and later changes, such as a new signal
        // strength, as updates; both count as advertisements here.
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this, seen);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &BluetoothStack::scanFinished);
        // Zero means no time limit: a low-energy scan runs until stopScan() or an error.
        m_agent->setLowEnergyDiscoveryTimeout(0);
    }

    bool hasAdapter() const override { return m_local->isValid(); }
    // Every mode but powered off counts as on, whether or not the machine is connectable or
    // discoverable.
    bool isPoweredOn() const override { return m_local->hostMode() != QBluetoothLocalDevice::HostPoweredOff; }
    void startScan() override { m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod); }
    void stopScan() override
    {
        if (m_agent->isActive())
            m_agent->stop();
    }
    bool isScanning() const override { return m_agent->isActive(); }
    std::unique_ptr<StackLink> createLink(const StackDevice &device) override
    {
        // The link has no parent, so the returned pointer is its sole owner and it may outlive
        // this stack.
        return std::make_unique<QtStackLink>(device);
    }

private:
    QBluetoothLocalDevice *m_local;
    QBluetoothDeviceDiscoveryAgent *m_agent;
};

} // namespace

} // namespace ble

/// The Bluetooth plugin's root object.
class BluetoothPlugin final : public QObject, public BluetoothStackPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KorvaneBluetoothStackPlugin_iid)
    Q_INTERFACES(BluetoothStackPlugin)
public:
    // Each call makes a separate stack with its own adapter object and discovery agent, owned by
    // the caller.
    std::unique_ptr<ble::BluetoothStack> createStack() override { return std::make_unique<ble::QtBluetoothStack>(); }
};

#include "qtbluetoothstack.moc"
