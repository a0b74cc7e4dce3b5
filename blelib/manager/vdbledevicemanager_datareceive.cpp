// The manager's measure-device map and data-receive service.

#include "vdbledevicemanager.h"

#include "blelib/codec/vdformatconverter.h"
#include "blelib/connector/vdbleconnector.h"
#include "blelib/engine/vdprotocolhandlecenter.h"
#include "blelib/profiles/vddeviceprofiles.h"
#include "blelib/workflow/vdprotocolclassifier.h"
#include "platform/timer.h"

using namespace std::chrono_literals;

namespace {
// The type number leads the key, so it is never empty: type 1 with broadcast id "ab12cd34" gives
// "1ab12cd34", upper-cased later on insertion. handleDataUploadModeScanResults rebuilds the same
// shape from an advertisement, so the two must change together. The device must not be null.
QString measureKey(const VDDeviceInfoPtr &device)
{
    // The id is chosen by the protocol type the device holds when it is added, so that has to be
    // set beforehand; the stored key is not recomputed later.
    const QString id = device->protocolType() == QLatin1String("A3_1") ? device->peripheralIdentifier()
                                                                         : device->broadcastId();
    return QString::number(device->deviceType()) + id;
}
} // namespace

bool VDBLEDeviceManager::addMeasureDevice(const VDDeviceInfoPtr &device)
{
    if (!device) {
        managerDebugMessage(QStringLiteral("Failed to add measure device,is nil.."), 1);
        return false;
    }
    addMeasuredDeviceToMap(device, measureKey(device));
    return true;
}

// Registers the device under an upper-case key, replacing an earlier entry with the same key. The
// map keeps the caller's object, not a snapshot, and the scan handler later writes the advertised
// protocol into it.
void VDBLEDeviceManager::addMeasuredDeviceToMap(const VDDeviceInfoPtr &device, const QString &key)
{
    if (key.isEmpty()) {
        managerDebugMessage(QStringLiteral("Error,failed to add measured device with key-%1").arg(key), 1);
        return;
    }
    const QString upper = key.toUpper();
    m_enableMeasureDeviceMap.insert(upper, device);
    // Each type is listed once. The list becomes the service filter at the next scan start, so a
    // new type added during a running scan is not picked up until then.
    if (!m_enableScanDeviceType.contains(device->deviceType()))
        m_enableScanDeviceType.append(device->deviceType());
    managerDebugMessage(QStringLiteral("add measured device with key-%1").arg(upper), 3);
}

// Replaces the whole registration. Without a list the call just empties the existing one; null
// entries in a list are skipped.
void VDBLEDeviceManager::setMeasureDeviceList(const std::optional<QList<VDDeviceInfoPtr>> &devices)
{
    if (!m_enableMeasureDeviceMap.isEmpty()) {
        m_enableMeasureDeviceMap.clear();
        m_enableScanDeviceType.clear();
    }
    if (!devices)
        return;
    // Needed even when the map was already empty, because deleteMeasureDevice removes devices but
    // leaves their types in this list.
    m_enableScanDeviceType.clear();
    for (const VDDeviceInfoPtr &device : *devices) {
        if (device)
            addMeasuredDeviceToMap(device, measureKey(device));
    }
}

// The caller does not give the type number that starts each key, so the match is on the key's end.
// For an A3_1 device that end is the peripheral identifier. One call removes at most one entry.
bool VDBLEDeviceManager::deleteMeasureDevice(const QString &broadcastId)
{
    if (broadcastId.isEmpty() || m_enableMeasureDeviceMap.isEmpty()) {
        managerDebugMessage(QStringLiteral("Failed to delete measure device,is nil..."), 1);
        return false;
    }
    const QString suffix = broadcastId.toUpper();
    for (auto it = m_enableMeasureDeviceMap.begin(); it != m_enableMeasureDeviceMap.end(); ++it) {
        if (it.key().endsWith(suffix)) {
            managerDebugMessage(QStringLiteral("delete measure device with key:%1").arg(it.key()), 3);
            // Erasing invalidates the iterator, so the function must return here and not go on
            // with the loop.
            m_enableMeasureDeviceMap.erase(it);
            return true;
        }
    }
    return false;
}

