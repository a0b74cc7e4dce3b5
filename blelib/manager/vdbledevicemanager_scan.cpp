// The manager's search, advertisement routing and search records.

#include "vdbledevicemanager.h"

#include "blelib/codec/vdformatconverter.h"
#include "blelib/connector/vdbleconnector.h"
#include "blelib/profiles/vddeviceprofiles.h"
#include "platform/mainqueue.h"

namespace {

/// The pairing-mode digit: the advertised name's first character as a decimal digit, 0 otherwise.
int modeNumber(const QString &broadcastName)
{
    // The length test must come first, since at(0) is not allowed on an empty string. A letter
    // gives 0, so "XSCALE" is treated like "0SCALE", as a device that is not waiting to be paired.
    return !broadcastName.isEmpty() && broadcastName.at(0).isDigit() ? broadcastName.at(0).digitValue() : 0;
}

// Gives the text form used for the profile lookups: upper-case hex, padded to at least four
// digits, so 0x8a21 becomes "8A21" and 0x1a becomes "001A".
QString serviceKey(const QUuid &service)
{
    return QStringLiteral("%1").arg(VDFormatConverter::uintValueWithCBUUID(service), 4, 16, QLatin1Char('0')).toUpper();
}

// Without a peripheral the result is empty, which later keeps an A3_1 advertisement out of the
// peripheral map.
QString identifierText(const ble::PeripheralPtr &peripheral)
{
    return peripheral ? peripheral->identifier().toString(QUuid::WithoutBraces).toUpper() : QString();
}

} // namespace

// Needs a type list, a callback and the Free state, and changes nothing if one is missing. Results
// come one at a time through the callback until stopSearch.
bool VDBLEDeviceManager::searchVdBleDevice(const std::optional<QList<int>> &deviceTypes, int broadcastType,
                                           std::function<void(const VDDeviceInfoPtr &)> block)
{
    if (!deviceTypes || !block || m_currentWorkStatus != Free)
        return false;
    m_enableScanServices = VDDeviceProfiles::getGattServicesFromDeviceType(*deviceTypes);
    // Status, filter and peripheral map are set up before the scan starts, because
    // bleConnectorDidScanResults reads all of them for its first result.
    m_currentWorkStatus = Searching;
    m_searchCompletionBlock = std::move(block);
    m_bleConnector->setBleConnectorDelegate(this);
    m_currentBroadcastType = broadcastType;
    m_vdPeripheralMap.clear();
    return m_bleConnector->scanWithServices(m_enableScanServices);
}

// Refuses outside a search, so it cannot end the scan of a running data-receive service. The
// callback is kept, so results already queued still reach the client.
bool VDBLEDeviceManager::stopSearch()
{
    if (m_currentWorkStatus != Searching)
        return false;
    m_currentWorkStatus = Free;
    m_bleConnector->stopScan();
    return true;
}

// No list switches the name filter off. An empty list leaves it on, and a search of broadcast type
// 2 then reports nothing.
bool VDBLEDeviceManager::setEnableScanBrocastName(const std::optional<QStringList> &names)
{
    m_enableSpecialConditions = names.has_value();
    m_enableScanBroadcastNames = names;
    return names.has_value();
}

// An id that fails the check leaves the earlier settings untouched. An empty name or a missing
// type list means no limit of that kind.
bool VDBLEDeviceManager::setCustomBroadcastID(const QString &broadcastId, const QString &deviceName,
                                              const std::optional<QList<int>> &deviceTypes)
{
    if (!VDFormatConverter::checkCustomBroadcastID(broadcastId))
        return false;
    m_mCustomBroadacstID = broadcastId.toUpper();
    m_mDeviceName = deviceName;
    m_mDeviceTypes = deviceTypes;
    return true;
}

// With neither limit set, the custom id applies to every device. With both set, a matching type
// yields the id even if the name differs, and a wrong type yields an empty string even if the name
// fits.
QString VDBLEDeviceManager::checkingCustomBroadcastID(const QString &deviceName, int deviceType) const
{
    QString result = m_mCustomBroadacstID;
    if (!m_mDeviceName.isEmpty())
        result = deviceName == m_mDeviceName ? m_mCustomBroadacstID : QString();
    // The type limit decides alone when it is set.
    if (m_mDeviceTypes)
        result = m_mDeviceTypes->contains(deviceType) ? m_mCustomBroadacstID : QString();
    return result;
}

// Keys must match exactly, including case, as they were inserted by the current scan. A miss is
// logged and gives a null pointer, which callers have to check.
ble::PeripheralPtr VDBLEDeviceManager::getVdPeripheralWithKey(const QString &key) const
{
    if (key.isEmpty() || m_vdPeripheralMap.isEmpty()) {
        managerDebugMessage(QStringLiteral("Failed to get CBPeripheral with key(%1)").arg(key), 1);
        return {};
    }
    const ble::PeripheralPtr peripheral = m_vdPeripheralMap.value(key);
    if (!peripheral)
        managerDebugMessage(QStringLiteral("Failed to get CBPeripheral,because of key is invalid ? (%1)").arg(key), 1);
    return peripheral;
}

void VDBLEDeviceManager::bleConnectorDidConnectedPeripheralGatt()
{
    managerDebugMessage(QStringLiteral("drop a connection no task waits for"), 1);
    m_bleConnector->disConnectPeripheral();
}

