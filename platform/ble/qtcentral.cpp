/*
 * Turns the signals of a BluetoothStack into delegate calls, keeping one Link per device
 * identifier. A read, write or subscription joins its link's queue before the stack is called; the
 * stack's signal then finds the link through linkOf(), takes the waiting operation out and reports
 * it. Delegate calls leave through post(), so the delegate runs from the main queue and not inside
 * a stack signal. Callers connect, discover services, discover characteristics and then operate,
 * as each step needs the objects made by the one before. teardown() drops the stack's side of a
 * connection, while the handle outlives it.
 */
#include "qtcentral.h"

#include "platform/mainqueue.h"

#include <QLoggingCategory>

// The threshold lets warnings through and keeps debug and info messages off unless logging rules
// enable them.
Q_LOGGING_CATEGORY(lcCentral, "korvane.ble.central", QtWarningMsg)

namespace ble {

namespace {

// A fixed namespace, so the same adapter address always gives the same identifier.
const QUuid kAddressNamespace(QStringLiteral("{6a0e3f4e-52d9-4c38-9d0b-3f8c2b1d7a11}"));

// Gives the key under which m_links and m_reported hold a device. It has to come out the same for
// each sighting of a device, or one device would get several handles.
QUuid identifierOf(const StackDevice &device)
{
    // The stack's own identifier wins where there is one; the address is hashed only when it is
    // null.
    if (!device.identifier.isNull())
        return device.identifier;
    return QUuid::createUuidV5(kAddressNamespace, device.address);
}

// The services the stack has gathered for a device, those the scan looks for first: the
// stack keeps them sorted, so a band seen connected once lists the generic services
// (0x1800, 0x180A) ahead of its own, and the first service is the one that identifies it.
QList<QUuid> filterFirst(const QList<QUuid> &gathered, const QList<QUuid> &filter)
{
    // For example, gathered 0x1800, 0x180A, X with filter X gives X, 0x1800, 0x180A. A filter
    // entry the device does not have is not added, and duplicates are dropped.
    QList<QUuid> out;
    for (const QUuid &uuid : filter) {
        if (gathered.contains(uuid) && !out.contains(uuid))
            out.append(uuid);
    }
    // The rest follows in the stack's order, so with an empty filter the list comes back as
    // gathered, less its duplicates.
    for (const QUuid &uuid : gathered) {
        if (!out.contains(uuid))
            out.append(uuid);
    }
    return out;
}

// Guarantees a text that is not empty: the delegate calls and lastScanError() use an empty string
// to mean that there was no error.
QString errorText(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("Bluetooth error") : text;
}

} // namespace

QtCentral::QtCentral(QObject *parent)
    : QtCentral(loadBluetoothStack(), parent)
{
}

QtCentral::QtCentral(std::unique_ptr<BluetoothStack> stack, QObject *parent)
    : Central(parent)
    , m_stack(std::move(stack))
{
    // The stack is owned by this object and all connections have it as context, so they end with
    // it.
    connect(m_stack.get(), &BluetoothStack::adapterChanged, this, [this] { updateState(); });
    // The scan flag falls before any state change. Failures other than a missing or switched-off
    // adapter only end the scan and leave their text in lastScanError(); the manager state stays
    // as it was.
    connect(m_stack.get(), &BluetoothStack::scanFailed, this,
            [this](BluetoothStack::ScanFailure failure, const QString &text) {
                m_lastScanError = errorText(text);
                m_scanning = false;
                if (failure == BluetoothStack::ScanFailure::PoweredOff)
                    setState(ManagerState::PoweredOff);
                else if (failure == BluetoothStack::ScanFailure::NoAdapter)
                    setState(ManagerState::Unsupported);
            });
    connect(m_stack.get(), &BluetoothStack::advertisementSeen, this,
            [this](const AdvertisementReport &report) { advertisementSeen(report); });
    // The stack's scan stops on its own after a while; the phone's scan runs until stopped.
    connect(m_stack.get(), &BluetoothStack::scanFinished, this, [this] {
        // m_scanning tells a scan that ran out from one that was stopped: stopScan() clears it
        // before it calls the stack, so a finish raised by that call does not start a new scan.
        if (m_scanning)
            m_stack->startScan();
    });

    // The first state report comes after creation, like the phone's.
    MainQueue::async(this, [this] { updateState(); });
}

QtCentral::~QtCentral()
{
    // Deleting a stack link here also takes it out of this object's children, so QObject's
    // destructor does not delete it again. A device that was not connected has a null pointer,
    // which delete accepts.
    for (Link *link : std::as_const(m_links)) {
        // No signal of the stack runs now: its links go at once, with their services.
        delete link->stack;
        delete link;
    }
}

void QtCentral::updateState()
{
    // Unsupported stands for a missing adapter, so isPoweredOn() is asked only once there is an
    // adapter.
    ManagerState state = ManagerState::Unsupported;
    if (m_stack->hasAdapter())
        state = m_stack->isPoweredOn() ? ManagerState::PoweredOn : ManagerState::PoweredOff;
    // Always reported once, then only on change.
    if (state != m_state || m_state == ManagerState::Unknown)
        setState(state);
}

// Ends the scan for any state but PoweredOn, even when the state is the one already held, but
// tells the delegate only of a change. A scan failure that sets PoweredOff before the first
// updateState() is therefore reported once, not twice.
void QtCentral::setState(ManagerState state)
{
    const bool changed = state != m_state;
    m_state = state;
    if (state != ManagerState::PoweredOn) {
        // Cleared before the stack is told, so that scanFinished does not restart the scan.
        m_scanning = false;
        m_stack->stopScan();
    }
    if (changed)
        post([state](CentralDelegate *d) { d->centralDidUpdateState(state); });
}

void QtCentral::post(std::function<void(CentralDelegate *)> fn)
{
    // The delegate is looked up when the call runs, not when it is queued: one that was replaced
    // meanwhile gets nothing, and without a delegate the event is dropped.
    MainQueue::async(this, [this, fn = std::move(fn)] {
        if (CentralDelegate *d = delegate())
            fn(d);
    });
}

// The gate for requests that need a live connection. A link found means that the peripheral is not
// null, so its state may be read after that test and not before.
bool QtCentral::usable(const PeripheralPtr &peripheral) const
{
    const Link *link = linkFor(peripheral);
    return link && link->stack && peripheral->state() == PeripheralState::Connected;
}

void QtCentral::scanForPeripherals(const QList<QUuid> &services)
{
    // A new scan replaces a running one. Forgetting the earlier reports lets devices already seen
    // be discovered again.
    m_filter = services;
    m_reported.clear();
    m_lastScanError.clear();
    // Set before startScan(), because a failure inside that call clears it; set afterwards, it
    // would claim a scan that has already failed.
    m_scanning = true;
    m_stack->stopScan();
    // The failure signal is already connected: without an adapter it fires inside startScan().
    m_stack->startScan();
}

void QtCentral::stopScan()
{
    // The flag goes first, since the scanFinished handler reads it to decide on a restart.
    m_scanning = false;
    m_stack->stopScan();
}

Advertisement QtCentral::advertisementOf(const AdvertisementReport &report) const
{
    Advertisement ad;
    // Where the stack gives only the name it has cached for the device (which can be the
    // name of another mode, from an earlier connection), that is all there is; the
    // advertised local name is taken whenever the stack gives it.
    ad.localName = report.localName.value_or(report.device.name);
    // An advertised list is taken in its own order, even when it is empty. Only when the report
    // has none are the gathered services used, with the filter's matches moved to the front.
    ad.serviceUuids = report.serviceUuids ? *report.serviceUuids : filterFirst(report.device.serviceUuids, m_filter);
    // Manufacturer data starts with a two-byte company identifier, so a single byte cannot be
    // valid and is logged. Empty data is normal and passes without a warning.
    const QByteArray manufacturer = report.manufacturerData.value_or(report.device.manufacturerData);
    if (manufacturer.size() >= 2)
        ad.manufacturerData = manufacturer;
    else if (!manufacturer.isEmpty())
        qCWarning(lcCentral) << "manufacturer data without a company id ignored";
    return ad;
}

// Filters what the stack sees down to what the delegate should hear: wanted devices, and of those
// only reports that differ from the one before.
void QtCentral::advertisementSeen(const AdvertisementReport &report)
{
    // The stack may still deliver a sighting after the scan was stopped.
    if (!m_scanning)
        return;
    const Advertisement ad = advertisementOf(report);
    // An empty filter accepts every device; otherwise one service in common is enough.
    bool wanted = m_filter.isEmpty();
    for (const QUuid &uuid : ad.serviceUuids)
        wanted = wanted || m_filter.contains(uuid);
    const QUuid id = identifierOf(report.device);
    // The comparison is with the last report only: advertisements A, A, B, A are reported as A, B,
    // A. Signal strength is not put into the advertisement, so a change of it alone brings no new
    // report.
    const auto reported = m_reported.constFind(id);
    if (!wanted || (reported != m_reported.cend() && *reported == ad))
        return;
    m_reported.insert(id, ad);

    // The link is made only for devices that pass the filter. The strength is copied out now, as
    // the report is a reference that ends with the signal.
    const PeripheralPtr handle = retrievePeripheral(report.device);
    const int rssi = report.device.rssi;
    post([handle, ad, rssi](CentralDelegate *d) { d->centralDidDiscover(handle, ad, rssi); });
}

// Finds or creates the link of a device. Links stay in m_links until the central is destroyed, so
// one identifier keeps one handle through any number of scans and connections.
PeripheralPtr QtCentral::retrievePeripheral(const StackDevice &device)
{
    const QUuid id = identifierOf(device);
    Link *link = m_links.value(id);
    if (!link) {
        link = new Link;
        link->handle = std::make_shared<Peripheral>(id, device.name);
        m_links.insert(id, link);
    }
    // Refreshed on each sighting, because connectPeripheral() makes its stack link from this copy.
    link->device = device;
    link->handle->setName(device.name);
    return link->handle;
}

// Looks the link up by identifier, not by pointer. A null handle or an unknown identifier gives
// nullptr, which callers take as a reason to do nothing.
QtCentral::Link *QtCentral::linkFor(const PeripheralPtr &peripheral) const
{
    return peripheral ? m_links.value(peripheral->identifier()) : nullptr;
}

// Maps a signal back to its link. teardown() clears the stack pointer, so a late signal of an
// ended connection finds nothing here. The argument must not be null, as that would match a link
// that is not connected.
QtCentral::Link *QtCentral::linkOf(const StackLink *stack) const
{
    for (Link *link : m_links) {
        if (link->stack == stack)
            return link;
    }
    return nullptr;
}

// Drops the stack's side of a connection without touching the handle's state or telling the
// delegate; both are left to the caller. On an idle link it does nothing, so it may be called
// twice.
void QtCentral::teardown(Link *link)
{
    // The services belong to the stack's link, so they are let go while their pointers still hold.
    for (StackService *service : std::as_const(link->watched))
        service->disconnect(this);
    link->watched.clear();
    // Waiting operations get no answer of their own; the delegate learns of their end from the
    // report on the connection.
    link->reads.clear();
    link->writes.clear();
    link->subscriptions.clear();
    if (link->stack) {
        // Disconnected from the signals first: otherwise a signal raised by disconnectFromDevice()
        // could enter linkLost() and report the same end again.
        link->stack->disconnect(this);
        link->stack->disconnectFromDevice();
        link->stack->deleteLater();
        link->stack = nullptr;
    }
}

void QtCentral::connectPeripheral(const PeripheralPtr &peripheral)
{
    Link *link = linkFor(peripheral);
    // A call while connecting or connected is ignored without a report, so one attempt has one
    // outcome.
    if (!link || peripheral->state() != PeripheralState::Disconnected)
        return;
    teardown(link);
    // Set before connectToDevice(), because linkLost() reads this state to tell a failed attempt
    // from a lost connection, and the failure may come inside that call.
    peripheral->setState(PeripheralState::Connecting);
    // release() passes the ownership from the smart pointer to the link and, through setParent(),
    // to this object.
    StackLink *stack = m_stack->createLink(link->device).release();
    stack->setParent(this); // so one whose later deletion never came goes with the central
    link->stack = stack;

    // Connected before connectToDevice(): with no adapter the failure comes inside the call.
    connect(stack, &StackLink::failed, this, [this, stack](const QString &text) { linkLost(stack, errorText(text)); });
    connect(stack, &StackLink::disconnected, this, [this, stack] { linkLost(stack, QString()); });
    connect(stack, &StackLink::connected, this, [this, stack] {
        const Link *l = linkOf(stack);
        // Counts once per attempt: a repeated signal finds the state already Connected and stops
        // here.
        if (!l || l->handle->state() != PeripheralState::Connecting)
            return;
        const PeripheralPtr handle = l->handle;
        handle->setState(PeripheralState::Connected);
        // The services of the earlier connection are dropped before the delegate hears of the new
        // one, so it starts with discovery.
        handle->setServices({});
        post([handle](CentralDelegate *d) { d->centralDidConnect(handle); });
    });
    connect(stack, &StackLink::servicesDiscovered, this, [this, stack] { servicesDiscovered(stack); });
    stack->connectToDevice();
}

// The common end for failures and disconnections that come from the stack. If both signals arrive
// for one connection, the second finds no link and is not reported.
void QtCentral::linkLost(StackLink *stack, const QString &error)
{
    Link *link = linkOf(stack);
    if (!link)
        return;
    const PeripheralPtr handle = link->handle;
    // Read before it is overwritten: Connecting leads to centralDidFailToConnect(), any other live
    // state to centralDidDisconnect().
    const PeripheralState was = handle->state();
    handle->setState(PeripheralState::Disconnected);
    teardown(link);
    if (was == PeripheralState::Connecting) {
        // A failed attempt must carry a text, so an empty one is replaced. For a made connection
        // the error stays empty when the stack simply disconnected.
        const QString text = error.isEmpty() ? QStringLiteral("The connection failed.") : error;
        post([handle, text](CentralDelegate *d) { d->centralDidFailToConnect(handle, text); });
    } else if (was != PeripheralState::Disconnected) {
        post([handle, error](CentralDelegate *d) { d->centralDidDisconnect(handle, error); });
    }
}

// The state is Disconnected on return, though the delegate is told later through the queue.
// teardown() has cut the stack's signals by then, so linkLost() adds no second report.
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
    if (usable(peripheral))
        linkFor(peripheral)->stack->discoverServices();
}

