// The engine's GATT discovery, device information, notifications and device packets.

#include "vdprotocolhandlecenter.h"

#include "blelib/codec/vdformatconverter.h"
#include "blelib/connector/vdbleconnector.h"
#include "blelib/parsers/vdbledataparsingtools.h"
#include "blelib/profiles/vddeviceprofiles.h"
#include "blelib/workflow/vdprotocolworkflow.h"
#include "vdprotocolhandlecenterdelegate.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {

// The standard Bluetooth Device Information service.
constexpr quint16 kDeviceInformation = 0x180A;
// These are the GATT property bits for notify and indicate. They are compared for equality, so a
// characteristic that can also be read (0x12) does not count as notify-only.
constexpr quint8 kNotifyOnly = 0x10;
constexpr quint8 kIndicateOnly = 0x20;

// First bytes of the packets the engine reads itself.
constexpr quint8 kUserListEntry = 0x83;   // 83, user number, 16 bytes of name
// The four bytes are read least significant first, like those of the random number.
constexpr quint8 kPassword = 0xA0;        // A0, 4 bytes of password
constexpr quint8 kRandomNumber = 0xA1;    // A1, 4 bytes, least significant first
constexpr quint8 kProductUserInfo = 0xC0; // C0, flags, user number, fields by flag

// Reduces a UUID to its 16-bit value so that it can be compared with the short constants here and
// in the device profiles.
quint16 valueOf(const QUuid &uuid)
{
    return VDFormatConverter::uintValueWithCBUUID(uuid);
}

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

/// The integer a text starts with (blanks and a sign allowed); 0 when there is none.
qint64 leadingInteger(const QString &text)
{
    // For example, " -12ab" skips the blank, takes the sign, reads 12 and stops at the letter,
    // giving -12.
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    // The bound is tested before each digit is added, so the value stays below about 1.1e13 and a
    // long run of digits cannot overflow qint64. Digits past that point are ignored.
    qint64 value = 0;
    for (; i < text.size() && text.at(i).isDigit() && value < (qint64(1) << 40); ++i)
        value = value * 10 + text.at(i).digitValue();
    return negative ? -value : value;
}

} // namespace

quint16 VDProtocolHandleCenter::parsingDiscoveredVdService(const QList<ble::ServicePtr> &services)
{
    if (services.isEmpty() || !m_currentConnectedDevice)
        return 0;
    // The wanted service depends on both the device type and the protocol type, so the two must be
    // set on the device before services are discovered.
    const quint16 wanted = VDDeviceProfiles::getServiceUuidByDeviceType(m_currentConnectedDevice->deviceType(),
                                                                        m_currentConnectedDevice->protocolType());
    for (const ble::ServicePtr &service : services) {
        // A wanted value of 0 means the profile names no service. Testing it here keeps a UUID
        // that also converts to 0 from matching.
        if (wanted != 0 && valueOf(service->uuid()) == wanted) {
            debugMessage(QStringLiteral("current discovered service=%1 ; protocol type=%2")
                             .arg(wanted, 0, 16)
                             .arg(m_currentConnectedDevice->protocolType()),
                         3);
            return wanted;
        }
    }
    debugMessage(QStringLiteral("failed to parsing discovered services: %1").arg(wanted, 0, 16), 1);
    return 0;
}

// Searches the stored service list, so m_vdDeviceGattServices must be set first. The result
// arrives in bleConnectorDidDiscoveredCharacteristicForService. If the service is not in the list,
// no request is sent.
void VDProtocolHandleCenter::discoverCharacteristicForServiceType(quint16 service)
{
    for (const ble::ServicePtr &s : std::as_const(m_vdDeviceGattServices)) {
        if (valueOf(s->uuid()) == service) {
            if (m_bleConnector)
                m_bleConnector->discoverCharacteristicsForService(s);
            return;
        }
    }
}

