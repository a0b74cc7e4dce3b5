/*
 * Drives a central through scanning, connecting, discovery, reads and writes, and passes the
 * results to a delegate. connectPeripheral() starts a 10-second timer; centralDidConnect() stops
 * it and asks for the services at once, while characteristics wait for a call of
 * discoverCharacteristicsForService(). The connected peripheral is the shared state: requests on
 * services and characteristics are dropped with a log line unless it is set and not disconnected.
 * Packets that carry the pairing password or the answer to the challenge are logged by length
 * only.
 */
#include "vdbleconnector.h"

#include "blelib/log/bledebuglogger.h"
#include "platform/timer.h"

using namespace std::chrono_literals;

namespace {
constexpr quint8 kPasswordPacket = 0xA0; // carries the device's pairing password
constexpr quint8 kAnswerCommand = 0x20;  // carries the answer to the device's challenge

QString peripheralText(const ble::PeripheralPtr &peripheral)
{
    return peripheral ? peripheral->identifier().toString(QUuid::WithoutBraces) : QStringLiteral("(null)");
}
} // namespace

VDBleConnectorDelegate::~VDBleConnectorDelegate() = default;
// The empty bodies let a delegate override only the events it needs.
void VDBleConnectorDelegate::bleConnectorDidScanResults(const ble::PeripheralPtr &, const QString &,
                                                        const QList<QUuid> &, const QString &)
{
}
void VDBleConnectorDelegate::bleconnectorDidFailtoConnectPeripheralGatt() {}
void VDBleConnectorDelegate::bleConnectorDidConnectedPeripheralGatt() {}
void VDBleConnectorDelegate::bleConnectorDidDisConnectedPeripheralGatt() {}
void VDBleConnectorDelegate::bleConnectorDidDiscoveredGattServices(const QList<ble::ServicePtr> &) {}
void VDBleConnectorDelegate::bleConnectorDidFailtoDiscoveredServices() {}
void VDBleConnectorDelegate::bleConnectorDidDiscoveredCharacteristicForService(const ble::ServicePtr &) {}
void VDBleConnectorDelegate::bleConnectorDidUpdateValueForCharacteristic(const ble::CharacteristicPtr &) {}
void VDBleConnectorDelegate::bleConnectorDidWrittenValueForCharacteristic(const ble::CharacteristicPtr &) {}
void VDBleConnectorDelegate::bleConnectorDidUpdateNotificationStateForCharacteristic(const ble::CharacteristicPtr &) {}

VDBleStatusChangeDelegate::~VDBleStatusChangeDelegate() = default;

VDBleConnector::VDBleConnector(ble::Central *central, QObject *parent)
    : QObject(parent)
{
    setCentral(central);
}

VDBleConnector::~VDBleConnector()
{
    // Without this the central would keep a pointer to a destroyed object. The comparison leaves
    // the central alone when another delegate has taken over since.
    if (m_central && m_central->delegate() == this)
        m_central->setDelegate(nullptr);
}

void VDBleConnector::setCentral(ble::Central *central)
{
    // The former central is released first, or it would go on reporting to this connector next to
    // the new one.
    if (m_central && m_central->delegate() == this)
        m_central->setDelegate(nullptr);
    m_central = central;
    if (m_central)
        m_central->setDelegate(this);
}

void VDBleConnector::log(const QString &message, int level) const
{
    BleDebugLogger::object(this, message, level);
}

bool VDBleConnector::isConnectTimerArmed() const
{
    // The timer exists only while an attempt is pending: connecting, failing and timing out all go
    // through cancelConnectTimer(), which clears the pointer.
    return m_connectTimer && m_connectTimer->isValid();
}

// Only stores the delegate; the first report comes with the next centralDidUpdateState(). A null
// delegate is refused and leaves the earlier one in place.
void VDBleConnector::checkBluetoothStatus(VDBleStatusChangeDelegate *delegate)
{
    if (!delegate) {
        log(QStringLiteral("completion handler block is nil"), 1);
        return;
    }
    m_statusDelegate = delegate;
}

bool VDBleConnector::scanWithServices(const std::optional<QList<QUuid>> &services)
{
    // A missing list is refused, but an empty one is not: it goes to the central like any other.
    if (!services) {
        log(QStringLiteral("Error!can't start scan ,because of no services "), 1);
        m_isScanning = false;
        return false;
    }
    QStringList names;
    for (const QUuid &uuid : *services)
        names << uuidText(uuid);
    log(QStringLiteral("start scan with services:%1").arg(names.join(QLatin1Char(','))), 3);
    m_vdDeviceServices = *services;
    if (m_central)
        m_central->scanForPeripherals(*services);
    m_isScanning = true;
    return true;
}

