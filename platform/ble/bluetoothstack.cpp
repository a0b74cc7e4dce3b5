/*
 * Defines the constructors and destructors of the abstract stack classes and takes in their moc
 * code, which backs their signals.
 */
#include "bluetoothstack.h"

namespace ble {

StackService::StackService(QObject *parent)
    : QObject(parent)
{
}
StackService::~StackService() = default;

StackLink::StackLink(QObject *parent)
    : QObject(parent)
{
}
StackLink::~StackLink() = default;

BluetoothStack::BluetoothStack(QObject *parent)
    : QObject(parent)
{
}
BluetoothStack::~BluetoothStack() = default;

} // namespace ble

#include "moc_bluetoothstack.cpp"