void VDProtocolHandleCenter::bleConnectorDidDiscoveredGattServices(const QList<ble::ServicePtr> &services)
{
    if (m_currentWorkingStatus == Idle)
        return; // a link no task wants; it is being dropped
    // The device's own service is checked before the queue advances, even if device information is
    // read first, so an unsuitable device is dropped without any reads.
    m_currentDiscoveredVdService = parsingDiscoveredVdService(services);
    if (m_currentDiscoveredVdService == 0) {
        cancelDeviceConnected();
        return;
    }
    // Must be stored before the discovery calls below, which look the service up in this list.
    m_vdDeviceGattServices = services;
    // Only selects the step. Running it has to wait until the characteristics it works on have
    // been discovered.
    const int next = getNextWorkingflow();
    // This queue has no device information step next, so the device's own service is searched
    // straight away.
    if (next == OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS) {
        discoverCharacteristicForServiceType(m_currentDiscoveredVdService);
    } else if (next == OPERATING_READ_DEVICE_INFO) {
        const bool hasDeviceInformation = std::any_of(services.begin(), services.end(), [](const ble::ServicePtr &s) {
            return valueOf(s->uuid()) == kDeviceInformation;
        });
        // Without the Device Information service the read step has nothing to read and ends the task.
        if (hasDeviceInformation)
            discoverCharacteristicForServiceType(kDeviceInformation);
        else
            handleProtocolWorkingflow(OPERATING_READ_DEVICE_INFO);
    }
}

// Sorts the new characteristics into the queue that belongs to their service and then runs the
// step that was waiting for them. It is called once for device information and once for the
// device's own service when a task uses both.
void VDProtocolHandleCenter::bleConnectorDidDiscoveredCharacteristicForService(const ble::ServicePtr &service)
{
    if (!service)
        return;
    const quint16 value = valueOf(service->uuid());
    const QList<ble::CharacteristicPtr> characteristics = service->characteristics();
    if (value == kDeviceInformation) {
        for (const ble::CharacteristicPtr &c : characteristics) {
            // Keeps only the characteristics that the profile lists as device information, so the
            // read step does not spend time on others.
            if (VDDeviceProfiles::checkingDeviceInfoCharacteristic(valueOf(c->uuid())))
                m_deviceInfoCharacteristicQueue.append(c);
        }
    } else if (value == m_currentDiscoveredVdService) {
        for (const ble::CharacteristicPtr &c : characteristics) {
            // Exact comparison: 0x10 and 0x20 are queued, while combinations such as 0x30 or 0x12
            // are left out.
            if (c->properties() == kNotifyOnly || c->properties() == kIndicateOnly)
                m_notifyCharacteristicQueue.append(c);
        }
    }
    m_vdDeviceCharacteristics = characteristics;
    // Comes last because the read and subscribe steps draw on the queues filled above.
    handleProtocolWorkingflow(m_currentWorkingflow);
}

// Sends one read. The answer comes back through bleConnectorDidUpdateValueForCharacteristic, which
// saves it and asks for the next. A null characteristic means there is nothing to read, and the
// connection is cancelled.
void VDProtocolHandleCenter::handleReadDeviceInfoWithCharacteristic(const ble::CharacteristicPtr &characteristic)
{
    if (!characteristic) {
        debugMessage(QStringLiteral("failed to read device info with characteristic, is nil"), 1);
        cancelDeviceConnected();
        return;
    }
    debugMessage(QStringLiteral("current read device info with characteristic %1")
                     .arg(VDBleConnector::uuidText(characteristic->uuid())),
                 3);
    if (m_bleConnector)
        m_bleConnector->readValueForCharacteristic(characteristic);
}

bool VDProtocolHandleCenter::getNextDeviceInfoCharacteristic()
{
    // On the first call there is no current characteristic and nothing is removed. With A and B
    // queued, successive calls select A, then B, then null, and the last one returns false.
    m_deviceInfoCharacteristicQueue.removeOne(m_currentInfoCharacteristic);
    m_currentInfoCharacteristic = m_deviceInfoCharacteristicQueue.isEmpty() ? ble::CharacteristicPtr()
                                                                           : m_deviceInfoCharacteristicQueue.first();
    if (m_currentInfoCharacteristic) {
        debugMessage(QStringLiteral("next read device info characteristic is :%1")
                         .arg(VDBleConnector::uuidText(m_currentInfoCharacteristic->uuid())),
                     3);
        return true;
    }
    // Reached when the last characteristic is finished, and also when the queue was empty from the
    // start.
    m_doneOfReadDeviceInfo = true;
    debugMessage(QStringLiteral("Done, no next device info characteristic to read..."), 1);
    return false;
}

