#include "qtcentral.h"

#include "platform/mainqueue.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QtEndian>

namespace ble {

namespace {

// A fixed namespace, so the same adapter address always gives the same identifier.
const QUuid kAddressNamespace(QStringLiteral("{6a0e3f4e-52d9-4c38-9d0b-3f8c2b1d7a11}"));

QUuid identifierOf(const QBluetoothDeviceInfo &info)
{
    if (!info.deviceUuid().isNull())
        return info.deviceUuid();
    return QUuid::createUuidV5(kAddressNamespace, info.address().toString());
}

QByteArray manufacturerBytes(const QBluetoothDeviceInfo &info)
{
    const QList<quint16> ids = info.manufacturerIds();
    if (ids.isEmpty())
        return {};
    QByteArray out(2, '\0');
    qToLittleEndian<quint16>(ids.first(), out.data());
    return out + info.manufacturerData(ids.first());
}

QString errorText(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("Bluetooth error") : text;
}

// The characteristic handle of @p peripheral's service @p service, as its last discovery made it.
CharacteristicPtr findCharacteristic(const PeripheralPtr &peripheral, const QBluetoothUuid &service,
                                     const QBluetoothUuid &uuid)
{
    for (const ServicePtr &s : peripheral->services()) {
        if (s->uuid() != service)
            continue;
        for (const CharacteristicPtr &c : s->characteristics()) {
            if (c->uuid() == uuid)
                return c;
        }
    }
    return {};
}

} // namespace

QtCentral::QtCentral(QObject *parent)
    : Central(parent)
    , m_local(new QBluetoothLocalDevice(this))
    , m_agent(new QBluetoothDeviceDiscoveryAgent(this))
{
    connect(m_local, &QBluetoothLocalDevice::errorOccurred, this, [this] { updateState(); });
    connect(m_local, &QBluetoothLocalDevice::hostModeStateChanged, this, [this] { updateState(); });

    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, [this] {
        m_lastScanError = errorText(m_agent->errorString());
        m_scanning = false;
        if (m_agent->error() == QBluetoothDeviceDiscoveryAgent::PoweredOffError)
            setState(ManagerState::PoweredOff);
        else if (m_agent->error() == QBluetoothDeviceDiscoveryAgent::InvalidBluetoothAdapterError)
            setState(ManagerState::Unsupported);
    });
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
            [this](const QBluetoothDeviceInfo &info) { deviceSeen(info); });
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
            [this](const QBluetoothDeviceInfo &info) { deviceSeen(info); });
    // The agent stops on its own after a while; the phone's scan runs until stopped.
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, [this] {
        if (m_scanning)
            m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    });
    m_agent->setLowEnergyDiscoveryTimeout(0);

    // The first state report comes after creation, like the phone's.
    MainQueue::async(this, [this] { updateState(); });
}

QtCentral::~QtCentral()
{
    for (Link *link : std::as_const(m_links)) {
        teardown(link);
        delete link;
    }
}

void QtCentral::updateState()
{
    ManagerState state = ManagerState::Unsupported;
    if (m_local->isValid())
        state = m_local->hostMode() == QBluetoothLocalDevice::HostPoweredOff ? ManagerState::PoweredOff
                                                                             : ManagerState::PoweredOn;
    // Always reported once, then only on change.
    if (state != m_state || m_state == ManagerState::Unknown)
        setState(state);
}

void QtCentral::setState(ManagerState state)
{
    const bool changed = state != m_state;
    m_state = state;
    if (state != ManagerState::PoweredOn) {
        m_scanning = false;
        if (m_agent->isActive())
            m_agent->stop();
    }
    if (changed)
        post([state](CentralDelegate *d) { d->centralDidUpdateState(state); });
}

void QtCentral::post(std::function<void(CentralDelegate *)> fn)
{
    MainQueue::async(this, [this, fn = std::move(fn)] {
        if (CentralDelegate *d = delegate())
            fn(d);
    });
}

bool QtCentral::usable(const PeripheralPtr &peripheral) const
{
    return peripheral && peripheral->state() == PeripheralState::Connected && m_links.contains(peripheral->identifier());
}

