// The machine's own stack, through the Bluetooth plugin.
#include "bluetoothstack.h"
#include "bluetoothstackplugin.h"
#include "platform/pluginloader.h"

#include <QLoggingCategory>

namespace ble {

namespace {

Q_LOGGING_CATEGORY(lcStack, "korvane.ble.stack")

const QString kNoPlugin = QStringLiteral("Bluetooth is not available: its plugin did not load.");

class AbsentLink final : public StackLink
{
public:
    void connectToDevice() override { Q_EMIT failed(kNoPlugin); }
    void disconnectFromDevice() override {}
    void discoverServices() override {}
    QList<QUuid> services() const override { return {}; }
    StackService *service(const QUuid &) override { return nullptr; }
};

/// In place of the plugin's stack when it did not load: a machine without an adapter, as
/// the Qt Bluetooth classes report it, failing inside the call as they do.
class AbsentStack final : public BluetoothStack
{
public:
    bool hasAdapter() const override { return false; }
    bool isPoweredOn() const override { return false; }
    void startScan() override { Q_EMIT scanFailed(ScanFailure::NoAdapter, kNoPlugin); }
    void stopScan() override {}
    bool isScanning() const override { return false; }
    std::unique_ptr<StackLink> createLink(const StackDevice &) override { return std::make_unique<AbsentLink>(); }
};

} // namespace

std::unique_ptr<BluetoothStack> loadBluetoothStack(const QString &plugin)
{
    if (auto *stacks = qobject_cast<BluetoothStackPlugin *>(AppPlugins::load(plugin)))
        return stacks->createStack();
    qCWarning(lcStack) << "no Bluetooth plugin: Bluetooth is not available";
    return std::make_unique<AbsentStack>();
}

} // namespace ble