// Each discovery makes new Service objects. Characteristics from the discovery before then no
// longer belong to the handle's services, and stackServiceOf() turns them away.
void QtCentral::servicesDiscovered(StackLink *stack)
{
    const Link *link = linkOf(stack);
    if (!link || link->handle->state() != PeripheralState::Connected)
        return;
    const PeripheralPtr handle = link->handle;
    QList<ServicePtr> services;
    for (const QUuid &uuid : stack->services())
        services.append(std::make_shared<Service>(uuid, handle.get()));
    handle->setServices(services);
    post([handle](CentralDelegate *d) { d->peripheralDidDiscoverServices(handle, QString()); });
}

// An unknown service is answered with an error, while a link that is not usable gets no answer.
// The passed service serves for its UUID; the later success reports the handle's own service with
// that UUID.
void QtCentral::discoverCharacteristics(const PeripheralPtr &peripheral, const ServicePtr &service)
{
    if (!usable(peripheral) || !service)
        return;
    Link *link = linkFor(peripheral);
    StackService *object = link->stack->service(service->uuid());
    if (!object) {
        post([peripheral, service](CentralDelegate *d) {
            d->peripheralDidDiscoverCharacteristics(peripheral, service, QStringLiteral("unknown service"));
        });
        return;
    }
    // Watched before the request, so that an answer given inside discoverDetails() is not missed.
    watch(link, object);
    object->discoverDetails();
}

