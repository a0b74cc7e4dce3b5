#pragma once

#include "blelib/records/vddeviceinfo.h"
#include "platform/timer.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QUuid>

#include <chrono>

class FakeBluetoothStack;
class FakeStackService;

/// A paired pedometer band played on the scripted stack, for the real central backend: it
/// advertises in normal mode, answers the subscription with its random number, streams its
/// records after the answer (one per connection interval, or all within one pass of the
/// event loop), and hangs up after the last record once the disconnect command came.
/// It checks no answer; SimPedometerBand plays the whole protocol on the simulated central.
class ScriptedBand
{
public:
    /// The broadcast id and password its pairing stored.
    static const QString kBroadcastId;
    static const QString kPassword;

    explicit ScriptedBand(FakeBluetoothStack *stack);
    /// The record the band's pairing left, which a sync needs.
    static VDDeviceInfoPtr pairedRecord()
    {
        auto device = std::make_shared<VDDeviceInfo>();
        device->setDeviceType(4);
        device->setProtocolType(QStringLiteral("A2"));
        device->setDeviceId(QStringLiteral("A1B2C3D4E5F6"));
        device->setBroadcastId(kBroadcastId);
        device->setPassword(kPassword);
        return device;
    }
    ScriptedBand(const ScriptedBand &) = delete;
    ScriptedBand &operator=(const ScriptedBand &) = delete;

    void setRecords(const QList<QByteArray> &records) { m_records = records; }
    /// The time between two records, drawn from [@p shortest, @p longest]; zero sends them
    /// all at once, within one pass of the event loop.
    void setConnectionInterval(std::chrono::milliseconds shortest, std::chrono::milliseconds longest);
    /// One advertisement of the band.
    void advertise();

private:
    std::chrono::milliseconds interval();
    void sendNext();
    void hangUp();

    FakeBluetoothStack *m_stack;
    QPointer<FakeStackService> m_vendor;
    QList<QByteArray> m_records;
    qsizetype m_next = -1;
    bool m_hangUp = false;
    std::chrono::milliseconds m_shortest{8};
    std::chrono::milliseconds m_longest{30};
    Timer m_stream;
    QRandomGenerator m_rng{20261214};
};
