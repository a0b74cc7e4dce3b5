/*
 * Checks a client's request, then gives the engine the device, its known peripheral and a queue of
 * steps; the engine works through the connector it shares with the manager. m_currentWorkStatus
 * records which operation is running, and pairing starts from Free alone. Settings without a
 * device id go to the engine at once, while those with one wait in per-device maps until
 * initDeviceUserInfoSetting loads them. Power reports update the Bluetooth state and restart a
 * running data-receive service after an outage. Optional delegate methods have empty bodies here,
 * so a client overrides just those it needs.
 */
#include "vdbledevicemanager.h"

#include "blelib/bodycomposition/vdfatparser.h"
#include "blelib/codec/vdformatconverter.h"
#include "blelib/connector/vdbleconnector.h"
#include "blelib/engine/vdprotocolhandlecenter.h"
#include "blelib/log/bledebuglogger.h"
#include "blelib/workflow/vdprotocolclassifier.h"
#include "platform/ble/qtcentral.h"
#include "platform/timer.h"

VDBlePairingDelegate::~VDBlePairingDelegate() = default;
void VDBlePairingDelegate::bleManagerDidDiscoverUserList(const QMap<quint64, QString> &) {}
void VDBlePairingDelegate::bleManagerDidReceiveWeightDataWithOperatingMode2(const VDWeightData &) {}

VDBleDataReceiveDelegate::~VDBleDataReceiveDelegate() = default;
void VDBleDataReceiveDelegate::bleManagerDidReceiveWeightMeasuredData(const VDWeightData &) {}
void VDBleDataReceiveDelegate::bleManagerDidReceivePedometerMeasuredData(const VDPedometerData &) {}
void VDBleDataReceiveDelegate::bleManagerDidReceiveSphygmometerMeasuredData(const VDSphygmometerData &) {}
void VDBleDataReceiveDelegate::bleManagerDidReceiveHeightMeasuredData(const VDHeightData &) {}
void VDBleDataReceiveDelegate::bleManagerDidReceiveWeightAppendMeasuredData(const VDWeightAppendData &) {}
void VDBleDataReceiveDelegate::bleManagerDidReceiveProductUserInfo(const VDProductUserInfo &) {}
void VDBleDataReceiveDelegate::bleManagerDidWriteSuccessForProductUserInfo(const QString &, const QString &) {}
void VDBleDataReceiveDelegate::bleManagerDidWriteSuccessForPedometerUserInfo(const QString &, const QString &) {}
void VDBleDataReceiveDelegate::bleManagerDidWriteSuccessForAlarmClock(const QString &, const QString &) {}
void VDBleDataReceiveDelegate::bleManagerDidDiscoveredDeviceInfo(const VDDeviceInfoPtr &) {}
void VDBleDataReceiveDelegate::bleManagerDidReceiveKitchenScaleMeasuredData(const VDKitchenScaleData &) {}
void VDBleDataReceiveDelegate::bleManagerDidConnectStateChange(int, const QString &) {}
void VDBleDataReceiveDelegate::bleManagerDidReceivePedometerMeasuredDataForA4(const QList<VDPedometerData> &, int) {}
void VDBleDataReceiveDelegate::bleManagerDidReceivePedometerSleepInfoForA4(const QList<VDPedometerData> &) {}

VDDeviceConnectDelegate::~VDDeviceConnectDelegate() = default;
void VDDeviceConnectDelegate::bleManagerDidConnectStateChange(int) {}
void VDDeviceConnectDelegate::bleManagerDidWaitingForStartMeasuring(const QString &) {}
void VDDeviceConnectDelegate::bleManagerDidReceiveBloodPressureMeasuredData(const VDSphygmometerData &) {}

VDBLEDeviceManager::VDBLEDeviceManager(ble::Central *central, QObject *parent)
    : QObject(parent)
    , m_versionName(QStringLiteral("V3.0.2"))
{
    // Made as a child, so Qt deletes it together with the manager.
    if (!central)
        central = m_ownCentral = new ble::QtCentral(this);
    m_bleConnector = new VDBleConnector(central, this);
    m_bleConnector->checkBluetoothStatus(this);
    // The manager and the engine share the one connector.
    m_protocolHandleCenter = new VDProtocolHandleCenter(this);
    m_protocolHandleCenter->setBleConnector(m_bleConnector);
    m_protocolHandleCenter->setBleProtocolDelegate(this);
}

