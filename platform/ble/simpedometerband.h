#pragma once

#include "simcentral.h"
#include "platform/timer.h"

#include <QRandomGenerator>

#include <optional>

/// A simulated pedometer band that speaks the vendor protocol as a peer: it advertises,
/// serves Device Information (0x180A) and the vendor service 0x7801 (command
/// characteristic 0x8A81, notify characteristic 0x8A82), and plays the pairing and the
/// sync conversation. Like a real band it streams a sync's records, one per connection
/// interval, so they arrive around the central's clock write and disconnect command; it
/// hangs up only once the last record is out. Switches make it fail in the ways real
/// bands do.
///
/// It builds its own bytes and never uses the library's builders or parsers.
class SimPedometerBand final : public ble::SimPeripheral
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimPedometerBand)
public:
    /// Where the band can drop the link.
    enum class Step {
        None,
        Connected,        // right after the link is made
        DeviceInfo,       // while the serial number is read
        Subscribed,       // right after the central subscribes
        BroadcastId,      // on the 0x21 write, before answering
        Answer,           // on the 0x20 write, before answering
        Clock,            // on the 0x02 write, before answering
        Packets,          // after the first record of a sync, at the next write
    };

    static const quint16 kVendorService = 0x7801;
    static const quint16 kCommand = 0x8A81;
    static const quint16 kNotify = 0x8A82;

    explicit SimPedometerBand(const QString &name = QStringLiteral("401A0"), QObject *parent = nullptr);

    // --- identity -------------------------------------------------------------------
    QString name() const { return m_name; }
    quint32 password() const { return m_password; }
    void setPassword(quint32 password) { m_password = password; }
    QString serialNumber() const { return m_serial; }
    void setSerialNumber(const QString &serial);
    /// The broadcast id the band stored at pairing, as 8 upper-case hex digits (empty before).
    QString broadcastId() const { return m_broadcastId; }
    /// Makes the band a paired one with this id, advertising in normal mode.
    void setPaired(const QString &broadcastId);
    bool isPaired() const { return !m_broadcastId.isEmpty(); }

    /// How long a held button keeps a paired band in pairing mode.
    static constexpr std::chrono::seconds kPairingModeTime{60};
    /// The member holds the band's button: it advertises pairing mode and takes a new pairing
    /// (and a new id) until one completes or kPairingModeTime has passed; then it is back in
    /// normal mode. An unpaired band is always in pairing mode.
    void holdButton();
    bool inPairingMode() const { return !isPaired() || m_buttonHeld; }

    // --- data -----------------------------------------------------------------------
    /// Stored 19-byte pedometer packets, oldest first; a successful sync sends and drops them.
    void setPackets(const QList<QByteArray> &packets) { m_packets = packets; }
    QList<QByteArray> packets() const { return m_packets; }
    /// A 19-byte pedometer packet with walking steps, a device-clock time, calories,
    /// exercise time, distance and a status byte.
    static QByteArray pedometerPacket(quint32 steps, quint32 deviceClock, quint16 exerciseTime = 0,
                                      quint16 distance = 0, quint8 status = 0x07);

    /// The time between two records of a sync: each interval is drawn from [@p shortest,
    /// @p longest] (default 8 to 30 ms: the connection intervals bands ask for, 7.5 ms on
    /// the millisecond clock being 8). Zero sends every record at once.
    void setConnectionInterval(std::chrono::milliseconds shortest, std::chrono::milliseconds longest)
    {
        m_shortestInterval = shortest;
        m_longestInterval = longest;
    }
    /// Records sent in the syncs so far.
    int recordsSent() const { return m_recordsSent; }

    // --- switches for the failure paths ---------------------------------------------
    void setDropAt(Step step, int times = 1) { m_dropAt = step; m_dropsLeft = times; }
    void setOmitDeviceInformation(bool on) { m_omitDeviceInfo = on; rebuildGatt(); }
    void setOmitCommandCharacteristic(bool on) { m_omitCommand = on; rebuildGatt(); }
    void setOmitNotifyCharacteristic(bool on) { m_omitNotify = on; rebuildGatt(); }
    void setNeverSendPassword(bool on) { m_neverSendPassword = on; }
    /// A0 and A1 packets of 3 bytes, pedometer packets cut to 10 bytes.
    void setSendShortPackets(bool on) { m_shortPackets = on; }
    /// Takes every answer to its random number as wrong (and drops the link).
    void setCheckAnswerWrongly(bool on) { m_checkWrongly = on; }
    /// The band drops a link that stays silent this long (0: never).
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }
    /// Whether the band hangs up after acknowledging the disconnect command (default yes).
    void setHangUpOnDisconnectCommand(bool on) { m_hangUp = on; }
    /// The firmware revision text it serves.
    void setFirmwareRevision(const QByteArray &text) { m_firmware = text; rebuildGatt(); }
    /// Whether the band advertises again after a sync (default yes).
    void setAdvertiseAfterSync(bool on) { m_advertiseAfterSync = on; }

    // --- what the band saw ----------------------------------------------------------
    std::optional<quint32> lastClock() const { return m_lastClock; }
    int answersAccepted() const { return m_answersAccepted; }
    int answersRefused() const { return m_answersRefused; }
    int syncsCompleted() const { return m_syncsCompleted; }
    int pairingsCompleted() const { return m_pairingsCompleted; }
    QList<QByteArray> commandsReceived() const { return m_commands; }
    /// For each command received, how many records of the sync had gone out by then.
    QList<int> recordsSentAtCommands() const { return m_recordsAtCommands; }