// Begins a session only from the Free state. From then on the scan, the upload and the next scan
// follow each other without the client until stopDataReceiveService.
bool VDBLEDeviceManager::startDataReceiveService(VDBleDataReceiveDelegate *delegate)
{
    if (!delegate || m_currentWorkStatus != Free) {
        managerDebugMessage(QStringLiteral("Failed to start data receive service for working status..."), 1);
        return false;
    }
    managerDebugMessage(
        QStringLiteral("try to start data receive service,device count(%1)").arg(m_enableMeasureDeviceMap.size()), 3);
    m_currentWorkStatus = DataReceive;
    m_dataReceiveDelegate = delegate;
    m_protocolHandleCenter->setBleProtocolDelegate(this);
    m_bleConnector->setBleConnectorDelegate(this);
    // Has to be cleared before the startup call, which does nothing while the flag is set, as it
    // is after a stop.
    m_disableStartDataReceive = false;
    m_restingDeviceKeys.clear();
    startupDataReceiveService();
    return true;
}

// Shared by the session start, the minute timer and the end of an upload. It leaves the work
// status alone, yet advertisements reach the upload handler only while that status is DataReceive.
void VDBLEDeviceManager::startupDataReceiveService()
{
    if (m_disableStartDataReceive)
        return;
    managerDebugMessage(QStringLiteral("successfuly to start up data receive service......"), 3);
    // Peripherals from the previous scan are forgotten, so an upload can only use one seen since
    // this start.
    m_vdPeripheralMap.clear();
    m_isDataReceiveServiceStart = true;
    m_bleConnector->setBleConnectorDelegate(this);
    if (m_bleConnector->isScanning())
        m_bleConnector->stopScan();
    // Computed again on every start, so types added since the last scan are covered.
    m_enableScanServices = VDDeviceProfiles::getGattServicesFromDeviceType(m_enableScanDeviceType);
    m_bleConnector->scanWithServices(m_enableScanServices);
    installRestartScanTimer();
}

void VDBLEDeviceManager::installRestartScanTimer()
{
    // Cancelling first keeps at most one timer alive, and each startup begins a full minute again.
    cancelRestartScanTimer();
    managerDebugMessage(QStringLiteral("install restart scan timer for 1 minute..."), 3);
    m_restartScanTimer = new Timer(this);
    connect(m_restartScanTimer, &Timer::timeout, this, [this] { restartScan(); });
    m_restartScanTimer->start(60s, false);
}

void VDBLEDeviceManager::cancelRestartScanTimer()
{
    if (!m_restartScanTimer)
        return;
    managerDebugMessage(QStringLiteral("cancel restart scan timer..."), 3);
    m_restartScanTimer->stop();
    // This can run inside the timer's own timeout, through restartScan and
    // startupDataReceiveService; deleting directly would destroy the object that is still
    // emitting.
    m_restartScanTimer->deleteLater();
    m_restartScanTimer = nullptr;
}

void VDBLEDeviceManager::restartScan()
{
    if (m_disableStartDataReceive) {
        managerDebugMessage(QStringLiteral("warning,can't restart scan with work status.. "), 3);
        cancelRestartScanTimer();
        return;
    }
    managerDebugMessage(QStringLiteral("stop and restart scan...."), 3);
    // Ends the rest of devices that already had their turn. As every finished upload starts a new
    // minute, a rest can last longer than 60 seconds when several devices upload in a row.
    m_restingDeviceKeys.clear();
    startupDataReceiveService();
}

bool VDBLEDeviceManager::stopDataReceiveService()
{
    managerDebugMessage(QStringLiteral("stop data receive service...."), 1);
    // Set before the task is interrupted: should that lead to a completion report,
    // startupDataReceiveService returns at once and no new scan begins.
    m_disableStartDataReceive = true;
    m_currentWorkStatus = Free;
    m_bleConnector->stopScan();
    m_protocolHandleCenter->interruptCurrentTask();
    cancelRestartScanTimer();
    return true;
}

