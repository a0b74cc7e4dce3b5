#pragma once

#include "bluetoothstack.h"

#include <QtPlugin>

#include <memory>

/// The machine's Bluetooth stack as the Bluetooth plugin gives it. The plugin holds
/// QtBluetooth, which the app then loads only when a central is first made.
class BluetoothStackPlugin
{
public:
    virtual ~BluetoothStackPlugin() = default;
    /// A new stack over the machine's default adapter (which may be missing or off).
    virtual std::unique_ptr<ble::BluetoothStack> createStack() = 0;
};

#define KorvaneBluetoothStackPlugin_iid "com.tessaly.korvane.BluetoothStackPlugin/1"
Q_DECLARE_INTERFACE(BluetoothStackPlugin, KorvaneBluetoothStackPlugin_iid)