void VDBleConnector::stopScan()
{
    // Makes a repeated stop harmless, with no second log line or call to the central.
    if (!m_isScanning)
        return;
    log(QStringLiteral("stop scan"), 1);
    m_isScanning = false;
    if (m_central)
        m_central->stopScan();
}

void VDBleConnector::centralDidDiscover(const ble::PeripheralPtr &peripheral, const ble::Advertisement &advertisement,
                                        int)
{
    QStringList services;
    for (const QUuid &uuid : advertisement.serviceUuids)
        services << uuidText(uuid);
    log(QStringLiteral("discover peripheral:%1 perpheral.name:%2 ,advertisementData:{localName:%3, services:(%4), "
                       "manufacturerData:%5}")
            .arg(peripheralText(peripheral), peripheral ? peripheral->name() : QString(), advertisement.localName,
                 services.join(QLatin1Char(',')), dataToString(advertisement.manufacturerData)),
        3);
    // Every advertisement is logged, but one without a local name or without services goes no
    // further.
    if (advertisement.localName.isEmpty() || advertisement.serviceUuids.isEmpty() || !m_delegate)
        return;
    // The delegate gets a null text for missing manufacturer data, whether the bytes are null or
    // merely empty; dataToString() alone would turn empty bytes into an empty, non-null text.
    const QString manufacturer = advertisement.manufacturerData.isEmpty() ? QString()
                                                                           : dataToString(advertisement.manufacturerData);
    m_delegate->bleConnectorDidScanResults(peripheral, advertisement.localName, advertisement.serviceUuids, manufacturer);
}

void VDBleConnector::connectPeripheral(const ble::PeripheralPtr &peripheral)
{
    if (!peripheral) {
        log(QStringLiteral("Failed to connect peripheral,because of peripheral is nil"), 1);
        return;
    }
    // Until centralDidConnect() sets it again, checkConnected() fails, so no request can reach the
    // former peripheral.
    m_connectedPeripheral.reset();
    if (m_central)
        m_central->connectPeripheral(peripheral);
    // Must come before the next assignment, because it also clears m_timeoutPeripheral. It ends
    // the timer of an earlier attempt, so at most one is running.
    cancelConnectTimer();
    m_timeoutPeripheral = peripheral;
    m_connectTimer = new Timer(this);
    connect(m_connectTimer, &Timer::timeout, this, [this] { connectTimerOut(); });
    m_connectTimer->start(10s, false);
}

void VDBleConnector::cancelConnectTimer()
{
    if (m_connectTimer) {
        m_connectTimer->stop();
        // This can run inside the timer's own timeout signal, through connectTimerOut(), so the
        // timer must not be deleted before that signal has returned.
        m_connectTimer->deleteLater();
        m_connectTimer = nullptr;
    }
    m_timeoutPeripheral.reset();
}

// Ends the pending attempt and starts no new one; the delegate learns of it through
// centralDidDisconnect().
void VDBleConnector::connectTimerOut()
{
    log(QStringLiteral("connect time out，try to connect peripheral again"), 1);
    // Copied first, because cancelConnectTimer() clears the member.
    const ble::PeripheralPtr peripheral = m_timeoutPeripheral;
    cancelConnectTimer();
    // The central reports the cancelled attempt as a disconnection.
    if (peripheral && m_central)
        m_central->cancelPeripheralConnection(peripheral);
}

void VDBleConnector::centralDidConnect(const ble::PeripheralPtr &peripheral)
{
    // A timer left running would cancel the established connection when its 10 seconds are over.
    cancelConnectTimer();
    m_connectedPeripheral = peripheral;
    // Service discovery is requested here, so the delegate need not ask for it; the outcome
    // arrives in peripheralDidDiscoverServices().
    if (m_central)
        m_central->discoverServices(peripheral);
    if (m_delegate)
        m_delegate->bleConnectorDidConnectedPeripheralGatt();
}

void VDBleConnector::centralDidFailToConnect(const ble::PeripheralPtr &, const QString &)
{
    log(QStringLiteral("Failed to connected peripheral"), 1);
    cancelConnectTimer();
    if (m_delegate)
        m_delegate->bleconnectorDidFailtoConnectPeripheralGatt();
}