// Turns an advertisement into an upload if the device is registered. idText finds the device and
// peripheralKey the peripheral: "0SCALE12345678" with type 1 gives peripheral key "SCALE12345678",
// id "12345678" and map key "112345678".
void VDBLEDeviceManager::handleDataUploadModeScanResults(const QString &broadcastName, const QString &serviceValue,
                                                         const QString &identifier, const QString &)
{
    if (m_enableMeasureDeviceMap.isEmpty())
        return;
    const QString protocol = VDDeviceProfiles::getProtocolTypeFromServices(serviceValue);
    const int deviceType = VDDeviceProfiles::getDeviceTypeFromServices(serviceValue);
    QString idText;
    QString peripheralKey;
    if (protocol == QLatin1String("GENERIC_FAT") || protocol == QLatin1String("KITCHEN_SCALE")) {
        idText = peripheralKey = broadcastName.mid(1);
    } else if (protocol == QLatin1String("A3_1")) {
        idText = peripheralKey = identifier;
    } else {
        // The id a search gives the band: the mode digit is no part of it.
        peripheralKey = broadcastName.mid(1);
        idText = broadcastIdOfDeviceName(peripheralKey);
    }
    const QString key = (QString::number(deviceType) + idText).toUpper();
    // A device that just finished keeps advertising; without this check it would be connected
    // again right after the scan resumes.
    if (m_restingDeviceKeys.contains(key))
        return;
    const VDDeviceInfoPtr device = m_enableMeasureDeviceMap.value(key);
    const ble::PeripheralPtr peripheral = getVdPeripheralWithKey(peripheralKey);
    // Unregistered devices nearby end here too, and the scan simply goes on.
    if (!device || !peripheral) {
        managerDebugMessage(QStringLiteral("get device by broadcastId(%1),has device ? (%2)")
                                .arg(idText,
                                     device ? VDFormatConverter::descriptionOf(
                                                  VDFormatConverter::dictionaryWithProperty(device.get()))
                                            : QStringLiteral("(null)")),
                            1);
        return;
    }
    managerDebugMessage(
        QStringLiteral("successfuly to get device from map by broadcastId(%1),device info %2")
            .arg(idText, VDFormatConverter::descriptionOf(VDFormatConverter::dictionaryWithProperty(device.get()))),
        3);
    initDeviceUserInfoSetting(device->deviceId());
    // The advertised protocol overrides the stored one, and must do so before the classifier
    // builds the step queue from this device.
    device->setProtocolType(protocol);
    const auto queue = VDProtocolClassifier::protocolProcesses(device, VDProtocolClassifier::Syncing,
                                                               getDeviceUserInfoSetting());
    // No timer may fire during the upload, as it would restart scanning in the middle of it.
    // bleProtocolDidDataReceiveComplete brings the timer back through startupDataReceiveService.
    cancelRestartScanTimer();
    m_bleConnector->stopScan();
    m_protocolHandleCenter->setBleProtocolDelegate(this);
    // Recorded before the hand-over so that the completion report knows which key to put to rest.
    m_syncingDeviceKey = key;
    m_protocolHandleCenter->uploadingWithDevice(device, peripheral, queue, 0);
}

// A result of 1 means success and drops the user info held for the device; any other result keeps
// it. The device rests in both cases, so a failing one is not retried until restartScan.
void VDBLEDeviceManager::bleProtocolDidDataReceiveComplete(quint64 result, const QString &deviceId)
{
    if (result == 1)
        m_productUserInfoMap.remove(deviceId.toUpper());
    else
        managerDebugMessage(QStringLiteral("Failed to upload data..."), 1);
    if (!m_syncingDeviceKey.isEmpty()) {
        managerDebugMessage(QStringLiteral("device %1 waits for the next scan restart").arg(m_syncingDeviceKey), 3);
        m_restingDeviceKeys.insert(m_syncingDeviceKey);
        m_syncingDeviceKey.clear();
    }
    // In connect mode the scan loop must not take over the connector.
    if (m_currentWorkStatus == ConnectMode) {
        managerDebugMessage(QStringLiteral("disconnect un handler..."), 1);
        return;
    }
    startupDataReceiveService();
}
