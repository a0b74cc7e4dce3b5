/*
 * Plays a band by filling in the fake stack's hooks. A subscription to the notify characteristic
 * stores its service and gets an answer 1 ms later; a command starting with 0x20 streams the
 * records through that service, and one starting with 0x22 ends the connection. setRecords() must
 * have given at least one record before the stream starts.
 */
#include "scriptedband.h"

#include "fakebluetoothstack.h"
#include "platform/ble/central.h"

#include <algorithm>

using namespace ble;

namespace {
const QUuid kVendor = uuid16(0x7801);
const QUuid kCommand = uuid16(0x8A81);
const QUuid kNotify = uuid16(0x8A82);
} // namespace

const QString ScriptedBand::kBroadcastId = QStringLiteral("1A2B3C4D");
const QString ScriptedBand::kPassword = QStringLiteral("1A2B3C4D");

ScriptedBand::ScriptedBand(FakeBluetoothStack *stack)
    : m_stack(stack)
{
    m_stack->setGattTable(
        {{kVendor, {{{kCommand, PropertyWrite, false}, {}}, {{kNotify, PropertyNotify, true}, {}}}}});
    QObject::connect(&m_stream, &Timer::timeout, [this] { sendNext(); });
    m_stack->onConfigure = [this](FakeStackService *service, const QUuid &c, const QByteArray &) {
        if (c != kNotify)
            return;
        m_vendor = service;
        Timer::singleShot(std::chrono::milliseconds(1), nullptr, [this] {
            if (m_vendor)
                Q_EMIT m_vendor->characteristicChanged(kNotify, QByteArray::fromHex("a178563412"));
        });
    };
    m_stack->onWrite = [this](FakeStackService *, const QUuid &, const QByteArray &command) {
        if (command.startsWith('\x20')) {
            m_next = 0;
            m_stream.start(interval(), false);
        } else if (command.startsWith('\x22')) {
            m_hangUp = true;
            // m_next is below 0 while no stream runs, so hangUp() is called here; otherwise
            // sendNext() calls it after the last record.
            if (m_next < 0)
                hangUp();
        }
    };
}

void ScriptedBand::setConnectionInterval(std::chrono::milliseconds shortest, std::chrono::milliseconds longest)
{
    m_shortest = shortest;
    m_longest = std::max(shortest, longest);
}

void ScriptedBand::advertise()
{
    StackDevice device;
    device.address = QStringLiteral("AA:BB:CC:DD:EE:01");
    // Forgets a disconnect command from an earlier connection, which would otherwise end the next
    // one after its first stream.
    m_hangUp = false;
    Q_EMIT m_stack->advertisementSeen(
        AdvertisementReport{device, QStringLiteral("0401A0") + kBroadcastId, QList<QUuid>{kVendor}, {}});
}

std::chrono::milliseconds ScriptedBand::interval()
{
    // bounded() leaves out its upper limit, so 1 is added: for 8 to 30 ms, bounded(23) draws 0 to
    // 22.
    return m_shortest + std::chrono::milliseconds(m_rng.bounded(quint32(m_longest.count() - m_shortest.count() + 1)));
}

void ScriptedBand::sendNext()
{
    if (!m_vendor)
        return;
    // With no interval every record goes out in this one pass.
    do {
        Q_EMIT m_vendor->characteristicChanged(kNotify, m_records.at(m_next));
    } while (++m_next < m_records.size() && m_longest.count() == 0);
    if (m_next < m_records.size()) {
        m_stream.start(interval(), false);
        return;
    }
    m_next = -1;
    if (m_hangUp)
        hangUp();
}

void ScriptedBand::hangUp()
{
    Timer::singleShot(std::chrono::milliseconds(20), nullptr, [this] {
        // The link is looked up once the 20 ms are over, as it may be gone by then.
        if (FakeStackLink *link = m_stack->link())
            Q_EMIT link->disconnected();
    });
}
