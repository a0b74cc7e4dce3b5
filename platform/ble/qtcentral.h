#pragma once

#include "bluetoothstack.h"
#include "central.h"

#include <QHash>

#include <memory>

namespace ble {

/// The central role on a real adapter, through the platform's Bluetooth stack (the Qt
/// Bluetooth classes of the Bluetooth plugin in the app, a scripted stack in tests).
///
/// Without an adapter, or without the plugin, it still starts: it reports Unsupported (or
/// PoweredOff), and scans and connections fail cleanly. The stack may report inside start
/// and connect calls, so every signal is connected before those calls, and every event is
/// handed to the delegate as a queued call that carries what the event carried: a value, a
/// subscription state, an error. The stack answers operations in the order they were
/// asked without naming the failed one, so each link keeps its operations that wait for
/// an answer, oldest first.
class QtCentral final : public Central
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtCentral)
public:
    /// Works through the machine's own stack (loadBluetoothStack()).
    explicit QtCentral(QObject *parent = nullptr);
    explicit QtCentral(std::unique_ptr<BluetoothStack> stack, QObject *parent = nullptr);
    ~QtCentral() override;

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
    /// Writes with response, and reports the write when the device confirms it. A
    /// characteristic that takes writes only without response gets one, reported at once:
    /// no confirmation will come.
    void writeValue(const PeripheralPtr &peripheral, const QByteArray &data,
                    const CharacteristicPtr &characteristic) override;

    /// A handle for a device known by its address (as the phone retrieves known peripherals).
    PeripheralPtr retrievePeripheral(const StackDevice &device);

    /// The last error text of the scan (empty when none).
    QString lastScanError() const { return m_lastScanError; }

private:
    /// An operation that waits for the stack's answer.
    struct Pending
    {
        CharacteristicPtr characteristic;
        StackService *service = nullptr;
    };
    enum class Operation { Read, Write, Subscribe };
    struct Link
    {
        PeripheralPtr handle;
        StackDevice device;
        StackLink *stack = nullptr; // owned; deleted later, as one of its own signals may be running
        QList<StackService *> watched;
        QList<Pending> reads;
        QList<Pending> writes;
        QList<Pending> subscriptions;
    };

    void updateState();
    void setState(ManagerState state);
    void post(std::function<void(CentralDelegate *)> fn);
    void advertisementSeen(const AdvertisementReport &report);
    Advertisement advertisementOf(const AdvertisementReport &report) const;
    Link *linkFor(const PeripheralPtr &peripheral) const;
    Link *linkOf(const StackLink *stack) const;
    void teardown(Link *link);
    void linkLost(StackLink *stack, const QString &error);
    void servicesDiscovered(StackLink *stack);
    void watch(Link *link, StackService *service);
    void detailsDiscovered(StackLink *stack, StackService *service);
    void valueArrived(StackLink *stack, StackService *service, const QUuid &uuid, const QByteArray &value,
                      bool read);
    void written(StackLink *stack, StackService *service, const QUuid &uuid);
    void configurationWritten(StackLink *stack, StackService *service, const QUuid &uuid,
                              const QByteArray &value);
    void operationFailed(StackLink *stack, StackService *service, StackService::Failure failure, const QString &text);
    /// The oldest operation of @p queue on @p service (on its characteristic @p uuid when given), taken out.
    static std::optional<Pending> takePending(QList<Pending> &queue, StackService *service, const QUuid *uuid);
    /// The operation of @p queue that an answer of the stack on @p uuid ends, taken out;
    /// an answer that no operation waits for is logged.
    std::optional<Pending> answered(QList<Pending> &queue, StackService *service, const QUuid &uuid);
    /// Reports the end of a read, write or subscription (@p error empty on success).
    void answer(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic, Operation operation,
                const QString &error);
    /// The handle of the characteristic @p uuid of @p service as the last discovery made it.
    CharacteristicPtr characteristicOf(const Link *link, StackService *service, const QUuid &uuid) const;
    /// The stack's service behind @p characteristic on a usable link; nullptr otherwise.
    StackService *stackServiceOf(const PeripheralPtr &peripheral, const CharacteristicPtr &characteristic);
    bool usable(const PeripheralPtr &peripheral) const;

    std::unique_ptr<BluetoothStack> m_stack;
    ManagerState m_state = ManagerState::Unknown;
    bool m_scanning = false;
    QList<QUuid> m_filter;
    // What was last reported of each device in this scan: a device is reported again only
    // when it advertises something new.
    QHash<QUuid, Advertisement> m_reported;
    QHash<QUuid, Link *> m_links;
    QString m_lastScanError;
};

} // namespace ble
