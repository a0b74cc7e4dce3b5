/*
 * Supplies the parts of the central interface that need no backend. The delegate's events do
 * nothing unless overridden, so a receiver implements just those it needs, and a helper widens a
 * 16-bit UUID to the 128-bit form that the rest of the interface uses.
 */
#include "central.h"

namespace ble {

CentralDelegate::~CentralDelegate() = default;
void CentralDelegate::centralDidUpdateState(ManagerState) {}
void CentralDelegate::centralDidDiscover(const PeripheralPtr &, const Advertisement &, int) {}
void CentralDelegate::centralDidConnect(const PeripheralPtr &) {}
void CentralDelegate::centralDidFailToConnect(const PeripheralPtr &, const QString &) {}
void CentralDelegate::centralDidDisconnect(const PeripheralPtr &, const QString &) {}
void CentralDelegate::peripheralDidDiscoverServices(const PeripheralPtr &, const QString &) {}
void CentralDelegate::peripheralDidDiscoverCharacteristics(const PeripheralPtr &, const ServicePtr &, const QString &) {}
void CentralDelegate::peripheralDidUpdateValue(const PeripheralPtr &, const CharacteristicPtr &, const QString &) {}
void CentralDelegate::peripheralDidWriteValue(const PeripheralPtr &, const CharacteristicPtr &, const QString &) {}
void CentralDelegate::peripheralDidUpdateNotificationState(const PeripheralPtr &, const CharacteristicPtr &,
                                                           const QString &)
{
}

Central::Central(QObject *parent)
    : QObject(parent)
{
}

Central::~Central() = default;

// uuid16(0x180f) gives 0000180f-0000-1000-8000-00805f9b34fb: the value fills the low half of the
// first 32-bit field, whose high half stays zero.
QUuid uuid16(quint16 value)
{
    // The Bluetooth base UUID, 0000xxxx-0000-1000-8000-00805F9B34FB, with the short value for xxxx.
    return QUuid(value, 0x0000, 0x1000, 0x80, 0x00, 0x00, 0x80, 0x5f, 0x9b, 0x34, 0xfb);
}

} // namespace ble

#include "moc_central.cpp"