// Connects one stack service to this central. The lambdas carry the stack link along, so that each
// handler can check through linkOf() that the connection still stands.
void QtCentral::watch(Link *link, StackService *service)
{
    // Characteristics may be discovered more than once; a second set of connections would handle
    // each signal twice and take two operations for one answer.
    if (link->watched.contains(service))
        return;
    link->watched.append(service);
    StackLink *stack = link->stack;
    connect(service, &StackService::detailsDiscovered, this, [this, stack, service] { detailsDiscovered(stack, service); });
    // The last argument of valueArrived() parts the two sources: true for the answer to a read,
    // false for a notification.
    connect(service, &StackService::characteristicRead, this,
            [this, stack, service](const QUuid &uuid, const QByteArray &value) {
                valueArrived(stack, service, uuid, value, true);
            });
    connect(service, &StackService::characteristicChanged, this,
            [this, stack, service](const QUuid &uuid, const QByteArray &value) {
                valueArrived(stack, service, uuid, value, false);
            });
    connect(service, &StackService::characteristicWritten, this,
            [this, stack, service](const QUuid &uuid, const QByteArray &) { written(stack, service, uuid); });
    connect(service, &StackService::configurationWritten, this,
            [this, stack, service](const QUuid &uuid, const QByteArray &value) {
                configurationWritten(stack, service, uuid, value);
            });
    connect(service, &StackService::failed, this,
            [this, stack, service](StackService::Failure failure, const QString &text) {
                operationFailed(stack, service, failure, text);
            });
}