// Filters an advertisement, stores its peripheral under a protocol-dependent key, then passes it
// on by work status. In states other than Searching and DataReceive only the storing happens.
void VDBLEDeviceManager::bleConnectorDidScanResults(const ble::PeripheralPtr &peripheral, const QString &broadcastName,
                                                    const QList<QUuid> &serviceLists, const QString &manufacturerData)
{
    // Only the first advertised service counts; a wanted one further down the list does not let
    // the device through.
    if (broadcastName.isEmpty() || serviceLists.isEmpty() || !m_enableScanServices
        || !m_enableScanServices->contains(serviceLists.first()))
        return;
    // From here on the name has at least five characters, so the part after the first is never
    // empty.
    if (broadcastName.size() <= 4) {
        managerDebugMessage(QStringLiteral("unhandle scan results with broadcast-%1").arg(broadcastName), 1);
        return;
    }
    const QString service = serviceKey(serviceLists.first());
    const QString protocol = VDDeviceProfiles::getProtocolTypeFromServices(service);
    QString key = broadcastName.mid(1);
    // The data must be longer than 12 characters: "0011AABBCCDDEEFF" gives "AABBCCDDEEFF", while
    // exactly 12 fall back to the name.
    if (protocol == QLatin1String("COMMAND_START") && modeNumber(broadcastName) == 0 && manufacturerData.size() > 12)
        key = manufacturerData.right(12);
    else if (protocol == QLatin1String("A3_1"))
        key = identifierText(peripheral);
    // Must come before the routing below, as the upload handler looks the peripheral up straight
    // away.
    if (peripheral && !key.isEmpty()) {
        managerDebugMessage(QStringLiteral("put device to map with peripheral key (%1)").arg(key), 1);
        m_vdPeripheralMap.insert(key, peripheral);
    }
    if (m_currentWorkStatus == Searching)
        handleNormalModeScanResults(broadcastName, service, key, identifierText(peripheral), manufacturerData);
    else if (m_currentWorkStatus == DataReceive)
        handleDataUploadModeScanResults(broadcastName, service, identifierText(peripheral), manufacturerData);
}

// Builds a fresh device for every advertisement, so a device that keeps advertising can be
// reported repeatedly, each time as a new object.
void VDBLEDeviceManager::handleNormalModeScanResults(const QString &broadcastName, const QString &serviceValue,
                                                     const QString &key, const QString &identifier,
                                                     const QString &)
{
    const QString protocol = VDDeviceProfiles::getProtocolTypeFromServices(serviceValue);
    const QString deviceName = broadcastName.mid(1);
    auto device = std::make_shared<VDDeviceInfo>();
    device->setProtocolType(protocol);
    device->setPeripheralIdentifier(identifier);
    device->setDeviceType(VDDeviceProfiles::getDeviceTypeFromServices(serviceValue));
    device->setDeviceName(deviceName);
    // Six characters are taken after the mode digit here, while the helper for the other protocols
    // receives the full name with the digit.
    if (protocol == QLatin1String("A3_1"))
        device->setModelNumber(deviceName.left(6));
    else
        device->setModelNumber(VDFormatConverter::getModelNumberFromBroadcastName(broadcastName));
    const int mode = modeNumber(broadcastName);
    device->setPreparePair(mode != 0);
    // Only a device that is not waiting to be paired gets a broadcast id here; for the others it
    // stays unset.
    if (mode == 0) {
        if (protocol == QLatin1String("GENERIC_FAT") || protocol == QLatin1String("KITCHEN_SCALE"))
            device->setBroadcastId(deviceName);
        else if (protocol == QLatin1String("COMMAND_START"))
            device->setBroadcastId(key);
        else
            device->setBroadcastId(broadcastIdOfDeviceName(deviceName));
    }
    // Holds back the report only; the peripheral has already been stored by the caller.
    if (!checkingScanFilterSetting(deviceName, mode))
        return;
    MainQueue::async(this, [this, device] {
        // Read when the queued call runs, so a result goes to whichever search callback is set by
        // then.
        if (m_searchCompletionBlock)
            m_searchCompletionBlock(device);
    });
}

// Keeps the last eight characters of a long name, so "SCALE12345678" gives "12345678"; names under
// seven characters are returned whole. Search and upload both use it, so the ids they derive
// agree.
QString VDBLEDeviceManager::broadcastIdOfDeviceName(const QString &deviceName)
{
    if (deviceName.size() >= 8)
        return deviceName.right(8);
    if (deviceName.size() == 7)
        return deviceName.mid(6); // the last character alone
    return deviceName;
}

// Broadcast type 3 accepts any mode, 1 only mode 0, and 2 only mode 1. A device advertising mode 2
// therefore shows up under type 3 alone.
bool VDBLEDeviceManager::checkingScanFilterSetting(const QString &deviceName, int flag) const
{
    if (deviceName.isEmpty())
        return false;
    if (m_currentBroadcastType == 3)
        return true;
    if (flag == 0 && m_currentBroadcastType == 1)
        return true;
    if (flag == 1 && m_currentBroadcastType == 2) {
        if (!m_enableSpecialConditions)
            return true;
        // Compares exactly five characters, case-sensitively, after the mode digit:
        // "SCALE12345678" passes if the list holds "SCALE". Longer or shorter entries match no
        // full-length name.
        return m_enableScanBroadcastNames && m_enableScanBroadcastNames->contains(deviceName.left(5));
    }
    return false;
}
