#pragma once

#include "platform/ble/central.h"

#include <QList>
#include <QString>
#include <QUuid>

/// Receiver of the connector's scan results and connection and GATT events. The slot
/// changes hands: the manager takes it for scanning, the engine for a task. Every
/// method has an empty default body, so an event the receiver does not take is dropped.
class VDBleConnectorDelegate
{
public:
    virtual ~VDBleConnectorDelegate();

    /// @p manufacturerData is lower-case hex, null when the advertisement had none.
    virtual void bleConnectorDidScanResults(const ble::PeripheralPtr &peripheral, const QString &broadcastName,
                                            const QList<QUuid> &serviceLists, const QString &manufacturerData);
    virtual void bleconnectorDidFailtoConnectPeripheralGatt();
    virtual void bleConnectorDidConnectedPeripheralGatt();
    virtual void bleConnectorDidDisConnectedPeripheralGatt();
    virtual void bleConnectorDidDiscoveredGattServices(const QList<ble::ServicePtr> &services);
    virtual void bleConnectorDidFailtoDiscoveredServices();
    virtual void bleConnectorDidDiscoveredCharacteristicForService(const ble::ServicePtr &service);
    /// A value was read or notified; it is the characteristic's value().
    virtual void bleConnectorDidUpdateValueForCharacteristic(const ble::CharacteristicPtr &characteristic);
    virtual void bleConnectorDidWrittenValueForCharacteristic(const ble::CharacteristicPtr &characteristic);
    virtual void bleConnectorDidUpdateNotificationStateForCharacteristic(const ble::CharacteristicPtr &characteristic);
};

/// Receiver of the adapter's state: 0 unknown, 1 resetting, 2 unsupported,
/// 3 unauthorized, 4 powered off, 5 powered on.
class VDBleStatusChangeDelegate
{
public:
    virtual ~VDBleStatusChangeDelegate();
    virtual void bleConnectorDidBluetoothStatusChange(int state) = 0;
};