// Rebuilds the characteristics of the matching service from the stack's list, then reports it.
// Each new characteristic is given its service, which later operations use to find the way back to
// the stack.
void QtCentral::detailsDiscovered(StackLink *stack, StackService *object)
{
    const Link *link = linkOf(stack);
    if (!link)
        return;
    const PeripheralPtr handle = link->handle;
    for (const ServicePtr &service : handle->services()) {
        if (service->uuid() != object->uuid())
            continue;
        QList<CharacteristicPtr> list;
        for (const StackCharacteristic &c : object->characteristics())
            list.append(std::make_shared<Characteristic>(c.uuid, c.properties, service));
        service->setCharacteristics(list);
        post([handle, service](CentralDelegate *d) { d->peripheralDidDiscoverCharacteristics(handle, service, QString()); });
    }
}

// Both UUIDs must match, as two services may hold a characteristic with the same one. The result
// is empty until the characteristics have been discovered.
CharacteristicPtr QtCentral::characteristicOf(const Link *link, StackService *object, const QUuid &uuid) const
{
    for (const ServicePtr &service : link->handle->services()) {
        if (service->uuid() != object->uuid())
            continue;
        for (const CharacteristicPtr &c : service->characteristics()) {
            if (c->uuid() == uuid)
                return c;
        }
    }
    return {};
}

