/*
 * Plays a Bluetooth central and its devices in memory, with a timer in place of the radio. A
 * request schedules a closure that runs after the latency; pump() takes the due ones in order, and
 * they change the handles, call the SimPeripheral and tell the delegate directly. later() ties
 * such work to a link's epoch, which endLink() raises, so answers of an ended connection fall
 * away. The peripheral and the central point at each other, and whichever is destroyed first
 * clears the other's reference.
 */
#include "simcentral.h"

#include "platform/clock.h"

namespace ble {

namespace {
// Given for each end the app did not ask for: a drop by the device, its removal, or the adapter
// leaving PoweredOn. A cancelled connection has an empty error instead.
const QString kLinkLost = QStringLiteral("The connection has timed out unexpectedly.");
const QString kNotPermitted = QStringLiteral("The operation is not permitted.");
} // namespace

// ---------------------------------------------------------------------------------------
// SimPeripheral

SimPeripheral::SimPeripheral(const QUuid &identifier, QObject *parent)
    : QObject(parent)
    , m_identifier(identifier)
{
}

// Leaves the central, whose link holds a plain pointer to this object. The pointer to the central
// is null when the central was destroyed first.
SimPeripheral::~SimPeripheral()
{
    if (m_central)
        m_central->removePeripheral(this);
}

void SimPeripheral::setAdvertisement(const Advertisement &advertisement)
{
    // Stored before the central is told. Any call counts as a change, even with equal content, so
    // a running scan reports the device again.
    m_advertisement = advertisement;
    if (m_central)
        m_central->advertisementChanged(this);
}

// Switching on counts as a new advertisement, so a running scan discovers the device again.
// Switching off needs no notice: scanPass() reads the flag and skips the device.
void SimPeripheral::setAdvertising(bool on)
{
    m_advertising = on;
    if (m_central && on)
        m_central->advertisementChanged(this);
}

void SimPeripheral::subscriptionChanged(const QUuid &, bool) {}

// Answers with the stored value of the first characteristic that has this UUID, whichever service
// it is in; an unknown UUID gives empty bytes.
QByteArray SimPeripheral::readRequested(const QUuid &characteristic)
{
    for (const ServiceEntry &service : std::as_const(m_gatt)) {
        for (const CharacteristicEntry &c : service.characteristics) {
            if (c.uuid == characteristic)
                return c.value;
        }
    }
    return {};
}

void SimPeripheral::writeReceived(const QUuid &, const QByteArray &) {}

// A value for a characteristic the central has not subscribed to is dropped at once, not kept for
// a later subscription.
void SimPeripheral::notify(const QUuid &characteristic, const QByteArray &value)
{
    if (m_central && m_connected && m_subscribed.contains(characteristic))
        m_central->peripheralNotified(this, characteristic, value);
}

// Ends the link from the device's side. Without a connection it does nothing, so a pending attempt
// is not affected.
void SimPeripheral::dropConnection()
{
    if (m_central && m_connected)
        m_central->peripheralDropped(this);
}

// The pointer leads into the GATT table itself, so it holds only as long as the table is not
// changed. Callers finish with it before they run code of the device.
const SimPeripheral::CharacteristicEntry *SimPeripheral::findCharacteristic(const QUuid &service,
                                                                         const QUuid &uuid) const
{
    for (const ServiceEntry &s : m_gatt) {
        if (s.uuid != service)
            continue;
        for (const CharacteristicEntry &c : s.characteristics) {
            if (c.uuid == uuid)
                return &c;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// SimCentral

SimCentral::SimCentral(QObject *parent)
    : Central(parent)
{
    // Like the phone's central manager, the first state report comes soon after creation.
    connect(&m_pump, &Timer::timeout, this, [this] { pump(); });
    // The zero delay still goes through the timer, so a delegate set right after construction gets
    // the report. The state is read when the closure runs and not when it is scheduled.
    schedule(std::chrono::milliseconds(0), [this] {
        const ManagerState state = m_state;
        deliver([state](CentralDelegate *d) { d->centralDidUpdateState(state); });
    });
}

// The peripherals are not owned. Clearing their pointer keeps their destructors from calling a
// central that is gone; only the links are deleted.
SimCentral::~SimCentral()
{
    for (Link *link : std::as_const(m_links)) {
        link->sim->m_central = nullptr;
        delete link;
    }
}

// Null and a peripheral already added are ignored. A scan that is running finds the new device
// without a restart, through advertisementChanged().
void SimCentral::addPeripheral(SimPeripheral *peripheral)
{
    if (!peripheral || linkFor(peripheral))
        return;
    peripheral->m_central = this;
    auto *link = new Link;
    link->sim = peripheral;
    link->handle = std::make_shared<Peripheral>(peripheral->identifier(), peripheral->advertisement().localName);
    m_links.append(link);
    advertisementChanged(peripheral);
}

void SimCentral::removePeripheral(SimPeripheral *peripheral)
{
    Link *link = linkFor(peripheral);
    if (!link)
        return;
    // The link is ended while it is still in the list, because endLink() schedules work on it and
    // may raise the generation. The generation entry is therefore removed after this.
    if (link->handle->state() != PeripheralState::Disconnected)
        endLink(link, kLinkLost);
    peripheral->m_central = nullptr;
    m_links.removeOne(link);
    m_generation.remove(peripheral);
    delete link;
}

// Gives an empty handle for a peripheral that was not added.
PeripheralPtr SimCentral::handleFor(SimPeripheral *peripheral) const
{
    const Link *link = linkFor(peripheral);
    return link ? link->handle : PeripheralPtr();
}

// Changes the state at once and reports it after the latency. Setting the present state again does
// nothing and is not reported.
void SimCentral::setState(ManagerState state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state != ManagerState::PoweredOn) {
        // Cleared before the links end: endLink() calls advertisementChanged(), which would
        // otherwise schedule a pass for a scan that is over.
        m_scanning = false;
        for (Link *link : std::as_const(m_links)) {
            if (link->handle->state() != PeripheralState::Disconnected)
                endLink(link, kLinkLost);
        }
    }
    // Scheduled after the links were ended with the same latency, so the disconnections reach the
    // delegate before the new state does.
    schedule(m_latency, [this, state] {
        deliver([state](CentralDelegate *d) { d->centralDidUpdateState(state); });
    });
}

// Compares handles by pointer, so only a handle made by this central is found.
SimCentral::Link *SimCentral::linkFor(const PeripheralPtr &peripheral)
{
    for (Link *link : std::as_const(m_links)) {
        if (link->handle == peripheral)
            return link;
    }
    return nullptr;
}

SimCentral::Link *SimCentral::linkFor(SimPeripheral *sim) const
{
    for (Link *link : std::as_const(m_links)) {
        if (link->sim == sim)
            return link;
    }
    return nullptr;
}

void SimCentral::deliver(std::function<void(CentralDelegate *)> fn)
{
    if (CentralDelegate *d = delegate())
        fn(d);
}

// Runs work on a link after the latency, if the connection is still the same. A read asked at
// epoch 3 is dropped when the link has ended meanwhile and stands at 4.
void SimCentral::later(Link *link, std::function<void(Link *)> fn)
{
    const quint64 epoch = link->epoch;
    // The closure keeps the peripheral's address to look the link up again, not the Link pointer,
    // because the link may be deleted while it waits.
    SimPeripheral *sim = link->sim;
    schedule(m_latency, [this, sim, epoch, fn = std::move(fn)] {
        Link *now = linkFor(sim);
        if (now && now->epoch == epoch)
            fn(now);
    });
}

void SimCentral::schedule(std::chrono::milliseconds delay, std::function<void()> fn)
{
    // The key is due time, then sequence. At 1000 ms, delays of 50, 20 and 50 give due times 1050,
    // 1020 and 1050: the second runs first, then the first, then the third.
    const qint64 due = Clock::current()->monotonicMSecs() + delay.count();
    m_pending.emplace(std::make_pair(due, m_nextSequence++), std::move(fn));
    armPump();
}

// Sets the timer for the earliest entry. It is called after each insertion, since a new entry may
// be due before the one the timer was set for.
void SimCentral::armPump()
{
    // While pump() runs, arming waits for its end, when the earliest entry that remains is known.
    if (m_pending.empty() || m_pumping)
        return;
    const qint64 due = m_pending.begin()->first.first;
    const qint64 now = Clock::current()->monotonicMSecs();
    // An entry already overdue gives a negative difference, which is raised to 0 so that it runs
    // as soon as possible.
    m_pump.start(std::chrono::milliseconds(std::max<qint64>(0, due - now)), false);
}

void SimCentral::pump()
{
    // Everything due runs in order of due time, then of scheduling; answers scheduled on
    // the way come later, with their own latency.
    m_pumping = true;
    const qint64 now = Clock::current()->monotonicMSecs();
    while (!m_pending.empty() && m_pending.begin()->first.first <= now) {
        // Moved out and erased before it runs: the closure may schedule more work, and the first
        // entry of the map may then be another one.
        auto fn = std::move(m_pending.begin()->second);
        m_pending.erase(m_pending.begin());
        fn();
    }
    m_pumping = false;
    armPump();
}

// Checks the state and the handle but not the link. The requests use linkFor() unchecked after it,
// which holds for handles of this central: a connected one keeps its link until removePeripheral()
// has ended the connection.
bool SimCentral::usable(const PeripheralPtr &peripheral) const
{
    return m_state == ManagerState::PoweredOn && peripheral
           && peripheral->state() == PeripheralState::Connected;
}

void SimCentral::scanForPeripherals(const QList<QUuid> &services)
{
    // Ignored without a report unless the adapter is on; such a call does not count in
    // m_scanStarts either.
    if (m_state != ManagerState::PoweredOn)
        return;
    m_filter = services;
    m_scanning = true;
    // Lets the new scan report devices that an earlier one has reported.
    m_reported.clear();
    ++m_scanStarts;
    scheduleScanPass();
}

void SimCentral::stopScan()
{
    // A pass already scheduled still runs, but scanPass() checks this flag before each report and
    // tells nothing.
    m_scanning = false;
}

void SimCentral::scheduleScanPass()
{
    // At most one pass waits at a time, so several changes within one latency are covered by a
    // single pass, which reads the advertisements as they are then.
    if (!m_scanning || m_scanPassPending)
        return;
    m_scanPassPending = true;
    schedule(m_latency, [this] {
        // Cleared before the pass, so that a change made by the delegate during it can schedule
        // the next one.
        m_scanPassPending = false;
        scanPass();
    });
}

void SimCentral::scanPass()
{
    // Collect first: a delegate may stop the scan or connect while it is told.
    QList<QPair<PeripheralPtr, Advertisement>> seen;
    for (Link *link : std::as_const(m_links)) {
        SimPeripheral *sim = link->sim;
        // A device that is connected, or whose handle is still connecting, is left out of the scan
        // even if it is set to advertise.
        if (!sim->m_advertising || sim->m_connected || link->handle->state() != PeripheralState::Disconnected)
            continue;
        const Advertisement ad = sim->advertisement();
        bool wanted = m_filter.isEmpty();
        for (const QUuid &uuid : ad.serviceUuids)
            wanted = wanted || m_filter.contains(uuid);
        // The generation makes the key new after each change. A device reported at generation 2 is
        // skipped by later passes until advertisementChanged() raises it to 3, and then it is
        // reported once more.
        const QString key = sim->identifier().toString() + QString::number(m_generation.value(sim));
        if (!wanted || m_reported.contains(key))
            continue;
        m_reported.insert(key);
        link->handle->setName(ad.localName);
        seen.append({link->handle, ad});
    }
    for (const auto &entry : std::as_const(seen)) {
        // Tested for each entry, as the delegate may have stopped the scan on the one before. The
        // signal strength given below is a fixed value.
        if (!m_scanning)
            break;
        deliver([&entry](CentralDelegate *d) { d->centralDidDiscover(entry.first, entry.second, -60); });
    }
}

// The raised generation makes the device count as unreported. It is raised without a scan too,
// while the pass is scheduled only during one.
void SimCentral::advertisementChanged(SimPeripheral *sim)
{
    ++m_generation[sim];
    scheduleScanPass();
}

void SimCentral::connectPeripheral(const PeripheralPtr &peripheral)
{
    Link *link = linkFor(peripheral);
    // Only a disconnected handle can start an attempt; other calls are ignored without a report.
    if (m_state != ManagerState::PoweredOn || !link || peripheral->state() != PeripheralState::Disconnected)
        return;
    // The handle is Connecting at once for all three behaviours, and the outcome follows after the
    // latency. Cancelling before that raises the epoch, so the scheduled outcome is dropped.
    peripheral->setState(PeripheralState::Connecting);
    switch (link->sim->connectBehaviour()) {
    case SimPeripheral::ConnectBehaviour::Ignore:
        return; // pending until cancelled
    case SimPeripheral::ConnectBehaviour::Refuse:
        later(link, [this](Link *l) {
            l->handle->setState(PeripheralState::Disconnected);
            // Ends the attempt for anything else still waiting on this link; the closure now
            // running has passed its epoch test already.
            ++l->epoch;
            const PeripheralPtr handle = l->handle;
            deliver([&](CentralDelegate *d) {
                d->centralDidFailToConnect(handle, QStringLiteral("Peer removed pairing information"));
            });
        });
        return;
    case SimPeripheral::ConnectBehaviour::Accept:
        later(link, [this](Link *l) {
            // The whole state is in place before the delegate is told, so it can ask for services
            // from inside centralDidConnect(). Services and subscriptions of an earlier connection
            // are emptied here.
            l->handle->setState(PeripheralState::Connected);
            l->handle->setServices({});
            l->sim->m_connected = true;
            l->sim->m_subscribed.clear();
            ++l->sim->m_connectionCount;
            const PeripheralPtr handle = l->handle;
            // The delegate may cancel the connection inside this call, which is why m_connected is
            // tested again before the device is told.
            deliver([&](CentralDelegate *d) { d->centralDidConnect(handle); });
            // The device hears of the link after the central does, as on air.
            if (l->sim->m_connected)
                l->sim->connected();
        });
        return;
    }
}

void SimCentral::cancelPeripheralConnection(const PeripheralPtr &peripheral)
{
    Link *link = linkFor(peripheral);
    if (!link || peripheral->state() == PeripheralState::Disconnected)
        return;
    // Counts only cancellations that had a pending or made connection to end.
    ++m_cancelRequests;
    endLink(link, QString());
}

// The one way a pending or made connection is ended, apart from a refusal. The handle is
// Disconnected on return, while the delegate hears of it after the latency.
void SimCentral::endLink(Link *link, const QString &error)
{
    // Raised first, which drops the answers still waiting. The report scheduled below takes the
    // new epoch and so is not dropped with them.
    ++link->epoch;
    link->handle->setState(PeripheralState::Disconnected);
    const PeripheralPtr handle = link->handle;
    SimPeripheral *sim = link->sim;
    // A device whose connection was still pending has not heard of it and is not told of its end.
    // The flag falls before disconnected(), so notify() or dropConnection() called from there does
    // nothing.
    if (sim->m_connected) {
        sim->m_connected = false;
        sim->m_subscribed.clear();
        sim->disconnected();
    }
    later(link, [this, handle, error](Link *) {
        deliver([&](CentralDelegate *d) { d->centralDidDisconnect(handle, error); });
    });
    // The device can be seen again once it is free, so a running scan reports it anew.
    if (sim->m_advertising)
        advertisementChanged(sim);
}

void SimCentral::peripheralDropped(SimPeripheral *sim)
{
    if (Link *link = linkFor(sim))
        endLink(link, kLinkLost);
}

void SimCentral::discoverServices(const PeripheralPtr &peripheral)
{
    if (!usable(peripheral))
        return;
    Link *link = linkFor(peripheral);
    later(link, [this](Link *l) {
        // The table is read when the answer is due, not when it was asked for. The new services
        // replace those of an earlier discovery and have no characteristics until these are
        // discovered.
        QList<ServicePtr> services;
        for (const SimPeripheral::ServiceEntry &entry : l->sim->gattTable())
            services.append(std::make_shared<Service>(entry.uuid, l->handle.get()));
        l->handle->setServices(services);
        const PeripheralPtr handle = l->handle;
        deliver([&](CentralDelegate *d) { d->peripheralDidDiscoverServices(handle, QString()); });
    });
}

void SimCentral::discoverCharacteristics(const PeripheralPtr &peripheral, const ServicePtr &service)
{
    if (!usable(peripheral) || !service)
        return;
    Link *link = linkFor(peripheral);
    later(link, [this, service](Link *l) {
        // A service that is not in the device's table gets an empty list, reported without an
        // error.
        QList<CharacteristicPtr> list;
        for (const SimPeripheral::ServiceEntry &entry : l->sim->gattTable()) {
            if (entry.uuid != service->uuid())
                continue;
            for (const SimPeripheral::CharacteristicEntry &c : entry.characteristics)
                list.append(std::make_shared<Characteristic>(c.uuid, c.properties, service));
        }
        service->setCharacteristics(list);
        const PeripheralPtr handle = l->handle;
        deliver([&](CentralDelegate *d) { d->peripheralDidDiscoverCharacteristics(handle, service, QString()); });
    });
}

void SimCentral::readValue(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic)
{
    if (!usable(peripheral) || !characteristic || !characteristic->service())
        return;
    Link *link = linkFor(peripheral);
    later(link, [this, characteristic](Link *l) {
        const auto *entry = l->sim->findCharacteristic(characteristic->service()->uuid(), characteristic->uuid());
        // A missing characteristic and one without PropertyRead get the same error, and the value
        // stored before is kept.
        QString error;
        if (!entry || !(entry->properties & PropertyRead))
            error = kNotPermitted;
        else
            characteristic->setValue(l->sim->readRequested(characteristic->uuid()));
        // readRequested() runs code of the device, which may have called dropConnection().
        // endLink() has then scheduled the disconnection, and the read gets no report.
        if (l->handle->state() != PeripheralState::Connected)
            return; // the device dropped the link instead of answering
        const PeripheralPtr handle = l->handle;
        deliver([&](CentralDelegate *d) { d->peripheralDidUpdateValue(handle, characteristic, error); });
    });
}

void SimCentral::setNotifyValue(const PeripheralPtr &peripheral, bool enabled, const CharacteristicPtr &characteristic)
{
    if (!usable(peripheral) || !characteristic || !characteristic->service())
        return;
    Link *link = linkFor(peripheral);
    later(link, [this, enabled, characteristic](Link *l) {
        const auto *entry = l->sim->findCharacteristic(characteristic->service()->uuid(), characteristic->uuid());
        QString error;
        if (!entry || !(entry->properties & (PropertyNotify | PropertyIndicate))) {
            error = kNotPermitted;
        } else {
            // The two records are kept in step: m_subscribed decides whether notify() sends, and
            // the flag on the characteristic decides whether liveCharacteristic() accepts what
            // arrives.
            characteristic->setNotifying(enabled);
            if (enabled)
                l->sim->m_subscribed.insert(characteristic->uuid());
            else
                l->sim->m_subscribed.remove(characteristic->uuid());
        }
        const PeripheralPtr handle = l->handle;
        // The delegate is told before the device, so a value the device sends from
        // subscriptionChanged() arrives after the confirmation. A delegate that disconnects here
        // keeps the device from being told.
        deliver([&](CentralDelegate *d) { d->peripheralDidUpdateNotificationState(handle, characteristic, error); });
        if (error.isEmpty() && l->sim->m_connected)
            l->sim->subscriptionChanged(characteristic->uuid(), enabled);
    });
}

void SimCentral::writeValue(const PeripheralPtr &peripheral, const QByteArray &data,
                            const CharacteristicPtr &characteristic)
{
    if (!usable(peripheral) || !characteristic || !characteristic->service())
        return;
    // Counts each write asked for on a usable link, including those the device's table refuses
    // later.
    ++m_writeCount;
    Link *link = linkFor(peripheral);
    later(link, [this, data, characteristic](Link *l) {
        const auto *entry = l->sim->findCharacteristic(characteristic->service()->uuid(), characteristic->uuid());
        // Kept as a plain bool, because the entry points into the table and writeReceived() may
        // run code that changes it. Only PropertyWrite permits a write here.
        const bool allowed = entry && (entry->properties & PropertyWrite);
        if (allowed)
            l->sim->writeReceived(characteristic->uuid(), data);
        // The device may have dropped the link while taking the write: then no response comes.
        if (l->handle->state() != PeripheralState::Connected)
            return;
        const QString error = allowed ? QString() : kNotPermitted;
        const PeripheralPtr handle = l->handle;
        deliver([&](CentralDelegate *d) { d->peripheralDidWriteValue(handle, characteristic, error); });
    });
}

// Finds the notifying characteristic among the handle's present services, so a value goes to the
// objects of the last discovery. The result is empty when none of them is notifying.
CharacteristicPtr SimCentral::liveCharacteristic(Link *link, const QUuid &characteristic) const
{
    for (const ServicePtr &service : link->handle->services()) {
        for (const CharacteristicPtr &c : service->characteristics()) {
            if (c->uuid() == characteristic && c->isNotifying())
                return c;
        }
    }
    return {};
}

void SimCentral::peripheralNotified(SimPeripheral *sim, const QUuid &characteristic, const QByteArray &value)
{
    Link *link = linkFor(sim);
    if (!link)
        return;
    // Each notification schedules its own closure with its own copy of the value, so a burst
    // arrives one by one in the order sent. A value still on its way when the subscription ends is
    // dropped.
    later(link, [this, characteristic, value](Link *l) {
        const CharacteristicPtr c = liveCharacteristic(l, characteristic);
        if (!c)
            return;
        c->setValue(value);
        const PeripheralPtr handle = l->handle;
        deliver([&](CentralDelegate *d) { d->peripheralDidUpdateValue(handle, c, QString()); });
    });
}

} // namespace ble

#include "moc_simcentral.cpp"