void QtCentral::scanForPeripherals(const QList<QBluetoothUuid> &services)
{
    m_filter = services;
    m_reported.clear();
    m_lastScanError.clear();
    m_scanning = true;
    if (m_agent->isActive())
        m_agent->stop();
    // The error signal is already connected: without an adapter it fires inside start().
    m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void QtCentral::stopScan()
{
    m_scanning = false;
    if (m_agent->isActive())
        m_agent->stop();
}

void QtCentral::deviceSeen(const QBluetoothDeviceInfo &info)
{
    if (!m_scanning || !(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    const QList<QBluetoothUuid> uuids = info.serviceUuids();
    bool wanted = m_filter.isEmpty();
    for (const QBluetoothUuid &uuid : uuids)
        wanted = wanted || m_filter.contains(uuid);
    const QUuid id = identifierOf(info);
    if (!wanted || m_reported.contains(id))
        return;
    m_reported.insert(id);

    const PeripheralPtr handle = retrievePeripheral(info);
    const Advertisement ad{info.name(), uuids, manufacturerBytes(info)};
    const int rssi = info.rssi();
    post([handle, ad, rssi](CentralDelegate *d) { d->centralDidDiscover(handle, ad, rssi); });
}

PeripheralPtr QtCentral::retrievePeripheral(const QBluetoothDeviceInfo &info)
{
    const QUuid id = identifierOf(info);
    Link *link = m_links.value(id);
    if (!link) {
        link = new Link;
        link->handle = std::make_shared<Peripheral>(id, info.name());
        m_links.insert(id, link);
    }
    link->info = info;
    link->handle->setName(info.name());
    return link->handle;
}

QtCentral::Link *QtCentral::linkFor(const PeripheralPtr &peripheral)
{
    return peripheral ? m_links.value(peripheral->identifier()) : nullptr;
}

void QtCentral::teardown(Link *link)
{
    for (QLowEnergyService *service : std::as_const(link->services)) {
        service->disconnect(this);
        service->deleteLater();
    }
    link->services.clear();
    if (link->controller) {
        link->controller->disconnect(this);
        link->controller->disconnectFromDevice();
        link->controller->deleteLater();
        link->controller = nullptr;
    }
}

void QtCentral::connectPeripheral(const PeripheralPtr &peripheral)
{
    Link *link = linkFor(peripheral);
    if (!link || peripheral->state() != PeripheralState::Disconnected)
        return;
    teardown(link);
    peripheral->setState(PeripheralState::Connecting);
    auto *controller = QLowEnergyController::createCentral(link->info, this);
    link->controller = controller;
    const PeripheralPtr handle = link->handle;

    // Connected before connectToDevice(): with no adapter the error comes inside the call.
    connect(controller, &QLowEnergyController::errorOccurred, this, [this, handle, controller] {
        Link *l = linkFor(handle);
        if (!l || l->controller != controller)
            return;
        const QString error = errorText(controller->errorString());
        const PeripheralState was = handle->state();
        handle->setState(PeripheralState::Disconnected);
        teardown(l);
        if (was == PeripheralState::Connecting)
            post([handle, error](CentralDelegate *d) { d->centralDidFailToConnect(handle, error); });
        else if (was != PeripheralState::Disconnected)
            post([handle, error](CentralDelegate *d) { d->centralDidDisconnect(handle, error); });
    });
    connect(controller, &QLowEnergyController::connected, this, [this, handle] {
        handle->setState(PeripheralState::Connected);
        handle->setServices({});
        post([handle](CentralDelegate *d) { d->centralDidConnect(handle); });
    });
    connect(controller, &QLowEnergyController::disconnected, this, [this, handle, controller] {
        Link *l = linkFor(handle);
        if (!l || l->controller != controller)
            return;
        handle->setState(PeripheralState::Disconnected);
        teardown(l);
        post([handle](CentralDelegate *d) { d->centralDidDisconnect(handle, QString()); });
    });
    connect(controller, &QLowEnergyController::discoveryFinished, this, [this, handle, controller] {
        QList<ServicePtr> services;
        for (const QBluetoothUuid &uuid : controller->services())
            services.append(std::make_shared<Service>(uuid, handle.get()));
        handle->setServices(services);
        post([handle](CentralDelegate *d) { d->peripheralDidDiscoverServices(handle, QString()); });
    });
    controller->connectToDevice();
}

void QtCentral::cancelPeripheralConnection(const PeripheralPtr &peripheral)
{
    Link *link = linkFor(peripheral);
    if (!link || peripheral->state() == PeripheralState::Disconnected)
        return;
    // The phone reports every cancelled link, pending or made, as one disconnection.
    teardown(link);
    peripheral->setState(PeripheralState::Disconnected);
    const PeripheralPtr handle = link->handle;
    post([handle](CentralDelegate *d) { d->centralDidDisconnect(handle, QString()); });
}

void QtCentral::discoverServices(const PeripheralPtr &peripheral)
{
    Link *link = linkFor(peripheral);
    if (usable(peripheral) && link->controller)
        link->controller->discoverServices();
}

QLowEnergyService *QtCentral::serviceObject(Link *link, const QBluetoothUuid &uuid)
{
    if (QLowEnergyService *service = link->services.value(uuid))
        return service;
    if (!link->controller)
        return nullptr;
    QLowEnergyService *service = link->controller->createServiceObject(uuid, this);
    if (service) {
        link->services.insert(uuid, service);
        watchService(link, service);
    }
    return service;
}

void QtCentral::watchService(Link *link, QLowEnergyService *service)
{
    const PeripheralPtr handle = link->handle;
    const QBluetoothUuid serviceUuid = service->serviceUuid();
    connect(service, &QLowEnergyService::errorOccurred, this, [this, handle, service](QLowEnergyService::ServiceError e) {
        const QString error = QStringLiteral("service error %1").arg(int(e));
        if (e == QLowEnergyService::DescriptorWriteError) {
            // A failed subscription is still reported, as the phone does.
            for (const ServicePtr &s : handle->services()) {
                if (s->uuid() != service->serviceUuid())
                    continue;
                for (const CharacteristicPtr &c : s->characteristics())
                    post([handle, c, error](CentralDelegate *d) {
                        d->peripheralDidUpdateNotificationState(handle, c, error);
                    });
            }
        }
    });
    connect(service, &QLowEnergyService::stateChanged, this,
            [this, handle, service, serviceUuid](QLowEnergyService::ServiceState state) {
                if (state != QLowEnergyService::RemoteServiceDiscovered)
                    return;
                for (const ServicePtr &s : handle->services()) {
                    if (s->uuid() != serviceUuid)
                        continue;
                    QList<CharacteristicPtr> list;
                    for (const QLowEnergyCharacteristic &c : service->characteristics())
                        list.append(std::make_shared<Characteristic>(c.uuid(), quint8(c.properties()), s.get()));
                    s->setCharacteristics(list);
                    post([handle, s](CentralDelegate *d) { d->peripheralDidDiscoverCharacteristics(handle, s, QString()); });
                }
            });
    auto valueEvent = [this, handle, serviceUuid](const QLowEnergyCharacteristic &c, const QByteArray &value) {
        const CharacteristicPtr ch = findCharacteristic(handle, serviceUuid, c.uuid());
        if (!ch)
            return;
        ch->setValue(value);
        post([handle, ch](CentralDelegate *d) { d->peripheralDidUpdateValue(handle, ch, QString()); });
    };
    connect(service, &QLowEnergyService::characteristicRead, this, valueEvent);
    connect(service, &QLowEnergyService::characteristicChanged, this, valueEvent);
    connect(service, &QLowEnergyService::characteristicWritten, this,
            [this, handle, serviceUuid](const QLowEnergyCharacteristic &c, const QByteArray &) {
                if (const CharacteristicPtr ch = findCharacteristic(handle, serviceUuid, c.uuid()))
                    post([handle, ch](CentralDelegate *d) { d->peripheralDidWriteValue(handle, ch, QString()); });
            });
    connect(service, &QLowEnergyService::descriptorWritten, this,
            [this, handle, serviceUuid, service](const QLowEnergyDescriptor &desc, const QByteArray &value) {
                for (const QLowEnergyCharacteristic &c : service->characteristics()) {
                    if (!(c.descriptor(desc.uuid()) == desc))
                        continue;
                    if (const CharacteristicPtr ch = findCharacteristic(handle, serviceUuid, c.uuid())) {
                        ch->setNotifying(value != QByteArray::fromHex("0000"));
                        post([handle, ch](CentralDelegate *d) {
                            d->peripheralDidUpdateNotificationState(handle, ch, QString());
                        });
                    }
                }
            });
}

void QtCentral::discoverCharacteristics(const PeripheralPtr &peripheral, const ServicePtr &service)
{
    Link *link = linkFor(peripheral);
    if (!usable(peripheral) || !service)
        return;
    QLowEnergyService *object = serviceObject(link, service->uuid());
    if (!object) {
        post([peripheral, service](CentralDelegate *d) {
            d->peripheralDidDiscoverCharacteristics(peripheral, service, QStringLiteral("unknown service"));
        });
        return;
    }
    if (object->state() == QLowEnergyService::RemoteService)
        object->discoverDetails();
    else if (object->state() == QLowEnergyService::RemoteServiceDiscovered)
        Q_EMIT object->stateChanged(QLowEnergyService::RemoteServiceDiscovered);
}

QLowEnergyService *QtCentral::serviceObjectOf(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic)
{
    Link *link = linkFor(peripheral);
    if (!usable(peripheral) || !characteristic || !characteristic->service())
        return nullptr;
    return link->services.value(characteristic->service()->uuid());
}

void QtCentral::readValue(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic)
{
    if (QLowEnergyService *object = serviceObjectOf(peripheral, characteristic))
        object->readCharacteristic(object->characteristic(characteristic->uuid()));
}

void QtCentral::setNotifyValue(const PeripheralPtr &peripheral, bool enabled, const CharacteristicPtr &characteristic)
{
    QLowEnergyService *object = serviceObjectOf(peripheral, characteristic);
    if (!object)
        return;
    const QLowEnergyCharacteristic c = object->characteristic(characteristic->uuid());
    const QLowEnergyDescriptor cccd = c.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    if (!cccd.isValid()) {
        post([peripheral, characteristic](CentralDelegate *d) {
            d->peripheralDidUpdateNotificationState(peripheral, characteristic, QStringLiteral("no configuration descriptor"));
        });
        return;
    }
    QByteArray value = QByteArray::fromHex("0000");
    if (enabled)
        value = (characteristic->properties() & PropertyNotify) ? QByteArray::fromHex("0100") : QByteArray::fromHex("0200");
    object->writeDescriptor(cccd, value);
}

void QtCentral::writeValue(const PeripheralPtr &peripheral, const QByteArray &data,
                           const CharacteristicPtr &characteristic)
{
    if (QLowEnergyService *object = serviceObjectOf(peripheral, characteristic))
        object->writeCharacteristic(object->characteristic(characteristic->uuid()), data,
                                    QLowEnergyService::WriteWithResponse);
}

} // namespace ble

#include "moc_qtcentral.cpp"