VDBLEDeviceManager::~VDBLEDeviceManager()
{
    // The connector's events may belong to the engine at this moment, so just the manager's own
    // registration is removed. Connector and engine are children, deleted by ~QObject after this
    // body: both pointers are still valid here, and neither keeps a delegate pointer to a manager
    // that is already gone.
    if (m_bleConnector->bleConnectorDelegate() == this)
        m_bleConnector->setBleConnectorDelegate(nullptr);
    m_protocolHandleCenter->setBleProtocolDelegate(nullptr);
}

VDBLEDeviceManager *VDBLEDeviceManager::defaultVdBleManager(const CentralFactory &makeCentral)
{
    // A static local is initialised once, even with several threads calling, so makeCentral is
    // ignored on later calls. The manager is never deleted.
    static VDBLEDeviceManager *manager = [&makeCentral] {
        // The factory gets no parent because the manager does not exist yet; the central is
        // adopted right after the manager is made.
        ble::Central *central = makeCentral ? makeCentral(nullptr) : nullptr;
        auto *made = new VDBLEDeviceManager(central);
        if (central)
            central->setParent(made);
        return made;
    }();
    return manager;
}

void VDBLEDeviceManager::setCentral(ble::Central *central)
{
    m_bleConnector->setCentral(central);
}

void VDBLEDeviceManager::managerDebugMessage(const QString &message, int level) const
{
    BleDebugLogger::object(this, message, level);
}

void VDBLEDeviceManager::setDebugModeWithPermissions(const QString &permissions)
{
    BleDebugLogger::setDebugModeWithPermissions(permissions);
}

// Holds one block at a time: a new one replaces the last, and an empty one is ignored, leaving the
// last in place.
void VDBLEDeviceManager::checkBluetoothStatus(std::function<void(bool, bool)> block)
{
    if (!block)
        return;
    m_checkBleStatusCompletionBlock = std::move(block);
    m_bleConnector->checkBluetoothStatus(this);
}

// Records the power state, tells the waiting block, then restarts the data-receive service if
// Bluetooth went off and came back while it ran.
void VDBLEDeviceManager::bleConnectorDidBluetoothStatusChange(int state)
{
    m_currentBleStatus = state;
    // States other than off and on leave the flag at its last value, so the block's two arguments
    // can differ: on followed by a resetting state gives (false, true).
    if (state == int(ble::ManagerState::PoweredOff))
        m_isBluetoothPowerOn = false;
    else if (state == int(ble::ManagerState::PoweredOn))
        m_isBluetoothPowerOn = true;
    if (m_checkBleStatusCompletionBlock)
        m_checkBleStatusCompletionBlock(state == int(ble::ManagerState::PoweredOn), m_isBluetoothPowerOn);
    if (m_currentWorkStatus != DataReceive)
        return;
    if (state == int(ble::ManagerState::PoweredOff)) {
        // Remembers the outage, so that a power-on report without an earlier power-off does not
        // restart a running service.
        m_bleStatusChangeFlag = true;
    } else if (state == int(ble::ManagerState::PoweredOn) && m_bleStatusChangeFlag) {
        // Bluetooth came back while the service ran: start it afresh.
        m_bleStatusChangeFlag = false;
        stopDataReceiveService();
        // Set after the stop, so that whatever the stop leaves behind, the startup begins in
        // service status, with starting enabled and no device resting.
        m_currentWorkStatus = DataReceive;
        m_disableStartDataReceive = false;
        m_restingDeviceKeys.clear();
        startupDataReceiveService();
    }
}

// Starts a pairing. The checks come before any change of state, so a refusal leaves the manager as
// it was. True means the engine was given the task; the outcome comes later through the delegate.
bool VDBLEDeviceManager::pairWithVdDeviceInfo(const VDDeviceInfoPtr &device, VDBlePairingDelegate *delegate)
{
    if (!device || !delegate) {
        managerDebugMessage(QStringLiteral("Failed to pair device for nil...."), 1);
        return false;
    }
    if (!m_vdDeviceTypeRange.contains(device->deviceType()) || device->deviceName().isEmpty()) {
        managerDebugMessage(QStringLiteral("Failed to pair device,for device info invalid,deviceName = %1, deviceType = %2")
                                .arg(device->deviceName())
                                .arg(device->deviceType()),
                            1);
        return false;
    }
    if (m_currentWorkStatus != Free) {
        managerDebugMessage(QStringLiteral("Failed to pair device,because of current work status"), 1);
        return false;
    }
    // A scan restart still pending from the service must not fire in the middle of the pairing.
    cancelRestartScanTimer();
    m_currentWorkStatus = PairingStatus;
    m_pairedDelegate = delegate;
    m_protocolHandleCenter->setBleProtocolDelegate(this);
    // Done before the queue is built and the engine starts, so both get the record with its
    // broadcast id.
    device->setBroadcastId(checkingCustomBroadcastID(device->deviceName(), device->deviceType()));
    // The peripheral map is searched by peripheral identifier for A3_1 devices and by device name
    // for the rest.
    const QString key = device->protocolType() == QLatin1String("A3_1") ? device->peripheralIdentifier()
                                                                          : device->deviceName();
    const ble::PeripheralPtr peripheral = getVdPeripheralWithKey(key);
    const auto queue = VDProtocolClassifier::protocolProcesses(device, VDProtocolClassifier::Pairing,
                                                               getDeviceUserInfoSetting());
    // The last argument is the reconnect count: 0 for a new task, while the engine's own retries
    // pass their attempt number.
    m_protocolHandleCenter->pairingWithDevice(device, peripheral, queue, 0);
    return true;
}

