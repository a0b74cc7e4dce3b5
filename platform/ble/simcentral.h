#pragma once

#include "central.h"
#include "platform/timer.h"

#include <QHash>
#include <QSet>

#include <chrono>
#include <functional>
#include <map>

namespace ble {

class SimCentral;

/// A simulated remote device: an advertisement and a GATT table, answering the
/// simulated central in virtual time. Scripted peers derive from it and override
/// the hooks; the central never asks which kind of peer it talks to.
class SimPeripheral : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimPeripheral)
public:
    struct CharacteristicEntry
    {
        QUuid uuid;
        quint8 properties = 0;
        QByteArray value; // what a read answers unless readRequested() says otherwise
    };
    struct ServiceEntry
    {
        QUuid uuid;
        QList<CharacteristicEntry> characteristics;
    };
    /// How the device meets a connection request.
    enum class ConnectBehaviour { Accept, Refuse, Ignore };

    explicit SimPeripheral(const QUuid &identifier = QUuid::createUuid(), QObject *parent = nullptr);
    ~SimPeripheral() override;

    QUuid identifier() const { return m_identifier; }

    Advertisement advertisement() const { return m_advertisement; }
    /// Changes what the device advertises; a running scan sees the new advertisement.
    void setAdvertisement(const Advertisement &advertisement);
    /// Whether the device is in range and advertising while it is not connected.
    bool isAdvertising() const { return m_advertising; }
    void setAdvertising(bool on);

    const QList<ServiceEntry> &gattTable() const { return m_gatt; }
    void setGattTable(const QList<ServiceEntry> &table) { m_gatt = table; }

    ConnectBehaviour connectBehaviour() const { return m_connectBehaviour; }
    void setConnectBehaviour(ConnectBehaviour behaviour) { m_connectBehaviour = behaviour; }

    bool isConnected() const { return m_connected; }
    bool isSubscribed(const QUuid &characteristic) const { return m_subscribed.contains(characteristic); }
    /// Connections accepted so far.
    int connectionCount() const { return m_connectionCount; }

protected:
    /// The central connected.
    virtual void connected() {}
    /// The link ended (by the central or by dropConnection()).
    virtual void disconnected() {}
    virtual void subscriptionChanged(const QUuid &characteristic, bool enabled);
    virtual QByteArray readRequested(const QUuid &characteristic);
    /// A write with response arrived; the response goes out right after this returns.
    virtual void writeReceived(const QUuid &characteristic, const QByteArray &data);

    /// Sends a notification or indication, when the central has subscribed.
    void notify(const QUuid &characteristic, const QByteArray &value);
    /// Ends the link from the device's side.
    void dropConnection();

private:
    friend class SimCentral;
    const CharacteristicEntry *findCharacteristic(const QUuid &service, const QUuid &uuid) const;

    QUuid m_identifier;
    Advertisement m_advertisement;
    bool m_advertising = true;
    QList<ServiceEntry> m_gatt;
    ConnectBehaviour m_connectBehaviour = ConnectBehaviour::Accept;
    bool m_connected = false;
    QSet<QUuid> m_subscribed;
    int m_connectionCount = 0;
    SimCentral *m_central = nullptr;
};

/// The simulated central: scripted peripherals within range answer through timers of
/// the virtual clock, one latency step per exchange.
class SimCentral final : public Central
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimCentral)
public:
    explicit SimCentral(QObject *parent = nullptr);
    ~SimCentral() override;

    /// Brings a device into range (not owned; it must outlive its stay or be removed).
    void addPeripheral(SimPeripheral *peripheral);
    void removePeripheral(SimPeripheral *peripheral);
    /// The handle the central gives a simulated device.
    PeripheralPtr handleFor(SimPeripheral *peripheral) const;

    /// Changes the adapter state; powering off drops every link and ends the scan.
    void setState(ManagerState state);
    /// Time each exchange takes (default 5 ms).
    void setLatency(std::chrono::milliseconds latency) { m_latency = latency; }

    /// Scan filter of the last scanForPeripherals() call.
    QList<QUuid> scanFilter() const { return m_filter; }
    int scanStarts() const { return m_scanStarts; }
    int cancelRequests() const { return m_cancelRequests; }
    int writeCount() const { return m_writeCount; }

    ManagerState state() const override { return m_state; }
    void scanForPeripherals(const QList<QUuid> &services) override;
    void stopScan() override;
    bool isScanning() const override { return m_scanning; }
    void connectPeripheral(const PeripheralPtr &peripheral) override;
    void cancelPeripheralConnection(const PeripheralPtr &peripheral) override;
    void discoverServices(const PeripheralPtr &peripheral) override;
    void discoverCharacteristics(const PeripheralPtr &peripheral, const ServicePtr &service) override;
    void readValue(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic) override;
    void setNotifyValue(const PeripheralPtr &peripheral, bool enabled, const CharacteristicPtr &characteristic) override;
    void writeValue(const PeripheralPtr &peripheral, const QByteArray &data,
                    const CharacteristicPtr &characteristic) override;

private:
    friend class SimPeripheral;
    struct Link
    {
        SimPeripheral *sim = nullptr;
        PeripheralPtr handle;
        quint64 epoch = 0; // raised whenever the link ends, so late answers of an old link are dropped
    };

    /// Runs @p fn after @p delay of virtual time, through one pump timer.
    void schedule(std::chrono::milliseconds delay, std::function<void()> fn);
    void armPump();
    void pump();
    Link *linkFor(const PeripheralPtr &peripheral);
    Link *linkFor(SimPeripheral *sim) const;
    /// Runs @p fn after one latency step, unless the link has ended by then.
    void later(Link *link, std::function<void(Link *)> fn);
    void deliver(std::function<void(CentralDelegate *)> fn);
    void scheduleScanPass();
    void scanPass();
    void endLink(Link *link, const QString &error);
    void peripheralNotified(SimPeripheral *sim, const QUuid &characteristic, const QByteArray &value);
    void peripheralDropped(SimPeripheral *sim);
    void advertisementChanged(SimPeripheral *sim);
    CharacteristicPtr liveCharacteristic(Link *link, const QUuid &characteristic) const;
    bool usable(const PeripheralPtr &peripheral) const;

    ManagerState m_state = ManagerState::PoweredOn;
    std::chrono::milliseconds m_latency{5};
    QList<Link *> m_links;
    bool m_scanning = false;
    bool m_scanPassPending = false;
    QList<QUuid> m_filter;
    QSet<QString> m_reported; // identifier + advertisement generation seen in this scan
    QHash<SimPeripheral *, int> m_generation;
    int m_scanStarts = 0;
    int m_cancelRequests = 0;
    int m_writeCount = 0;
    // Scheduled answers by (due time in ms, sequence).
    std::map<std::pair<qint64, quint64>, std::function<void()>> m_pending;
    quint64 m_nextSequence = 0;
    Timer m_pump;
    bool m_pumping = false;
};

} // namespace ble