// Copies one value into the current device, choosing the field by the standard 16-bit
// characteristic UUID. It changes only the device, and moving on to the next read is left to the
// caller.
void VDProtocolHandleCenter::handleSaveDeviceInfoFromCharacteristic(const ble::CharacteristicPtr &characteristic)
{
    const VDDeviceInfoPtr device = m_currentConnectedDevice;
    if (!device)
        return;
    const QByteArray value = characteristic->value();
    const QString text = QString::fromUtf8(value);
    switch (valueOf(characteristic->uuid())) {
    case 0x2A24:
        device->setModelNumber(withoutSpaces(text));
        return;
    case 0x2A25: {
        // Latin-1 turns each byte into one character, so the length test below counts bytes
        // whatever the device sends.
        const QString serial = QString::fromLatin1(value);
        // Up to 12 characters are kept whole in lower case, while longer serials are cut to 12 in
        // upper case. "A1B2C3D4E5F6" gives "a1b2c3d4e5f6", and "a1b2c3d4e5f601" gives
        // "A1B2C3D4E5F6".
        const QString id = serial.size() < 13 ? serial.toLower() : serial.left(12).toUpper();
        device->setDeviceId(id);
        // Derived from the shortened id, not from the raw serial, so the id and the serial number
        // stay consistent.
        device->setDeviceSn(VDFormatConverter::translateDeviceIdToSN(id));
        return;
    }
    case 0x2A26:
        // Leaves both the firmware version and the user quantity untouched, since the quantity is
        // read from the third character on.
        if (text.size() < 2) {
            debugMessage(QStringLiteral("ignore short firmware revision"), 1);
            return;
        }
        device->setFirmwareVersion(withoutSpaces(text));
        // The number after the first two characters, taken from the text before blanks are
        // removed: "T105" gives 5, and a text of exactly two characters gives 0.
        // handleReceivedUserNumberList uses this value to recognise the last entry.
        device->setMaxUserQuantity(leadingInteger(text.mid(2)));
        return;
    case 0x2A27:
        device->setHardwareVersion(withoutSpaces(text));
        return;
    case 0x2A28:
        device->setSoftwareVersion(withoutSpaces(text));
        return;
    case 0x2A29:
        // Kept as sent, blanks included, unlike the version texts above.
        device->setManufactureName(text);
        return;
    default:
        return;
    }
}

void VDProtocolHandleCenter::bleConnectorDidUpdateValueForCharacteristic(const ble::CharacteristicPtr &characteristic)
{
    if (!characteristic) {
        debugMessage(QStringLiteral("failed to get update value from characteristic"), 1);
        return;
    }
    // A characteristic without a service counts as not being device information and is handled as
    // a device packet.
    const bool deviceInformation =
        characteristic->service() && valueOf(characteristic->service()->uuid()) == kDeviceInformation;
    if (!deviceInformation) {
        handleUploadMessageForCharacteristic(characteristic);
        return;
    }
    // Only the characteristic being read moves the read step on.
    if (characteristic != m_currentInfoCharacteristic)
        return;
    // Saved before the next call replaces m_currentInfoCharacteristic and sends another read.
    handleSaveDeviceInfoFromCharacteristic(characteristic);
    if (getNextDeviceInfoCharacteristic()) {
        handleReadDeviceInfoWithCharacteristic(m_currentInfoCharacteristic);
        return;
    }
    m_doneOfReadDeviceInfo = false;
    // The delegate is told once the whole queue has been read, so it sees every field that was
    // received, and before the next step begins.
    if (m_delegate)
        m_delegate->bleProtocolDidDiscoverdDeviceInfo(m_currentConnectedDevice);
    // The step is only selected here. The discovery below leads to the characteristic callback,
    // which then runs it.
    getNextWorkingflow();
    discoverCharacteristicForServiceType(m_currentDiscoveredVdService);
}