void VDBleConnector::disConnectPeripheral()
{
    // Also returns while an attempt is still pending, since the peripheral is set only once
    // connected.
    if (!m_connectedPeripheral)
        return;
    log(QStringLiteral("disconnect peripheral"), 1);
    // The local copy keeps the peripheral for the cancel call. The member is cleared before that
    // call, so requests made from then on are already refused.
    const ble::PeripheralPtr peripheral = m_connectedPeripheral;
    m_connectedPeripheral.reset();
    if (m_central)
        m_central->cancelPeripheralConnection(peripheral);
}

// Reached after a lost link, a requested disconnection and a timed-out attempt alike, so the
// delegate can get this event without having been told of a connection.
void VDBleConnector::centralDidDisconnect(const ble::PeripheralPtr &, const QString &)
{
    log(QStringLiteral("Device is disconnected"), 1);
    m_connectedPeripheral.reset();
    if (m_delegate)
        m_delegate->bleConnectorDidDisConnectedPeripheralGatt();
}

bool VDBleConnector::checkPeripheralConnectState() const
{
    // Any state but Disconnected passes. The test of m_central matters to the request methods
    // below, which use the pointer without checking it again after checkConnected().
    return m_central && m_connectedPeripheral && m_connectedPeripheral->state() != ble::PeripheralState::Disconnected;
}

bool VDBleConnector::checkConnected() const
{
    if (checkPeripheralConnectState())
        return true;
    log(QStringLiteral("Error! disconnect ,peripheral(%1) connect state is(%2)")
            .arg(peripheralText(m_connectedPeripheral))
            .arg(m_connectedPeripheral ? int(m_connectedPeripheral->state()) : 0),
        1);
    return false;
}

void VDBleConnector::discoverCharacteristicsForService(const ble::ServicePtr &service)
{
    if (!checkConnected())
        return;
    if (!service) {
        log(QStringLiteral("Error! failed to discovered characteristic,for service((null))"), 1);
        return;
    }
    // The answer comes later, in peripheralDidDiscoverCharacteristics().
    m_central->discoverCharacteristics(m_connectedPeripheral, service);
}

void VDBleConnector::readValueForCharacteristic(const ble::CharacteristicPtr &characteristic)
{
    if (!checkConnected())
        return;
    if (!characteristic) {
        log(QStringLiteral("Error!failed to read characteristic value ,for characteristic ((null))"), 1);
        return;
    }
    m_central->readValue(m_connectedPeripheral, characteristic);
}

void VDBleConnector::setNotifyValue(bool enabled, const ble::CharacteristicPtr &characteristic)
{
    if (!checkConnected())
        return;
    if (!characteristic) {
        log(QStringLiteral("Error ! failed to set notify,for characteristic((null))"), 1);
        return;
    }
    m_central->setNotifyValue(m_connectedPeripheral, enabled, characteristic);
}

void VDBleConnector::writeValue(const QByteArray &data, const ble::CharacteristicPtr &characteristic)
{
    if (!checkConnected())
        return;
    // Null data is refused, while empty but non-null data is written. The commands
    // VDBleCommandProfiles refuses are returned as null arrays and so stop here.
    if (data.isNull() || !characteristic) {
        log(QStringLiteral("Error ! failed to write value(%1),for characteristic(%2)")
                .arg(loggableBytes(data, kAnswerCommand),
                     characteristic ? uuidText(characteristic->uuid()) : QStringLiteral("(null)")),
            1);
        return;
    }
    // Stored before the write starts, because peripheralDidWriteValue() is given the
    // characteristic but not the bytes and takes them from here for its log line.
    m_lastWritten = data;
    m_central->writeValue(m_connectedPeripheral, data, characteristic);
}

QString VDBleConnector::dataToString(const QByteArray &data)
{
    if (data.isNull())
        return {};
    return QString::fromLatin1(data.toHex());
}

// When the first byte is secretCode, only the size is returned: a 5-byte 0x20 answer is logged as
// "5 bytes". The code depends on the direction, 0xA0 for received packets and 0x20 for written
// ones, so callers must pass the matching one.
QString VDBleConnector::loggableBytes(const QByteArray &data, quint8 secretCode)
{
    if (!data.isEmpty() && quint8(data.at(0)) == secretCode)
        return QStringLiteral("%1 bytes").arg(data.size());
    return dataToString(data);
}