bool VDBLEDeviceManager::bindingDeviceUsers(quint64 userNumber, const QString &userName)
{
    // User numbers start at 1. The name length counts UTF-16 units: 16 plain letters pass and 17
    // are refused, while a character outside the basic plane, such as most emoji, counts as two.
    if (userNumber == 0 || userName.isEmpty() || userName.size() > 16) {
        managerDebugMessage(QStringLiteral("Failed to binding device user with userNumber(%1),and userName(%2)")
                                .arg(userNumber)
                                .arg(userName),
                            1);
        return false;
    }
    managerDebugMessage(
        QStringLiteral("binding device user with userNumber(%1),and userName(%2)").arg(userNumber).arg(userName), 3);
    m_protocolHandleCenter->bindingDeviceUsers(userNumber, userName);
    return true;
}

void VDBLEDeviceManager::cancelPairingProcess()
{
    if (m_currentWorkStatus != PairingStatus)
        return;
    managerDebugMessage(QStringLiteral("cancel pairing process,now..."), 1);
    // Freed before the interrupt, so a report the engine makes during it finds the manager no
    // longer pairing.
    m_currentWorkStatus = Free;
    m_protocolHandleCenter->interruptCurrentTask();
}

bool VDBLEDeviceManager::startMeasuring()
{
    return m_protocolHandleCenter->writeCommandToStartMeasuring();
}

bool VDBLEDeviceManager::connectDevice(const VDDeviceInfoPtr &device, VDDeviceConnectDelegate *delegate)
{
    // Connect mode takes just COMMAND_START devices that already have a broadcast id, since the
    // peripheral is looked up by that id below.
    if (!device || device->broadcastId().isEmpty() || device->protocolType() != QLatin1String("COMMAND_START"))
        return false;
    // A null delegate is accepted: its weak holder has an empty token, so get() gives nothing.
    m_deviceConnectDelegate = delegate;
    m_protocolHandleCenter->setBleProtocolDelegate(this);
    m_currentWorkStatus = ConnectMode;
    const ble::PeripheralPtr peripheral = getVdPeripheralWithKey(device->broadcastId());
    // Connect mode has no queue of its own; it runs the sync steps through the engine's upload
    // path.
    const auto queue = VDProtocolClassifier::protocolProcesses(device, VDProtocolClassifier::Syncing,
                                                               getDeviceUserInfoSetting());
    m_protocolHandleCenter->uploadingWithDevice(device, peripheral, queue, 0);
    return true;
}

VDWeightAppendData VDBLEDeviceManager::parseAdiposeDataWithResistance(double resistance, double userHeight,
                                                                      double userWeight, int userAge, int userSex)
{
    VDWeightAppendData data;
    // Truncated toward zero; a resistance beyond the 32-bit range is clamped rather than overflowing.
    const qint32 imp = qint32(qBound(-2147483648.0, resistance, 2147483647.0));
    data.setBodywaterRatio(float(VDFatParser::waterByHeigth(userHeight, userWeight, imp, userSex)));
    // The order matters from here: muscle is worked out from the fat ratio, and bone density and
    // basal metabolism from the muscle ratio, each read back from data. Water depends on none of
    // them.
    data.setBodyFatRatio(float(VDFatParser::fatByHeigth(userHeight, userWeight, imp, userAge, userSex)));
    data.setMuscleMassRatio(float(VDFatParser::muscleByWeight(userWeight, data.bodyFatRatio(), userSex)));
    data.setBoneDensity(float(VDFatParser::boneByMuscl(data.muscleMassRatio(), userSex)));
    data.setBasalMetabolism(
        float(VDFatParser::basalMetabolismByMuscl(data.muscleMassRatio(), userWeight, userAge, userSex)));
    return data;
}