// Sends one subscription, used for notify and indicate characteristics alike. The next is sent
// only after the state callback for this one, so a single request is open at a time. With no
// characteristic to subscribe to, the connection is cancelled.
void VDProtocolHandleCenter::handleSetNotifyWithCharacteristic(const ble::CharacteristicPtr &characteristic)
{
    if (!characteristic) {
        debugMessage(QStringLiteral("failed to set notify with characteristic:nil"), 1);
        cancelDeviceConnected();
        return;
    }
    debugMessage(QStringLiteral("try to set notify with characteristic:%1")
                     .arg(VDBleConnector::uuidText(characteristic->uuid())),
                 3);
    if (m_bleConnector)
        m_bleConnector->setNotifyValue(true, characteristic);
}

bool VDProtocolHandleCenter::getNextNotifyCharacteristic()
{
    // Works like getNextDeviceInfoCharacteristic: the confirmed entry leaves the queue and the new
    // head becomes current.
    m_notifyCharacteristicQueue.removeOne(m_currentNotifyCharacteristic);
    m_currentNotifyCharacteristic = m_notifyCharacteristicQueue.isEmpty() ? ble::CharacteristicPtr()
                                                                         : m_notifyCharacteristicQueue.first();
    if (m_currentNotifyCharacteristic) {
        debugMessage(QStringLiteral("next set notify characteristic is :%1")
                         .arg(VDBleConnector::uuidText(m_currentNotifyCharacteristic->uuid())),
                     3);
        return true;
    }
    // From here on handleReceivedPassword accepts a packet, provided that the pairing is still on
    // the subscribe step.
    m_doneOfSetNotify = true;
    debugMessage(QStringLiteral("Done, no next characteristic to set notify..."), 1);
    return false;
}

void VDProtocolHandleCenter::bleConnectorDidUpdateNotificationStateForCharacteristic(
    const ble::CharacteristicPtr &characteristic)
{
    // A late or repeated confirmation must not remove an entry that is still waiting, so only the
    // awaited characteristic counts.
    if (!characteristic || characteristic != m_currentNotifyCharacteristic)
        return;
    if (getNextNotifyCharacteristic()) {
        handleSetNotifyWithCharacteristic(m_currentNotifyCharacteristic);
        return;
    }
    // All subscriptions are in place, and the protocol decides what follows. For protocols not
    // named below the engine stays on the subscribe step until a password or random number packet
    // advances it.
    const QString protocol = m_currentConnectedDevice ? m_currentConnectedDevice->protocolType() : QString();
    if (protocol == QLatin1String("KITCHEN_SCALE") || protocol == QLatin1String("GENERIC_FAT")) {
        getNextWorkingflow(); // the measurements follow; the device's disconnect ends the task
    } else if (protocol == QLatin1String("COMMAND_START")) {
        // This protocol requires the start command as the next directive. With any other the
        // connection is cancelled.
        if (getNextWorkingflow() == OPERATING_WRITE_START_MEASURE_COMMAND_TO_DEVICE) {
            debugMessage(QStringLiteral("waiting for write command to start measuring..."), 3);
            // Nothing is written here: the engine stays on this step and leaves the next move to
            // the delegate. The device cannot be null, because the protocol text that led here was
            // read from it.
            if (m_delegate)
                m_delegate->bleProtocolDidWaitingForCommandToStartMeasuring(m_currentConnectedDevice->deviceId());
        } else {
            cancelDeviceConnected();
        }
    }
}

// The characteristic is not examined. What a finished write means depends on the state the engine
// is in.
void VDProtocolHandleCenter::bleConnectorDidWrittenValueForCharacteristic(const ble::CharacteristicPtr &)
{
    debugMessage(QStringLiteral("write success with status - %1").arg(currentStepName()), 3);
    handleCallbackEventsForCommandWriteSuccess();
}