void VDBleConnector::peripheralDidDiscoverServices(const ble::PeripheralPtr &peripheral, const QString &error)
{
    // An empty error text means success, here and in the callbacks below that test it.
    if (!error.isEmpty()) {
        log(QStringLiteral("Failed to discover gatt services"), 1);
        if (m_delegate)
            m_delegate->bleConnectorDidFailtoDiscoveredServices();
        return;
    }
    log(QStringLiteral("Successfuly discover gatt services"), 1);
    m_connectedPeripheral = peripheral;
    if (m_delegate)
        m_delegate->bleConnectorDidDiscoveredGattServices(peripheral->services());
}

void VDBleConnector::peripheralDidDiscoverCharacteristics(const ble::PeripheralPtr &peripheral,
                                                          const ble::ServicePtr &service, const QString &error)
{
    // A failure here, in a value update or in a write is only logged; unlike failed service
    // discovery, it does not reach the delegate.
    if (!error.isEmpty()) {
        log(QStringLiteral("Failed to discover characteristic,current service =%1").arg(uuidText(service->uuid())), 1);
        return;
    }
    log(QStringLiteral("Successfuly discover characteristic"), 1);
    m_connectedPeripheral = peripheral;
    if (m_delegate)
        m_delegate->bleConnectorDidDiscoveredCharacteristicForService(service);
}

void VDBleConnector::peripheralDidUpdateValue(const ble::PeripheralPtr &, const ble::CharacteristicPtr &characteristic,
                                              const QString &error)
{
    if (!error.isEmpty()) {
        log(QStringLiteral("Failed to get value from characteristic"), 1);
        return;
    }
    const QByteArray value = characteristic->value();
    // The first byte is printed in hex even when the packet is withheld: a password packet shows
    // its length and the command "a0". An empty value shows 0.
    log(QStringLiteral("receive push data(%1),with command(%2), from characteristic(%3)")
            .arg(loggableBytes(value, kPasswordPacket))
            .arg(value.isEmpty() ? 0 : quint8(value.at(0)), 0, 16)
            .arg(uuidText(characteristic->uuid())),
        3);
    if (m_delegate)
        m_delegate->bleConnectorDidUpdateValueForCharacteristic(characteristic);
}

void VDBleConnector::peripheralDidWriteValue(const ble::PeripheralPtr &, const ble::CharacteristicPtr &characteristic,
                                             const QString &error)
{
    if (!error.isEmpty()) {
        log(QStringLiteral("Error! failed to writed value to characteristic(%1)").arg(uuidText(characteristic->uuid())),
            1);
        return;
    }
    // Uses the same secret code as the refusal log in writeValue(), so the answer's bytes stay out
    // of the log on both paths.
    log(QStringLiteral("write command data(%1) to characteristic(%2)")
            .arg(loggableBytes(m_lastWritten, kAnswerCommand), uuidText(characteristic->uuid())),
        3);
    if (m_delegate)
        m_delegate->bleConnectorDidWrittenValueForCharacteristic(characteristic);
}

void VDBleConnector::peripheralDidUpdateNotificationState(const ble::PeripheralPtr &,
                                                          const ble::CharacteristicPtr &characteristic, const QString &)
{
    // Called whatever the error text says, so this event alone does not prove that notifications
    // are on.
    if (m_delegate)
        m_delegate->bleConnectorDidUpdateNotificationStateForCharacteristic(characteristic);
}

void VDBleConnector::centralDidUpdateState(ble::ManagerState state)
{
    // The delegate gets the state as a plain number, before the log line is written. The switch
    // below only logs, and Resetting has no line of its own.
    if (m_statusDelegate)
        m_statusDelegate->bleConnectorDidBluetoothStatusChange(int(state));
    switch (state) {
    case ble::ManagerState::Unsupported:
        log(QStringLiteral("The platform not support the Bluetooth Low energy."), 1);
        break;
    case ble::ManagerState::Unauthorized:
        log(QStringLiteral("The app is not authorized to use the Bluetooth Low energy."), 1);
        break;
    case ble::ManagerState::PoweredOff:
        log(QStringLiteral("Bluetooth is poweredoff now."), 1);
        break;
    case ble::ManagerState::PoweredOn:
        log(QStringLiteral("Bluetooth is ready for use."), 1);
        break;
    case ble::ManagerState::Unknown:
        log(QStringLiteral("The state of Bluetooth is unknow"), 1);
        break;
    case ble::ManagerState::Resetting:
        break;
    }
}

QString VDBleConnector::uuidText(const QUuid &uuid)
{
    // Qt writes UUIDs in lower case and braces; the log lines use the bare upper-case form, so
    // 0x7801 appears as 00007801-0000-1000-8000-00805F9B34FB.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

#include "moc_vdbleconnector.cpp"