std::optional<QtCentral::Pending> QtCentral::takePending(QList<Pending> &queue, StackService *object,
                                                         const QUuid *uuid)
{
    // Searched from the front, the oldest. With A and C waiting on one service and B on another, a
    // null uuid for the first service takes A, while the UUID of C takes C and leaves A in place.
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const Pending &p = queue.at(i);
        if (p.service == object && (!uuid || p.characteristic->uuid() == *uuid))
            return queue.takeAt(i);
    }
    return std::nullopt;
}

std::optional<QtCentral::Pending> QtCentral::answered(QList<Pending> &queue, StackService *object,
                                                      const QUuid &uuid)
{
    std::optional<Pending> p = takePending(queue, object, &uuid);
    if (!p)
        qCWarning(lcCentral) << "answer of the stack for" << uuid << "that no operation waits for ignored";
    return p;
}

// A read answer goes to the characteristic that the waiting operation holds; a notification has no
// such operation and is matched against the handle's current characteristics.
void QtCentral::valueArrived(StackLink *stack, StackService *object, const QUuid &uuid,
                             const QByteArray &value, bool read)
{
    Link *link = linkOf(stack);
    if (!link)
        return;
    CharacteristicPtr characteristic;
    if (read) {
        if (const std::optional<Pending> p = answered(link->reads, object, uuid))
            characteristic = p->characteristic;
    } else {
        characteristic = characteristicOf(link, object, uuid);
        if (!characteristic)
            qCWarning(lcCentral) << "notification of" << uuid << "that is not known ignored";
    }
    if (!characteristic)
        return;
    // The value travels with the call: a burst of notifications in one pass of the event
    // loop must reach the delegate one by one, each with its own bytes.
    const PeripheralPtr handle = link->handle;
    post([handle, characteristic, value](CentralDelegate *d) {
        characteristic->setValue(value);
        d->peripheralDidUpdateValue(handle, characteristic, QString());
    });
}