void VDProtocolHandleCenter::handleUploadMessageForCharacteristic(const ble::CharacteristicPtr &characteristic)
{
    const QByteArray value = characteristic->value();
    // Also protects the access to the first byte below.
    if (value.isEmpty()) {
        debugMessage(QStringLiteral("ignore empty value from characteristic"), 1);
        return;
    }
    // The cast matters because char may be signed: 0xA0 would then compare as -96 and match none
    // of the cases.
    switch (quint8(value.at(0))) {
    case kUserListEntry:
        handleReceivedUserNumberList(value);
        return;
    case kPassword:
        handleReceivedPassword(value);
        return;
    case kRandomNumber:
        handleReceivedRandomNumber(value);
        return;
    case kProductUserInfo:
        handleReceivedUserInfoFromPeripheral(value);
        return;
    // Any other first byte counts as measuring data. The whole packet goes on unparsed, with the
    // characteristic's 16-bit UUID and the device for context.
    default:
        debugMessage(QStringLiteral("measuring data start uploading...."), 1);
        if (m_delegate)
            m_delegate->bleProtocolDidReceiveMeasuredData(value, valueOf(characteristic->uuid()),
                                                          m_currentConnectedDevice);
        return;
    }
}

void VDProtocolHandleCenter::handleReceivedPassword(const QByteArray &value)
{
    // One type byte and four password bytes. Longer packets are accepted and the rest is ignored.
    if (value.size() < 5) {
        debugMessage(QStringLiteral("ignore short password packet (%1 bytes)").arg(value.size()), 1);
        return;
    }
    // Only a pairing that has just subscribed waits for the password.
    if (m_currentWorkingStatus != Pairing || m_currentWorkingflow != OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS
        || !m_doneOfSetNotify || !m_currentConnectedDevice) {
        // The packet is dropped, not kept for later, so a repeated password cannot advance the
        // queue a second time once the step has changed.
        debugMessage(QStringLiteral("ignore password packet on step=%1").arg(currentStepName()), 1);
        return;
    }
    // The bytes A0 78 56 34 12 give 0x12345678.
    const quint32 password = qFromLittleEndian<quint32>(value.constData() + 1);
    // Stored before the queue advances, so that the next step already finds the password on the
    // device.
    m_currentConnectedDevice->setPassword(VDFormatConverter::uint32toHexString(password));
    // Logs the packet size only, which keeps the password out of the log.
    debugMessage(QStringLiteral("receive password (%1)").arg(value.size()), 3);
    advanceAndRun();
}

void VDProtocolHandleCenter::handleReceivedRandomNumber(const QByteArray &value)
{
    if (value.size() < 5) {
        debugMessage(QStringLiteral("ignore short random number packet (%1 bytes)").arg(value.size()), 1);
        return;
    }
    // The number and its flag are stored in every working state, even when the packet does not
    // advance the queue.
    m_randomNumber = qFromLittleEndian<quint32>(value.constData() + 1);
    m_isReceivedRandomNumber = true;
    debugMessage(QStringLiteral("receive randomnumber (%1)").arg(m_randomNumber), 3);
    // A pairing moves on only when the broadcast id has been written before. A sync moves on only
    // from the subscribe step, so a number repeated in a later step replaces the stored one
    // without skipping a directive.
    if (m_currentWorkingStatus == Pairing && m_isWrittenBroadcastId)
        advanceAndRun();
    else if (m_currentWorkingStatus == Syncing && m_currentWorkingflow == OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS)
        advanceAndRun();
}