// Stores the settings for one device, or for the engine directly when they carry no device id. An
// empty optional is refused, so it cannot be used to clear a setting.
bool VDBLEDeviceManager::setPedometerUserInfo(const std::optional<VDPedometerUserInfo> &userInfo)
{
    if (!userInfo) {
        managerDebugMessage(QStringLiteral("Failed to set pedometer user info...(null)"), 1);
        return false;
    }
    // Keys are upper-cased here and on lookup, so "a1b2" and "A1B2" share one entry and the later
    // call replaces the earlier.
    if (userInfo->deviceId().isEmpty())
        m_protocolHandleCenter->setPedometerUserInfo(userInfo);
    else
        m_pedometerUserInfoMap.insert(userInfo->deviceId().toUpper(), *userInfo);
    return true;
}

bool VDBLEDeviceManager::setPedometerAlarmClock(const std::optional<VDPedometerAlarmClock> &alarmClock)
{
    if (!alarmClock) {
        managerDebugMessage(QStringLiteral("Failed to set pedometer alarm clock...(null)"), 1);
        return false;
    }
    // The engine's copy is cleared by its releaseResources, whereas an entry in the map stays for
    // later tasks of that device.
    if (alarmClock->deviceId().isEmpty())
        m_protocolHandleCenter->setAlarmClock(alarmClock);
    else
        m_pedometerAlarmClockMap.insert(alarmClock->deviceId().toUpper(), *alarmClock);
    return true;
}

bool VDBLEDeviceManager::setProductUserInfo(const std::optional<VDProductUserInfo> &userInfo)
{
    if (!userInfo) {
        managerDebugMessage(QStringLiteral("Failed to set product user info...(null)"), 1);
        return false;
    }
    // Without an id the value replaces the engine's current one, whichever device that was loaded
    // for.
    if (userInfo->deviceId().isEmpty())
        m_protocolHandleCenter->setLocalProductUserInfo(userInfo);
    else
        m_productUserInfoMap.insert(userInfo->deviceId().toUpper(), *userInfo);
    return true;
}

bool VDBLEDeviceManager::setVibrationVoice(const std::optional<VDVibrationVoice> &vibrationVoice)
{
    if (!vibrationVoice) {
        managerDebugMessage(QStringLiteral("Failed to set vibration voice...(null)"), 1);
        return false;
    }
    if (vibrationVoice->deviceId().isEmpty())
        m_protocolHandleCenter->setVibrationVoice(vibrationVoice);
    else
        m_vibrationVoiceMap.insert(vibrationVoice->deviceId().toUpper(), *vibrationVoice);
    return true;
}

// Gathers the engine's current settings for building a step queue. Per-device settings appear here
// just when initDeviceUserInfoSetting has loaded them first; those not set stay empty.
VDDeviceUserInfoSetting VDBLEDeviceManager::getDeviceUserInfoSetting() const
{
    VDDeviceUserInfoSetting settings;
    settings.productUserInfo = m_protocolHandleCenter->localProductUserInfo();
    settings.vibrationVoice = m_protocolHandleCenter->vibrationVoice();
    settings.pedometerUserInfo = m_protocolHandleCenter->pedometerUserInfo();
    settings.alarmClock = m_protocolHandleCenter->alarmClock();
    return settings;
}

// Loads a device's stored settings into the engine. A kind with no entry for this device is not
// reset, so the value the engine already holds stays in force.
void VDBLEDeviceManager::initDeviceUserInfoSetting(const QString &deviceId)
{
    const QString key = deviceId.toUpper();
    if (m_productUserInfoMap.contains(key))
        m_protocolHandleCenter->setLocalProductUserInfo(m_productUserInfoMap.value(key));
    if (m_vibrationVoiceMap.contains(key))
        m_protocolHandleCenter->setVibrationVoice(m_vibrationVoiceMap.value(key));
    if (m_pedometerUserInfoMap.contains(key))
        m_protocolHandleCenter->setPedometerUserInfo(m_pedometerUserInfoMap.value(key));
    if (m_pedometerAlarmClockMap.contains(key))
        m_protocolHandleCenter->setAlarmClock(m_pedometerAlarmClockMap.value(key));
}

bool VDBLEDeviceManager::isRestartScanTimerArmed() const
{
    // False both before a timer has been made and when the existing one is no longer running.
    return m_restartScanTimer && m_restartScanTimer->isValid();
}

#include "moc_vdbledevicemanager.cpp"
