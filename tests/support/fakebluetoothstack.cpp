/*
 * Plays a Bluetooth device by logging the calls made on the stack, its links and their services
 * into one shared list. A link serves the GATT table the stack held when it was created and makes
 * its service objects on demand. While answering is on, connections, discoveries, reads,
 * subscriptions and writes with response are answered by a signal emitted inside the call, so a
 * caller must have connected its slots first.
 */
#include "fakebluetoothstack.h"

#include "platform/ble/central.h"

using namespace ble;

// A UUID is short only if rebuilding it from its low 16 bits gives the same UUID. The text has no
// leading zeros, so 0x00ff is written "ff"; others appear in full.
QString shortUuid(const QUuid &uuid)
{
    const quint16 value = quint16(uuid.data1);
    return uuid16(value) == uuid ? QString::number(value, 16) : uuid.toString();
}

FakeStackService::FakeStackService(const QUuid &uuid, const QList<Entry> &entries,
                                   FakeBluetoothStack *stack, QObject *parent)
    : StackService(parent)
    , m_uuid(uuid)
    , m_entries(entries)
    , m_stack(stack)
{
}

FakeStackService::~FakeStackService() = default;

void FakeStackService::discoverDetails()
{
    m_stack->calls << QStringLiteral("details ") + shortUuid(m_uuid);
    if (m_stack->isAnswering()) {
        // Set before the signal, so that a slot asking for the characteristics within it gets the
        // list and not an empty one.
        m_discovered = true;
        Q_EMIT detailsDiscovered();
    }
}

QList<StackCharacteristic> FakeStackService::characteristics() const
{
    QList<StackCharacteristic> list;
    if (m_discovered) {
        for (const Entry &e : m_entries)
            list.append(e.characteristic);
    }
    return list;
}

void FakeStackService::read(const QUuid &characteristic)
{
    m_stack->calls << QStringLiteral("read ") + shortUuid(characteristic);
    if (!m_stack->isAnswering())
        return;
    // A characteristic missing from the table is logged but gets no answer.
    for (const Entry &e : std::as_const(m_entries)) {
        if (e.characteristic.uuid == characteristic)
            Q_EMIT characteristicRead(characteristic, e.value);
    }
}

void FakeStackService::write(const QUuid &characteristic, const QByteArray &value, bool withResponse)
{
    m_stack->calls << QStringLiteral("write %1 %2 %3")
                          .arg(shortUuid(characteristic), QString::fromLatin1(value.toHex()),
                               withResponse ? QStringLiteral("response") : QStringLiteral("no-response"));
    // The hook runs even when answering is off. The flag is read after it, so a hook can call
    // setAnswering(false) to hold back this very answer.
    if (m_stack->onWrite)
        m_stack->onWrite(this, characteristic, value);
    if (m_stack->isAnswering() && withResponse)
        Q_EMIT characteristicWritten(characteristic, value);
}

void FakeStackService::writeConfiguration(const QUuid &characteristic, const QByteArray &value)
{
    m_stack->calls << QStringLiteral("configure %1 %2").arg(shortUuid(characteristic), QString::fromLatin1(value.toHex()));
    if (m_stack->onConfigure)
        m_stack->onConfigure(this, characteristic, value);
    if (m_stack->isAnswering())
        Q_EMIT configurationWritten(characteristic, value);
}

FakeStackLink::FakeStackLink(const QList<ServiceEntry> &table, FakeBluetoothStack *stack)
    : m_table(table)
    , m_stack(stack)
{
}

FakeStackLink::~FakeStackLink() = default;

void FakeStackLink::connectToDevice()
{
    m_stack->calls << QStringLiteral("connect");
    if (m_stack->isAnswering())
        Q_EMIT connected();
}

void FakeStackLink::disconnectFromDevice()
{
    // The link's owner may keep it longer than the stack, hence the check. Nothing is emitted
    // here, even when answering is on.
    if (m_stack)
        m_stack->calls << QStringLiteral("disconnect");
}

void FakeStackLink::discoverServices()
{
    m_stack->calls << QStringLiteral("services");
    if (m_stack->isAnswering())
        Q_EMIT servicesDiscovered();
}

QList<QUuid> FakeStackLink::services() const
{
    QList<QUuid> list;
    for (const ServiceEntry &s : m_table)
        list.append(s.uuid);
    return list;
}

StackService *FakeStackLink::service(const QUuid &uuid)
{
    // Asking again returns the same object, which keeps its discovered state. The link is its
    // parent and frees it.
    if (FakeStackService *made = m_made.value(uuid))
        return made;
    for (const ServiceEntry &s : std::as_const(m_table)) {
        if (s.uuid == uuid) {
            auto *made = new FakeStackService(uuid, s.characteristics, m_stack, this);
            m_made.insert(uuid, made);
            return made;
        }
    }
    return nullptr;
}

FakeBluetoothStack::FakeBluetoothStack() = default;
FakeBluetoothStack::~FakeBluetoothStack() = default;

void FakeBluetoothStack::setAdapter(bool present, bool poweredOn)
{
    m_present = present;
    m_poweredOn = poweredOn;
    // Emitted on every call, even with unchanged values, and after both are stored so that slots
    // read the new state.
    Q_EMIT adapterChanged();
}

void FakeBluetoothStack::startScan()
{
    calls << QStringLiteral("scan");
    m_scanning = true;
}

void FakeBluetoothStack::stopScan()
{
    // Only a stop that ends a running scan is logged, while each start is.
    if (m_scanning)
        calls << QStringLiteral("stop scan");
    m_scanning = false;
}

std::unique_ptr<StackLink> FakeBluetoothStack::createLink(const StackDevice &)
{
    auto link = std::make_unique<FakeStackLink>(m_table, this);
    // The caller owns the link; this pointer just watches it and turns null when it is destroyed.
    m_link = link.get();
    return link;
}

#include "moc_fakebluetoothstack.cpp"