void VDProtocolHandleCenter::handleReceivedUserNumberList(const QByteArray &value)
{
    // One type byte, one user number and 16 bytes of name.
    if (value.size() < 18) {
        debugMessage(QStringLiteral("ignore short user list entry (%1 bytes)").arg(value.size()), 1);
        return;
    }
    const quint64 number = quint8(value.at(1));
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy result, and the assignment to QString performs the conversion.
    // hasError() is therefore meaningful only after this line.
    QString name = decoder.decode(value.mid(2, 16));
    if (decoder.hasError())
        name = QStringLiteral("unknowName");
    // Entries are collected for every device type. The type check below affects only the
    // reporting.
    m_userListDictionary.insert(number, name);
    const VDDeviceInfoPtr device = m_currentConnectedDevice;
    if (!device || (device->deviceType() != 8 && device->deviceType() != 2))
        return;
    // This type may report no quantity. Without the default of 2, its first entry would already
    // exceed the maximum and the list would not be reported.
    if (device->deviceType() == 8 && device->maxUserQuantity() == 0)
        device->setMaxUserQuantity(2);
    const qint64 max = device->maxUserQuantity();
    // The entry with the highest allowed number closes the list. With a maximum of 2, entry 1 is
    // only stored, entry 2 reports the whole map, and entry 3 is logged as a failure. Earlier
    // numbers are not checked for gaps.
    if (qint64(number) == max) {
        QStringList entries;
        for (auto it = m_userListDictionary.cbegin(); it != m_userListDictionary.cend(); ++it)
            entries << QStringLiteral("%1 = %2").arg(it.key()).arg(it.value());
        debugMessage(QStringLiteral("receive user number list: {%1}").arg(entries.join(QStringLiteral("; "))), 3);
        if (m_delegate)
            m_delegate->bleProtocolDidDiscoverdUserlist(m_userListDictionary);
    } else if (qint64(number) > max) {
        debugMessage(QStringLiteral("Failed to parse user number list ,device type(%1),maxUserQuantity (%2),current "
                                    "user number (%3)")
                         .arg(device->deviceType())
                         .arg(max)
                         .arg(number),
                     1);
    }
}

void VDProtocolHandleCenter::handleReceivedUserInfoFromPeripheral(const QByteArray &value)
{
    // C0, flags, user number, then sex (bit 0), age (bit 1), height SFLOAT (bit 2),
    // athlete level (bit 3) and unit (bit 4), each only when its bit is set.
    if (value.size() < 3) {
        debugMessage(QStringLiteral("ignore short user info packet (%1 bytes)").arg(value.size()), 1);
        return;
    }
    const quint8 flags = quint8(value.at(1));
    // Adds up the length that the flags call for. Flags 0x07 need 3 + 1 + 1 + 2 = 7 bytes.
    const int needed = 3 + ((flags & 0x01) ? 1 : 0) + ((flags & 0x02) ? 1 : 0) + ((flags & 0x04) ? 2 : 0)
                       + ((flags & 0x08) ? 1 : 0) + ((flags & 0x10) ? 1 : 0);
    // One check up front covers all reads below, which then need no bounds tests of their own.
    if (value.size() < needed) {
        debugMessage(QStringLiteral("ignore short user info packet (%1 bytes)").arg(value.size()), 1);
        return;
    }
    // Fields whose flag is not set keep the values of a newly constructed object.
    VDProductUserInfo info;
    info.setUserNumber(quint8(value.at(2)));
    // Moves past each field that is present, so the blocks below must stay in flag order. For C0
    // 03 02 01 1E the user number is 2, the sex is read at offset 3 and the age, 30, at offset 4.
    int offset = 3;
    if (flags & 0x01)
        info.setSex(quint8(value.at(offset++)) == 1 ? 1 : 2);
    if (flags & 0x02)
        info.setAge(quint8(value.at(offset++)));
    if (flags & 0x04) {
        // The two bytes are joined least significant first and then converted from the 16-bit
        // SFLOAT format.
        info.setHeight(float(VDBleDataParsingTools::translateToSFloat(qFromLittleEndian<quint16>(value.constData() + offset))));
        offset += 2;
    }
    if (flags & 0x08)
        info.setAthleteLevel(quint8(value.at(offset++)));
    if (flags & 0x10) {
        const quint8 unit = quint8(value.at(offset++));
        // A unit above 2 is ignored and the default stays, while the rest of the packet is still
        // used.
        if (unit <= 2)
            info.setUnit(unit);
    }
    debugMessage(QStringLiteral("receive user info :%1").arg(VDFormatConverter::descriptionOf(info.propertyDictionary())),
                 3);
    // The result goes to the delegate only. The engine's own m_localProductUserInfo is not
    // changed.
    if (m_delegate)
        m_delegate->bleProtocolDidDiscoverdProductUserInfo(info);
}
