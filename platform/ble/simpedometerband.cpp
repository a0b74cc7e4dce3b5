/*
 * Plays a pedometer band on a simulated link, driven by the peripheral hooks and three timers.
 * Subscribing to the notify characteristic opens the dialogue: a band in pairing mode sends its
 * password and waits for a broadcast ID before sending a random number, while a paired one sends
 * the random number at once. A correct answer to that number unlocks the session and, outside
 * pairing mode, starts the stored records, with m_nextRecord as the cursor and -1 meaning no
 * stream. The disconnect command commits the sync or pairing. Configured faults can drop the link
 * or shorten packets along the way.
 */
#include "simpedometerband.h"

#include <QtEndian>

#include <algorithm>

using namespace ble;

namespace {
// Command codes the band understands, and the packets it sends.
constexpr quint8 kCmdAnswer = 0x20;
constexpr quint8 kCmdBroadcastId = 0x21;
constexpr quint8 kCmdClock = 0x02;
constexpr quint8 kCmdDisconnect = 0x22;
constexpr quint8 kPacketPassword = 0xA0;
constexpr quint8 kPacketRandom = 0xA1;

constexpr quint16 kDeviceInformation = 0x180A;
constexpr quint16 kSystemId = 0x2A23;
constexpr quint16 kModelNumber = 0x2A24;
constexpr quint16 kSerialNumber = 0x2A25;
constexpr quint16 kFirmware = 0x2A26;
constexpr quint16 kHardware = 0x2A27;
constexpr quint16 kSoftware = 0x2A28;
constexpr quint16 kManufacturer = 0x2A29;
constexpr quint16 kStatus = 0x8A83; // notify and read together: not a data channel
} // namespace

// The identifier is a version 5 UUID computed from the name, so two bands built with the same name
// share an identifier.
SimPedometerBand::SimPedometerBand(const QString &name, QObject *parent)
    : SimPeripheral(QUuid::createUuidV5(QUuid(), name), parent)
    , m_name(name)
{
    connect(&m_idle, &Timer::timeout, this, [this] { dropConnection(); });
    connect(&m_stream, &Timer::timeout, this, [this] { streamNext(); });
    connect(&m_pairingMode, &Timer::timeout, this, [this] {
        m_buttonHeld = false;
        advertise();
    });
    rebuildGatt();
    advertise();
}

void SimPedometerBand::setSerialNumber(const QString &serial)
{
    // The GATT table holds its own copy of the serial number, so it has to be rebuilt for reads to
    // see the new one.
    m_serial = serial;
    rebuildGatt();
}

void SimPedometerBand::setPaired(const QString &broadcastId)
{
    // Upper case matches the form that pairing stores, so the advertised name looks the same
    // whichever way the ID was set.
    m_broadcastId = broadcastId.toUpper();
    advertise();
}

void SimPedometerBand::holdButton()
{
    m_buttonHeld = true;
    m_pairingMode.start(kPairingModeTime, false);
    advertise();
}

QByteArray SimPedometerBand::le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(value, out.data());
    return out;
}

// Builds a fixed 19-byte record: flags 0x32, a 24-bit little-endian step count, the clock at
// offset 4, exercise time at 14, distance at 16 and status at 18. 1000 steps (0x0003E8) become E8
// 03 00; bits above the 24th are lost. Bytes 8 to 13 stay zero.
QByteArray SimPedometerBand::pedometerPacket(quint32 steps, quint32 deviceClock, quint16 exerciseTime,
                                             quint16 distance, quint8 status)
{
    // flags: time, exercise time and distance present; walking steps
    QByteArray p(19, '\0');
    p[0] = char(0x02 | 0x10 | 0x20);
    p[1] = char(steps & 0xFF);
    p[2] = char((steps >> 8) & 0xFF);
    p[3] = char((steps >> 16) & 0xFF);
    qToLittleEndian<quint32>(deviceClock, p.data() + 4);
    p[8] = char(0x00); // exercise amount 0 (SFLOAT)
    p[9] = char(0x00);
    qToLittleEndian<quint16>(exerciseTime, p.data() + 14);
    qToLittleEndian<quint16>(distance, p.data() + 16);
    p[18] = char(status);
    return p;
}