void QtCentral::written(StackLink *stack, StackService *object, const QUuid &uuid)
{
    Link *link = linkOf(stack);
    if (!link)
        return;
    if (const std::optional<Pending> p = answered(link->writes, object, uuid))
        answer(link->handle, p->characteristic, Operation::Write, QString());
}

void QtCentral::configurationWritten(StackLink *stack, StackService *object, const QUuid &uuid,
                                     const QByteArray &value)
{
    Link *link = linkOf(stack);
    if (!link)
        return;
    const std::optional<Pending> p = answered(link->subscriptions, object, uuid);
    if (!p)
        return;
    const PeripheralPtr handle = link->handle;
    const CharacteristicPtr characteristic = p->characteristic;
    // The state follows the value the stack reports as written: anything but kConfigurationOff,
    // notify or indicate, counts as on. The flag is set in the queued call, just before the
    // delegate is told.
    const bool on = value != StackService::kConfigurationOff;
    post([handle, characteristic, on](CentralDelegate *d) {
        characteristic->setNotifying(on);
        d->peripheralDidUpdateNotificationState(handle, characteristic, QString());
    });
}

void QtCentral::operationFailed(StackLink *stack, StackService *object, StackService::Failure failure,
                                const QString &text)
{
    Link *link = linkOf(stack);
    if (!link)
        return;
    // Other kinds of failure leave the queue null: they are logged and do not reach the delegate,
    // as no operation can be matched to them.
    QList<Pending> *queue = nullptr;
    if (failure == StackService::Failure::Read)
        queue = &link->reads;
    else if (failure == StackService::Failure::Write)
        queue = &link->writes;
    else if (failure == StackService::Failure::ConfigurationWrite)
        queue = &link->subscriptions;
    // The stack names no characteristic: the failed one is the oldest of its kind on that service.
    const std::optional<Pending> p = queue ? takePending(*queue, object, nullptr) : std::nullopt;
    if (!p) {
        qCWarning(lcCentral) << "stack error that no operation waits for ignored:" << text;
        return;
    }
    const Operation operation = failure == StackService::Failure::Read    ? Operation::Read
                                : failure == StackService::Failure::Write ? Operation::Write
                                                                          : Operation::Subscribe;
    // errorText() matters here, since an empty text would be reported as a success.
    answer(link->handle, p->characteristic, operation, errorText(text));
}