protected:
    void connected() override;
    void disconnected() override;
    void subscriptionChanged(const QUuid &characteristic, bool enabled) override;
    QByteArray readRequested(const QUuid &characteristic) override;
    void writeReceived(const QUuid &characteristic, const QByteArray &data) override;

private:
    void rebuildGatt();
    void advertise();
    bool dropHere(Step step);
    void touch();
    void send(const QByteArray &packet);
    void sendRandomNumber();
    void finishAfterDisconnectCommand();
    void streamNext();
    std::chrono::milliseconds nextInterval();
    static QByteArray le32(quint32 value);

    QString m_name;
    QString m_serial = QStringLiteral("a1b2c3d4e5f60718");
    quint32 m_password = 0x4D3C2B1A;
    QString m_broadcastId;
    QString m_pendingId; // written at pairing, kept once the pairing completes
    bool m_buttonHeld = false;
    Timer m_pairingMode;
    QList<QByteArray> m_packets;
    quint32 m_random = 0;
    bool m_randomSent = false;
    bool m_answered = false;
    QRandomGenerator m_rng{20261214};

    Step m_dropAt = Step::None;
    int m_dropsLeft = 0;
    bool m_omitDeviceInfo = false;
    bool m_omitCommand = false;
    bool m_omitNotify = false;
    bool m_neverSendPassword = false;
    bool m_shortPackets = false;
    bool m_checkWrongly = false;
    bool m_advertiseAfterSync = true;
    bool m_hangUp = true;
    bool m_dropOnNextWrite = false;
    QByteArray m_firmware = QByteArrayLiteral("FW1.2.0");
    std::chrono::milliseconds m_idleTimeout{20000};
    Timer m_idle;
    std::chrono::milliseconds m_shortestInterval{8};
    std::chrono::milliseconds m_longestInterval{30};
    Timer m_stream;
    qsizetype m_nextRecord = -1; // the record the stream sends next; -1 when not streaming
    bool m_finishAfterStream = false; // the disconnect command came while records were still going out
    int m_recordsSent = 0;

    std::optional<quint32> m_lastClock;
    int m_answersAccepted = 0;
    int m_answersRefused = 0;
    int m_syncsCompleted = 0;
    int m_pairingsCompleted = 0;
    QList<QByteArray> m_commands;
    QList<int> m_recordsAtCommands;
};