void SimPedometerBand::rebuildGatt()
{
    QList<ServiceEntry> table;
    if (!m_omitDeviceInfo) {
        table.append({uuid16(kDeviceInformation),
                      {{uuid16(kSystemId), PropertyRead, QByteArray::fromHex("0102030405060708")},
                       {uuid16(kModelNumber), PropertyRead, QByteArrayLiteral("PB 01")},
                       {uuid16(kSerialNumber), PropertyRead, m_serial.toLatin1()},
                       {uuid16(kFirmware), PropertyRead, m_firmware},
                       {uuid16(kHardware), PropertyRead, QByteArrayLiteral("HW 2.0")},
                       {uuid16(kSoftware), PropertyRead, QByteArrayLiteral("SW 3.1")},
                       {uuid16(kManufacturer), PropertyRead, QByteArrayLiteral("Band Works Ltd")}}});
    }
    ServiceEntry vendor{uuid16(kVendorService), {}};
    if (!m_omitCommand)
        vendor.characteristics.append({uuid16(kCommand), PropertyWrite, {}});
    if (!m_omitNotify)
        vendor.characteristics.append({uuid16(kNotify), PropertyNotify, {}});
    vendor.characteristics.append({uuid16(kStatus), quint8(PropertyNotify | PropertyRead), QByteArray(1, '\x07')});
    table.append(vendor);
    setGattTable(table);
}

void SimPedometerBand::advertise()
{
    Advertisement ad;
    // The first character tells the modes apart: a band "X" with ID "0A0B0C0D" advertises "1X" in
    // pairing mode and "0X0A0B0C0D" otherwise.
    ad.localName = inPairingMode() ? QStringLiteral("1") + m_name : QStringLiteral("0") + m_name + m_broadcastId;
    ad.serviceUuids = {uuid16(kVendorService)};
    setAdvertisement(ad);
}

// Ends the link if the configured fault belongs to this step and drops remain. On true the link is
// gone, so callers return without answering or changing session state.
bool SimPedometerBand::dropHere(Step step)
{
    if (m_dropAt != step || m_dropsLeft == 0)
        return false;
    --m_dropsLeft;
    dropConnection();
    return true;
}

void SimPedometerBand::touch()
{
    // Restarts the idle countdown on traffic in either direction. A zero timeout turns idle
    // disconnection off.
    if (m_idleTimeout.count() > 0 && isConnected())
        m_idle.start(m_idleTimeout, false);
}

void SimPedometerBand::send(const QByteArray &packet)
{
    notify(uuid16(kNotify), packet);
}

void SimPedometerBand::connected()
{
    m_dropOnNextWrite = false;
    m_randomSent = false;
    m_answered = false;
    touch();
    dropHere(Step::Connected);
}

void SimPedometerBand::disconnected()
{
    // Both timers must stop here, or they would fire into a later connection. The records in
    // m_packets are kept, so an interrupted sync starts again from the first record.
    m_idle.stop();
    m_stream.stop();
    m_nextRecord = -1;
    m_finishAfterStream = false;
    m_randomSent = false;
    m_answered = false;
    // Pairing may have changed the ID and mode during the link; this is where the new name gets
    // advertised.
    advertise();
}

QByteArray SimPedometerBand::readRequested(const QUuid &characteristic)
{
    touch();
    if (characteristic == uuid16(kSerialNumber) && dropHere(Step::DeviceInfo))
        return {};
    return SimPeripheral::readRequested(characteristic);
}

void SimPedometerBand::subscriptionChanged(const QUuid &characteristic, bool enabled)
{
    touch();
    if (characteristic != uuid16(kNotify) || !enabled)
        return;
    if (dropHere(Step::Subscribed))
        return;
    if (!inPairingMode()) {
        sendRandomNumber();
    } else if (!m_neverSendPassword) {
        const QByteArray value = le32(m_password);
        send(QByteArray(1, char(kPacketPassword)) + (m_shortPackets ? value.left(2) : value));
    }
}

void SimPedometerBand::sendRandomNumber()
{
    // The number is kept because the answer is checked against it.
    m_random = m_rng.generate();
    m_randomSent = true;
    const QByteArray value = le32(m_random);
    send(QByteArray(1, char(kPacketRandom)) + (m_shortPackets ? value.left(2) : value));
}

