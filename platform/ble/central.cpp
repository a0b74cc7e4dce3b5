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

QBluetoothUuid uuid16(quint16 value)
{
    return QBluetoothUuid(value);
}

} // namespace ble

#include "moc_central.cpp"