// Common check before a read, write or subscription. On nullptr the callers return without a
// report.
StackService *QtCentral::stackServiceOf(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic)
{
    if (!usable(peripheral) || !characteristic)
        return nullptr;
    // A characteristic of an earlier connection has lost its service.
    const ServicePtr service = characteristic->service();
    // The service must be the very object from the last discovery; one with an equal UUID from an
    // earlier discovery is not enough.
    if (!service || !peripheral->services().contains(service)) {
        qCWarning(lcCentral) << "operation on a characteristic of a service that is gone ignored";
        return nullptr;
    }
    Link *link = linkFor(peripheral);
    StackService *object = link->stack->service(service->uuid());
    // Without watch() no answer would be heard and the operation would wait until the link ends. A
    // null object is not in the list either, so it gives nullptr as well.
    return link->watched.contains(object) ? object : nullptr;
}

// Only reports. Successful reads and subscriptions do not pass here, because they first store the
// value or the flag in their own queued call.
void QtCentral::answer(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic, Operation operation,
                       const QString &error)
{
    post([=](CentralDelegate *d) {
        switch (operation) {
        case Operation::Read:
            d->peripheralDidUpdateValue(peripheral, characteristic, error);
            break;
        case Operation::Write:
            d->peripheralDidWriteValue(peripheral, characteristic, error);
            break;
        case Operation::Subscribe:
            d->peripheralDidUpdateNotificationState(peripheral, characteristic, error);
            break;
        }
    });
}

void QtCentral::readValue(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic)
{
    StackService *object = stackServiceOf(peripheral, characteristic);
    if (!object)
        return;
    // Refused here without asking the stack, so nothing is queued that would later be taken for
    // another operation's answer.
    if (!(characteristic->properties() & PropertyRead)) {
        answer(peripheral, characteristic, Operation::Read, QStringLiteral("Reading is not permitted."));
        return;
    }
    // Queued before the stack is called, so that an answer inside the call finds its operation.
    linkFor(peripheral)->reads.append({characteristic, object});
    object->read(characteristic->uuid());
}

void QtCentral::setNotifyValue(const PeripheralPtr &peripheral, bool enabled, const CharacteristicPtr &characteristic)
{
    StackService *object = stackServiceOf(peripheral, characteristic);
    if (!object)
        return;
    // The stack's own entry is searched for the configuration descriptor, which the Characteristic
    // made from it does not record. The check holds for switching off too.
    bool configurable = false;
    for (const StackCharacteristic &c : object->characteristics())
        configurable = configurable || (c.uuid == characteristic->uuid() && c.configurable);
    const quint8 properties = characteristic->properties();
    if (!configurable || !(properties & (PropertyNotify | PropertyIndicate))) {
        answer(peripheral, characteristic, Operation::Subscribe, QStringLiteral("no configuration descriptor"));
        return;
    }
    // With both properties, enabling writes kNotifyOn; with PropertyIndicate alone, kIndicateOn.
    // Disabling writes kConfigurationOff in either case.
    QByteArray value = StackService::kConfigurationOff;
    if (enabled)
        value = (properties & PropertyNotify) ? StackService::kNotifyOn : StackService::kIndicateOn;
    linkFor(peripheral)->subscriptions.append({characteristic, object});
    object->writeConfiguration(characteristic->uuid(), value);
}

void QtCentral::writeValue(const PeripheralPtr &peripheral, const QByteArray &data,
                           const CharacteristicPtr &characteristic)
{
    StackService *object = stackServiceOf(peripheral, characteristic);
    if (!object)
        return;
    const quint8 properties = characteristic->properties();
    // Where both kinds of write are offered, the one with response is used, and success is
    // reported only when written() finds this entry.
    if (properties & PropertyWrite) {
        linkFor(peripheral)->writes.append({characteristic, object});
        object->write(characteristic->uuid(), data, true);
    } else if (properties & PropertyWriteWithoutResponse) {
        // No entry is queued, so the reported success means that the data went to the stack, not
        // that the device has it.
        object->write(characteristic->uuid(), data, false);
        answer(peripheral, characteristic, Operation::Write, QString());
    } else {
        answer(peripheral, characteristic, Operation::Write, QStringLiteral("Writing is not permitted."));
    }
}

} // namespace ble

#include "moc_qtcentral.cpp"
