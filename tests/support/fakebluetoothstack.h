#pragma once

#include "platform/ble/bluetoothstack.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>

/// A scripted Bluetooth stack for the real central backend. It records every call as a
/// line of text ("connect", "write 8a81 2201 response", "configure 8a82 0100", ...);
/// a test plays the device by emitting the stack objects' signals itself.
///
/// By default the stack answers like a device that always agrees: a connection comes up,
/// discoveries, reads, writes with response and subscriptions are answered inside the
/// call. setAnswering(false) leaves every answer to the test. A test can also play the
/// device's part through the hooks, which see every write and subscription first.
class FakeBluetoothStack;

class FakeStackService final : public ble::StackService
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeStackService)
public:
    struct Entry
    {
        ble::StackCharacteristic characteristic;
        QByteArray value; // what a read answers
    };
    FakeStackService(const QUuid &uuid, const QList<Entry> &entries, FakeBluetoothStack *stack,
                     QObject *parent);
    ~FakeStackService() override;

    QUuid uuid() const override { return m_uuid; }
    bool isDiscovered() const override { return m_discovered; }
    void discoverDetails() override;
    QList<ble::StackCharacteristic> characteristics() const override;
    void read(const QUuid &characteristic) override;
    void write(const QUuid &characteristic, const QByteArray &value, bool withResponse) override;
    void writeConfiguration(const QUuid &characteristic, const QByteArray &value) override;

private:
    QUuid m_uuid;
    QList<Entry> m_entries;
    bool m_discovered = false;
    FakeBluetoothStack *m_stack;
};

class FakeStackLink final : public ble::StackLink
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeStackLink)
public:
    struct ServiceEntry
    {
        QUuid uuid;
        QList<FakeStackService::Entry> characteristics;
    };
    FakeStackLink(const QList<ServiceEntry> &table, FakeBluetoothStack *stack);
    ~FakeStackLink() override;

    void connectToDevice() override;
    void disconnectFromDevice() override;
    void discoverServices() override;
    QList<QUuid> services() const override;
    ble::StackService *service(const QUuid &uuid) override;
    /// The service object made for @p uuid (nullptr before the central asked for it).
    FakeStackService *madeService(const QUuid &uuid) const { return m_made.value(uuid); }

private:
    QList<ServiceEntry> m_table;
    QHash<QUuid, FakeStackService *> m_made;
    QPointer<FakeBluetoothStack> m_stack;
};

class FakeBluetoothStack final : public ble::BluetoothStack
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeBluetoothStack)
public:
    FakeBluetoothStack();
    ~FakeBluetoothStack() override;

    void setAdapter(bool present, bool poweredOn);
    void setAnswering(bool on) { m_answering = on; }
    bool isAnswering() const { return m_answering; }
    /// The GATT table every link made from now on serves.
    void setGattTable(const QList<FakeStackLink::ServiceEntry> &table) { m_table = table; }
    /// Every call the central made, in order.
    QStringList calls;
    /// The last link made (nullptr once the central dropped it).
    FakeStackLink *link() const { return m_link; }
    /// The device's part: called on every write and subscription, before the stack answers.
    std::function<void(FakeStackService *service, const QUuid &characteristic, const QByteArray &value)>
        onWrite, onConfigure;

    bool hasAdapter() const override { return m_present; }
    bool isPoweredOn() const override { return m_poweredOn; }
    void startScan() override;
    void stopScan() override;
    bool isScanning() const override { return m_scanning; }
    std::unique_ptr<ble::StackLink> createLink(const ble::StackDevice &device) override;

private:
    bool m_present = true;
    bool m_poweredOn = true;
    bool m_scanning = false;
    bool m_answering = true;
    QList<FakeStackLink::ServiceEntry> m_table;
    QPointer<FakeStackLink> m_link;
};

/// The hex text of a 16-bit UUID as the fake writes it in its call lines.
QString shortUuid(const QUuid &uuid);