void SimPedometerBand::writeReceived(const QUuid &characteristic, const QByteArray &data)
{
    touch();
    if (characteristic != uuid16(kCommand) || data.isEmpty())
        return;
    m_commands.append(data);
    // While a stream runs, the cursor equals the number of records already sent; with no stream, 0
    // is noted.
    m_recordsAtCommands.append(m_nextRecord < 0 ? 0 : int(m_nextRecord));
    if (m_dropOnNextWrite) {
        m_dropOnNextWrite = false;
        dropConnection();
        return;
    }
    switch (quint8(data.at(0))) {
    case kCmdBroadcastId:
        if (dropHere(Step::BroadcastId) || !inPairingMode() || data.size() < 5)
            return;
        // The ID is held back until the disconnect command, so a link lost before then leaves the
        // old ID in place. Bytes 21 0A 0B 0C 0D give "0A0B0C0D".
        m_pendingId = data.mid(1, 4).toHex().toUpper();
        sendRandomNumber();
        return;
    case kCmdAnswer: {
        if (dropHere(Step::Answer))
            return;
        // The answer is password XOR random number, little-endian after the command code. Password
        // 0x12345678 and random 0x0F0F0F0F expect 0x1D3B5977, sent as 20 77 59 3B 1D. An answer
        // arriving before any random number is refused.
        const quint32 expected = m_password ^ m_random;
        const bool right = !m_checkWrongly && m_randomSent && data.size() == 5
                           && qFromLittleEndian<quint32>(data.constData() + 1) == expected;
        if (!right) {
            ++m_answersRefused;
            // The write is acknowledged, then the band hangs up.
            Timer::singleShot(std::chrono::milliseconds(1), this, [this] { dropConnection(); });
            return;
        }
        ++m_answersAccepted;
        m_answered = true;
        if (!inPairingMode() && !m_packets.isEmpty()) {
            // The first record goes out with the acceptance, the rest one per interval.
            m_nextRecord = 0;
            streamNext();
            // With no interval, streamNext() starts no timer, so the remaining records are sent
            // from this loop. It ends when the cursor returns to -1, after the last record or on
            // disconnection.
            while (m_nextRecord >= 0 && m_longestInterval.count() == 0)
                streamNext();
        }
        return;
    }
    case kCmdClock:
        if (dropHere(Step::Clock))
            return;
        if (data.size() >= 5)
            m_lastClock = qFromLittleEndian<quint32>(data.constData() + 1);
        return;
    case kCmdDisconnect:
        finishAfterDisconnectCommand();
        return;
    default:
        return;
    }
}

std::chrono::milliseconds SimPedometerBand::nextInterval()
{
    const qint64 shortest = m_shortestInterval.count();
    // A longest interval below the shortest is raised to it, which keeps the range from going
    // negative. Both ends are included: 10 and 30 give 10 plus 0 to 20.
    const qint64 longest = std::max<qint64>(shortest, m_longestInterval.count());
    return std::chrono::milliseconds(shortest + qint64(m_rng.bounded(quint32(longest - shortest + 1))));
}

void SimPedometerBand::streamNext()
{
    if (m_nextRecord < 0 || !isConnected())
        return;
    const QByteArray &record = m_packets.at(m_nextRecord);
    send(m_shortPackets ? record.left(10) : record);
    ++m_recordsSent;
    touch();
    const bool dropLater = m_nextRecord == 0 && m_dropAt == Step::Packets && m_dropsLeft > 0;
    if (dropLater) {
        // The first record goes out; the band hangs up at the central's next write.
        --m_dropsLeft;
        m_dropOnNextWrite = true;
    }
    if (dropLater || ++m_nextRecord >= m_packets.size()) {
        // The cursor must be reset before finishing, or finishAfterDisconnectCommand() would take
        // the stream as still running and postpone itself again.
        m_nextRecord = -1;
        if (m_finishAfterStream) {
            m_finishAfterStream = false;
            finishAfterDisconnectCommand();
        }
        return;
    }
    if (m_longestInterval.count() > 0)
        m_stream.start(nextInterval(), false);
}

void SimPedometerBand::finishAfterDisconnectCommand()
{
    if (m_nextRecord >= 0) {
        // Records are still going out: the band hangs up after the last one.
        m_finishAfterStream = true;
        return;
    }
    // Without an accepted answer nothing is committed: records and the old ID stay, though the
    // band still hangs up.
    if (m_answered) {
        if (!inPairingMode()) {
            m_packets.clear();
            ++m_syncsCompleted;
            if (!m_advertiseAfterSync)
                setAdvertising(false);
        } else if (!m_pendingId.isEmpty()) {
            m_broadcastId = m_pendingId;
            m_buttonHeld = false;
            m_pairingMode.stop();
            ++m_pairingsCompleted;
        }
    }
    // Acknowledge first, then hang up.
    if (m_hangUp)
        Timer::singleShot(std::chrono::milliseconds(20), this, [this] { dropConnection(); });
}

#include "moc_simpedometerband.cpp"
