/*
 * Runs one pairing or sync task at a time as a queue of protocol steps over a BLE link. A task
 * begins with pairingWithDevice or uploadingWithDevice, which validate the request, set the
 * working status and hand the queue to startTask. handleProtocolWorkingflow then carries out the
 * current step, and after a command write handleCallbackEventsForCommandWriteSuccess decides
 * whether to run the next step or pause on it. Two pauses are ended by the caller:
 * bindingDeviceUsers supplies the user, and writeCommandToStartMeasuring releases a measurement.
 * The steps share the current message, the current directive and the working status, so these must
 * be set before a step runs.
 */
#include "vdprotocolhandlecenter.h"

#include "blelib/codec/vdformatconverter.h"
#include "blelib/commands/vdblecommandprofiles.h"
#include "blelib/connector/vdbleconnector.h"
#include "blelib/log/bledebuglogger.h"
#include "blelib/profiles/vddeviceprofiles.h"
#include "blelib/workflow/vdprotocolworkflow.h"
#include "platform/timer.h"
#include "vdprotocolhandlecenterdelegate.h"

namespace {
// 16-bit value of the one characteristic that commands are written to;
// handleWriteCommandToPeripheral looks it up among the discovered ones.
constexpr quint16 kCommandCharacteristic = 0x8A81;
} // namespace

VDProtocolHandleCenterDelegate::~VDProtocolHandleCenterDelegate() = default;
// The default bodies are empty, so a receiver overrides just the events it uses and the others are
// dropped.
void VDProtocolHandleCenterDelegate::bleProtocolDidWorkStatusChange(qint64) {}
void VDProtocolHandleCenterDelegate::bleProtocolDidDiscoverdUserlist(const QMap<quint64, QString> &) {}
void VDProtocolHandleCenterDelegate::bleProtocolDidDiscoverdProductUserInfo(const VDProductUserInfo &) {}
void VDProtocolHandleCenterDelegate::bleProtocolDidPairedResults(const VDDeviceInfoPtr &, qint64) {}
void VDProtocolHandleCenterDelegate::bleProtocolDidReceiveMeasuredData(const QByteArray &, qint64,
                                                                       const VDDeviceInfoPtr &)
{
}
void VDProtocolHandleCenterDelegate::bleProtocolDidDataReceiveComplete(quint64, const QString &) {}
void VDProtocolHandleCenterDelegate::bleProtocolDidWriteSuccessForUserInfo(const QString &, const QString &, int) {}
void VDProtocolHandleCenterDelegate::bleProtocolDidDiscoverdDeviceInfo(const VDDeviceInfoPtr &) {}
void VDProtocolHandleCenterDelegate::bleProtocolDidConnectStatusChange(int, const QString &) {}
void VDProtocolHandleCenterDelegate::bleProtocolDidWaitingForCommandToStartMeasuring(const QString &) {}

VDProtocolHandleCenter::VDProtocolHandleCenter(QObject *parent)
    : QObject(parent)
{
}

VDProtocolHandleCenter::~VDProtocolHandleCenter()
{
    // The connector keeps a plain pointer, which would dangle after this object is gone. The slot
    // changes hands, so it is cleared only while it still points here; otherwise another receiver
    // would be cut off.
    if (m_bleConnector && m_bleConnector->bleConnectorDelegate() == this)
        m_bleConnector->setBleConnectorDelegate(nullptr);
}

void VDProtocolHandleCenter::debugMessage(const QString &message, int level) const
{
    BleDebugLogger::object(this, message, level);
}

QString VDProtocolHandleCenter::currentStepName() const
{
    // Names the last step entered: getNextWorkingflow leaves m_currentWorkingflow as it is when
    // the queue runs out.
    return VDProtocolWorkflow::enumToString(m_currentWorkingflow);
}

bool VDProtocolHandleCenter::isPairingTimeoutArmed() const
{
    return m_pairingTimesoutTimer && m_pairingTimesoutTimer->isValid();
}

void VDProtocolHandleCenter::pairingWithDevice(const VDDeviceInfoPtr &device, const ble::PeripheralPtr &peripheral,
                                               const std::optional<VDProtocolQueue> &protocolProcesses, quint64 count)
{
    // The working status is the lock that keeps tasks from overlapping, so this test comes before
    // any member is changed.
    if (m_currentWorkingStatus != Idle) {
        // Only the refused request is answered; the running task goes on untouched.
        debugMessage(QStringLiteral("Error,failed to pairing device for working status...."), 1);
        if (m_delegate)
            m_delegate->bleProtocolDidPairedResults(nullptr, 2);
        return;
    }
    if (!device || !peripheral || !protocolProcesses) {
        debugMessage(QStringLiteral("Error,failed to pairing device for invalid parameter...."), 1);
        // The flag may still be set from the previous task, and startTask, which normally clears
        // it, is not reached on this path.
        m_resultReported = false;
        cancelPairingProcess();
        return;
    }
    debugMessage(QStringLiteral("pairing device with name:%1").arg(device->deviceName()), 1);
    // handleWriteSuccessForUserInfo clears these flags only when the device matches the stored
    // user info, so one left over from an earlier task could give a later write the wrong type.
    m_doneOfWritePedometerUserInfo = false;
    m_doneOfWriteAlarmClock = false;
    updateBleManagerWorkStatus(2);
    // Must be set before startTask, which arms the pairing timeout only in this status and may run
    // steps that branch on it.
    m_currentWorkingStatus = Pairing;
    m_currentConnectedDevice = device;
    // The broadcast id step goes on only once a random number has arrived, so one received in an
    // earlier pairing must not count for this one.
    m_isReceivedRandomNumber = false;
    m_isWrittenBroadcastId = false;
    m_userListDictionary.clear();
    // The user stays 0 and unnamed until bindingDeviceUsers supplies one.
    m_localUesrNumber = 0;
    m_localUserName = QString();
    startTask(peripheral, *protocolProcesses, count);
}

void VDProtocolHandleCenter::uploadingWithDevice(const VDDeviceInfoPtr &device, const ble::PeripheralPtr &peripheral,
                                                 const std::optional<VDProtocolQueue> &protocolProcesses,
                                                 quint64 count)
{
    if (m_currentWorkingStatus != Idle) {
        debugMessage(QStringLiteral("Error,failed to uploading for working status...."), 1);
        // The refusal names the device of the running task, the one a sync result is always about.
        if (m_delegate)
            m_delegate->bleProtocolDidDataReceiveComplete(
                2, m_currentConnectedDevice ? m_currentConnectedDevice->deviceId() : QString());
        return;
    }
    if (!device || !peripheral || !protocolProcesses) {
        debugMessage(QStringLiteral("Error,failed to uploading for invalid parameter...."), 1);
        // The device becomes the current one although the request fails, so that the failure
        // concerns this request and not the device of an earlier task.
        if (device)
            m_currentConnectedDevice = device;
        m_resultReported = false;
        cancelDataUploadProcess();
        return;
    }
    // Only a sync passes this check. A pairing skips it, since a device may get its broadcast id
    // only while pairing.
    if (!checkConnectingConstraints(device)) {
        // Declined: reported as a failed sync, so that the data-receive service scans again.
        m_currentConnectedDevice = device;
        m_resultReported = false;
        // 2 is the failure code, the same one the busy refusal above uses; a completed sync
        // reports 1.
        handleDataUploadResults(2);
        return;
    }
    // The work status is 4 for a COMMAND_START sync and 3 for other syncs, while a pairing uses 2
    // and an interrupted task returns to 0.
    updateBleManagerWorkStatus(device->protocolType() == QLatin1String("COMMAND_START") ? 4 : 3);
    debugMessage(QStringLiteral("uploading device with name:%1").arg(device->deviceName()), 1);
    m_currentWorkingStatus = Syncing;
    m_currentConnectedDevice = device;
    m_doneOfWritePedometerUserInfo = false;
    m_doneOfWriteAlarmClock = false;
    startTask(peripheral, *protocolProcesses, count);
}

// Puts the per-task state in order and runs the first step. The caller must already have set the
// working status and the current device, because the first step may run before this returns.
void VDProtocolHandleCenter::startTask(const ble::PeripheralPtr &peripheral, const VDProtocolQueue &queue,
                                       quint64 count)
{
    // The slot is taken before the first step, since connection events go to whichever delegate
    // holds it at that moment.
    if (m_bleConnector)
        m_bleConnector->setBleConnectorDelegate(this);
    // The connect step reads the peripheral from this member, as a step receives nothing but its
    // directive.
    m_reconnectPeripheral = peripheral;
    m_reconnectCount = count;
    m_resultReported = false;
    m_currentProtocolMessageQueue = queue;
    // The working queue is used up as the task proceeds; this copy keeps the full list of steps.
    m_protocolMessageQueueCopy = queue;
    // Emptied because the read-info and set-notify steps take the head of these queues, and an
    // entry from an earlier link would be used on the new one.
    m_deviceInfoCharacteristicQueue.clear();
    m_notifyCharacteristicQueue.clear();
    m_currentInfoCharacteristic.reset();
    m_currentNotifyCharacteristic.reset();
    // Characteristics of an earlier link must not receive this task's commands.
    m_vdDeviceCharacteristics.clear();
    m_doneOfReadDeviceInfo = false;
    m_doneOfSetNotify = false;
    // Only a pairing started with count 0 arms the timeout here; with a higher count, or for a
    // sync, this line leaves the timer alone.
    if (count == 0 && m_currentWorkingStatus == Pairing)
        installPairingTimesoutTimer();
    m_currentProtocolMessage = QueueAdditions::dequeue(m_currentProtocolMessageQueue);
    // With an empty queue there is no message, and the directive becomes 0, the value
    // getNextWorkingflow also returns when no step is left.
    m_currentWorkingflow = m_currentProtocolMessage ? m_currentProtocolMessage->operatingDirective : 0;
    handleProtocolWorkingflow(m_currentWorkingflow);
}

// Decides whether a sync may connect. Three services are accepted without a password; any other
// needs both a password and a known service. So 0x78A2 with an empty password passes, while
// service 0 fails even with a password.
bool VDProtocolHandleCenter::checkConnectingConstraints(const VDDeviceInfoPtr &device)
{
    if (!device) {
        debugMessage(QStringLiteral("Error ! failed to connect peripheral,for null"), 1);
        return false;
    }
    const quint16 service = VDDeviceProfiles::getServiceUuidByDeviceType(device->deviceType(), device->protocolType());
    if (service == 0x780A || service == 0x78A2 || service == 0x78E9)
        return true;
    if (!device->password().isEmpty() && service != 0)
        return true;
    // The password itself never reaches the log: only whether there is one.
    debugMessage(QStringLiteral("Error ! failed to connect peripheral,for password(%1),deviceType(%2),broadcastId(%3),"
                                "service(%4),protocol(%5)")
                     .arg(device->password().isEmpty() ? QStringLiteral("(null)") : QStringLiteral("(set)"))
                     .arg(device->deviceType())
                     .arg(device->broadcastId())
                     .arg(service)
                     .arg(device->protocolType()),
                 1);
    return false;
}

// Moves to the next step without running it, which lets a caller pause there. The current message
// stays at the head of the queue while its step is in progress: with B current in [B, C],
// removeOne leaves [C] and C becomes current. One call later the queue is empty, the message is
// null and 0 is returned, while m_currentWorkingflow still holds C's directive.
int VDProtocolHandleCenter::getNextWorkingflow()
{
    if (m_currentProtocolMessageQueue.isEmpty())
        return 0;
    m_currentProtocolMessageQueue.removeOne(m_currentProtocolMessage);
    m_currentProtocolMessage = QueueAdditions::peekqueue(m_currentProtocolMessageQueue);
    if (!m_currentProtocolMessage) {
        debugMessage(QStringLiteral("Done! no next operating directive"), 1);
        return 0;
    }
    m_currentWorkingflow = m_currentProtocolMessage->operatingDirective;
    debugMessage(QStringLiteral("next step is :%1").arg(currentStepName()), 3);
    return m_currentWorkingflow;
}

// Steps that send nothing call this again from within handleProtocolWorkingflow, so several can
// pass in one call. When no step is left, the directive passed on is 0.
void VDProtocolHandleCenter::advanceAndRun()
{
    handleProtocolWorkingflow(getNextWorkingflow());
}

// Carries out one step. Those that use the link return at once, and the task continues from a
// later event. The command data comes from the current message and not from the argument, so both
// must describe the same step.
void VDProtocolHandleCenter::handleProtocolWorkingflow(int directive)
{
    // Held in a local before any branch advances the queue; it is empty when there is no current
    // message.
    const QByteArray data = m_currentProtocolMessage ? m_currentProtocolMessage->commandData : QByteArray();
    switch (directive) {
    case OPERATING_CONNECT_DEVICE:
        debugMessage(QStringLiteral("try to connect device...."), 3);
        if (m_bleConnector)
            m_bleConnector->connectPeripheral(m_reconnectPeripheral);
        return;
    case OPERATING_READ_DEVICE_INFO:
        // With nothing to read the link is ended; this step is not skipped as the optional write
        // steps are.
        if (m_deviceInfoCharacteristicQueue.isEmpty()) {
            cancelDeviceConnected();
            return;
        }
        m_currentInfoCharacteristic = m_deviceInfoCharacteristicQueue.first();
        handleReadDeviceInfoWithCharacteristic(m_currentInfoCharacteristic);
        return;
    // Running one of these sends nothing and moves straight on. Any waiting happens before such a
    // step is run, as after the time write of a COMMAND_START device.
    case OPERATING_RECEIVE_PASSWORD:
    case OPERATING_RECEIVE_RANDOM_NUMBER:
    case OPERATING_WRITE_START_MEASURE_COMMAND_TO_DEVICE:
        advanceAndRun();
        return;
    case OPERATING_SET_NOTIFY_FOR_CHARACTERISTICS:
        if (m_notifyCharacteristicQueue.isEmpty()) {
            cancelDeviceConnected();
            return;
        }
        m_currentNotifyCharacteristic = m_notifyCharacteristicQueue.first();
        handleSetNotifyWithCharacteristic(m_currentNotifyCharacteristic);
        return;
    // A pairing may make up a missing broadcast id, but a sync may not: the device would not know
    // a new one, so the link is ended.
    case OPERATING_WRITE_BROADCAST_ID: {
        const QString id = m_currentConnectedDevice ? m_currentConnectedDevice->broadcastId() : QString();
        if (m_currentWorkingStatus == Pairing)
            handleWriteCommandToPeripheral(id.isEmpty() ? getDefaultBroadcastId()
                                                        : VDBleCommandProfiles::getBroadcastIdCommand(id));
        else if (m_currentWorkingStatus == Syncing && !id.isEmpty())
            handleWriteCommandToPeripheral(VDBleCommandProfiles::getBroadcastIdCommand(id));
        else if (m_currentWorkingStatus == Syncing)
            cancelDeviceConnected();
        return;
    }
    case OPERATING_WRITE_XOR_RESULTS: {
        const QString password = m_currentConnectedDevice ? m_currentConnectedDevice->password() : QString();
        // The answer is computed from the password and the received random number, so without a
        // password there is nothing to send.
        if (password.isEmpty()) {
            cancelDeviceConnected();
            return;
        }
        handleWriteCommandToPeripheral(VDBleCommandProfiles::getXorResultsCommand(password, m_randomNumber));
        return;
    }
    case OPERATING_WRITE_BIND_USER_NUMBER: {
        const QByteArray command = VDBleCommandProfiles::getBindingUserNameCommand(m_localUesrNumber, m_localUserName);
        // The number is also recorded on the device object, so that it agrees with what the
        // command tells the peripheral.
        if (m_currentConnectedDevice)
            m_currentConnectedDevice->setDeviceUserNumber(m_localUesrNumber);
        handleWriteCommandToPeripheral(command);
        return;
    }
    case OPERATING_WRITE_USER_INFO:
        if (m_currentWorkingStatus == Pairing) {
            if (!data.isEmpty() && m_localProductUserInfo) {
                // The number chosen during this pairing must be set first, because the command
                // bytes are built from the object on the next line.
                m_localProductUserInfo->setUserNumber(m_localUesrNumber);
                handleWriteCommandToPeripheral(m_localProductUserInfo->userInfoCommandData());
            } else if (!data.isEmpty()) {
                handleWriteCommandToPeripheral(data);
            } else {
                // Fallback when the step has no data: two fixed bytes and the low byte of the user
                // number. User 2 gives 51 00 02, and user 258 (0x102) gives the same bytes.
                const char bytes[] = {char(0x51), char(0x00), char(m_localUesrNumber & 0xFF)};
                // The length must be given: the second byte is zero, and a construction without it
                // would stop there.
                handleWriteCommandToPeripheral(QByteArray(bytes, 3));
            }
        } else if (!data.isEmpty()) {
            handleWriteCommandToPeripheral(data);
        } else {
            advanceAndRun();
        }
        return;
    // These writes are optional: a step without data is skipped and the task goes on.
    case OPERATING_WRITE_ALARM_CLOCK:
    case OPERATING_WRITE_VIBRATION_VOICE:
    case OPERATING_WRITE_USER_MESSAGE_TO_PEDOMETER:
    case OPERATING_WRITE_CURRENT_STATE_TO_PEDOMETER:
    case OPERATING_WRITE_TARGET_STATE_TO_PEDOMETER:
    case OPERATING_WRITE_UNIT_CONVERSION_TO_PEDOMETER:
        if (!data.isEmpty())
            handleWriteCommandToPeripheral(data);
        else
            advanceAndRun();
        return;
    // Unlike the optional writes above, these must have data: an empty command makes
    // handleWriteCommandToPeripheral end the link.
    case OPERATING_WRITE_UTC_TIME:
    case OPERATING_WRITE_DISCONNECT:
        handleWriteCommandToPeripheral(data);
        return;
    case OPERATING_PAIRED_RESULTS_PROCESS: {
        debugMessage(QStringLiteral("Done ! successfully paired...."), 1);
        // Stopped first, so that the timeout cannot fire on a pairing that has already succeeded.
        cancelPairingTimesoutTimer();
        if (m_bleConnector)
            m_bleConnector->disConnectPeripheral();
        releaseResources();
        // 1 means success. It is reported last, after the disconnect has been requested and the
        // resources released.
        handlePairedResults(m_currentConnectedDevice, 1);
        return;
    }
    // Ends a sync in the same order as a pairing; there is no timeout to cancel because startTask
    // arms it only for a pairing.
    case OPERATING_UPLOADED_RESULTS_PROCESS:
        if (m_bleConnector)
            m_bleConnector->disConnectPeripheral();
        releaseResources();
        handleDataUploadResults(1);
        return;
    // Neither writes nor advances, so the task stays on this step.
    case OPERATING_SET_NOTIFY_FOR_KITCHEN_SCALE:
        debugMessage(QStringLiteral("set notify for kitchen scale"), 1);
        return;
    // A directive with no case of its own ends the link.
    default:
        cancelDeviceConnected();
        return;
    }
}

QByteArray VDProtocolHandleCenter::getDefaultBroadcastId()
{
    // The device clock of now, as the little-endian hex text a broadcast id is written in.
    const QString id = VDFormatConverter::uint32toHexString(quint32(VDFormatConverter::currentUTC()));
    // Stored on the device as well as written, so both sides hold the same id; a sync ends the
    // link if the device has none.
    if (m_currentConnectedDevice)
        m_currentConnectedDevice->setBroadcastId(id);
    return VDBleCommandProfiles::getBroadcastIdCommand(id);
}

// Sends one command to the command characteristic. It does not wait: the step is finished by the
// write event, which leads to handleCallbackEventsForCommandWriteSuccess.
void VDProtocolHandleCenter::handleWriteCommandToPeripheral(const QByteArray &command)
{
    if (command.isEmpty()) {
        debugMessage(QStringLiteral("Failed to write command to peripheral,because of command error-((null))"), 1);
        cancelDeviceConnected();
        return;
    }
    // std::as_const keeps the range loop from detaching, and so copying, a shared Qt container.
    for (const ble::CharacteristicPtr &characteristic : std::as_const(m_vdDeviceCharacteristics)) {
        if (VDFormatConverter::uintValueWithCBUUID(characteristic->uuid()) != kCommandCharacteristic)
            continue;
        // The answer to the device's challenge gives the password away: only its length is logged.
        debugMessage(QStringLiteral("write command with data:%1")
                         .arg(VDBleConnector::loggableBytes(command, VDBleCommandProfiles::XorResultsCode)),
                     3);
        if (m_bleConnector)
            m_bleConnector->writeValue(command, characteristic);
        // Stops after one write. The write handler advances the queue per acknowledgement, so a
        // second write for the same step would skip a step.
        return;
    }
}

// Continues the task after a command was written. The event does not say which step it belongs to,
// so m_currentWorkingflow must still name the step that sent the command.
void VDProtocolHandleCenter::handleCallbackEventsForCommandWriteSuccess()
{
    switch (m_currentWorkingflow) {
    case OPERATING_WRITE_BROADCAST_ID:
        // Two things must happen before the next step: this write and the arrival of the random
        // number. The flag records the write for the case where the number comes second.
        m_isWrittenBroadcastId = true;
        if (m_isReceivedRandomNumber)
            advanceAndRun();
        return;
    case OPERATING_WRITE_XOR_RESULTS: {
        const int next = getNextWorkingflow();
        // The bind step is made current but not run, because the user is not chosen yet;
        // bindingDeviceUsers runs it later.
        if (next == OPERATING_WRITE_BIND_USER_NUMBER)
            debugMessage(QStringLiteral("waiting for write user id...."), 1);
        else
            handleProtocolWorkingflow(next);
        return;
    }
    case OPERATING_WRITE_USER_INFO:
    case OPERATING_WRITE_VIBRATION_VOICE:
        // Reported before advancing, while the state still belongs to the step just written.
        handleWriteSuccessForUserInfo();
        advanceAndRun();
        return;
    case OPERATING_WRITE_ALARM_CLOCK:
        // Makes the report below carry type 3; the pedometer writes that follow set the other
        // flag, which gives type 2.
        m_doneOfWriteAlarmClock = true;
        handleWriteSuccessForUserInfo();
        advanceAndRun();
        return;
    case OPERATING_WRITE_USER_MESSAGE_TO_PEDOMETER:
    case OPERATING_WRITE_CURRENT_STATE_TO_PEDOMETER:
    case OPERATING_WRITE_TARGET_STATE_TO_PEDOMETER:
    case OPERATING_WRITE_UNIT_CONVERSION_TO_PEDOMETER:
        m_doneOfWritePedometerUserInfo = true;
        handleWriteSuccessForUserInfo();
        advanceAndRun();
        return;
    case OPERATING_WRITE_UTC_TIME:
        // For COMMAND_START the next step is only made current, and the task pauses there until
        // writeCommandToStartMeasuring is called.
        if (m_currentConnectedDevice && m_currentConnectedDevice->protocolType() == QLatin1String("COMMAND_START"))
            getNextWorkingflow();
        else
            advanceAndRun();
        return;
    case OPERATING_WRITE_DISCONNECT:
        getNextWorkingflow(); // then the device's disconnect ends the task
        return;
    // The bind-user write ends up here too and simply continues with the next step.
    default:
        advanceAndRun();
        return;
    }
}

// Tells the delegate which stored user info a write belonged to: 1 for device type 2, 2 or 3 for
// device type 4. The stored info must carry the current device's id. Without a match, or for type
// 4 with neither flag set, the call is still made, with null ids and type 0.
void VDProtocolHandleCenter::handleWriteSuccessForUserInfo()
{
    QString deviceId;
    QString memberId;
    int type = 0;
    const VDDeviceInfoPtr device = m_currentConnectedDevice;
    if (device && device->deviceType() == 2 && m_localProductUserInfo
        && device->deviceId() == m_localProductUserInfo->deviceId()) {
        deviceId = m_localProductUserInfo->deviceId();
        memberId = m_localProductUserInfo->memberId();
        type = 1;
    } else if (device && device->deviceType() == 4 && m_pedometerUserInfo
               && device->deviceId() == m_pedometerUserInfo->deviceId()) {
        if (m_doneOfWritePedometerUserInfo) {
            m_doneOfWritePedometerUserInfo = false;
            deviceId = m_pedometerUserInfo->deviceId();
            memberId = m_pedometerUserInfo->memberId();
            type = 2;
        }
        // Tested separately from the flag above, so if both are set both are cleared and the
        // single report carries type 3.
        if (m_doneOfWriteAlarmClock) {
            m_doneOfWriteAlarmClock = false;
            deviceId = m_pedometerUserInfo->deviceId();
            memberId = m_pedometerUserInfo->memberId();
            type = 3;
        }
    }
    if (m_delegate)
        m_delegate->bleProtocolDidWriteSuccessForUserInfo(deviceId, memberId, type);
}

void VDProtocolHandleCenter::interruptCurrentTask()
{
    // The link is cancelled while the status still tells which kind of task is running; the status
    // becomes Idle only afterwards.
    if (m_currentWorkingStatus != Idle)
        cancelDeviceConnected();
    else
        debugMessage(QStringLiteral("no task interrupt..."), 1);
    m_currentWorkingStatus = Idle;
    updateBleManagerWorkStatus(0);
}

void VDProtocolHandleCenter::bindingDeviceUsers(quint64 userNumber, const QString &userName)
{
    // Stored before the state is checked, because the bind step reads the user from these members.
    m_localUesrNumber = userNumber;
    m_localUserName = userName;
    // True while the pairing is paused on the bind step, which the XOR write handler made current
    // without running; running it now sends the command and resumes the task.
    if (m_currentWorkingStatus == Pairing && m_currentWorkingflow == OPERATING_WRITE_BIND_USER_NUMBER) {
        handleProtocolWorkingflow(OPERATING_WRITE_BIND_USER_NUMBER);
    } else if (m_currentWorkingStatus == Syncing) {
        // A sync is no pairing to fail: failing one here would leave the sync without its end.
        debugMessage(QStringLiteral("Error,failed to pair device on step=%1").arg(currentStepName()), 1);
    } else {
        // Not waiting for a user: the pairing fails (also when none runs, so the caller
        // hears an answer); the link is left as it is.
        if (m_currentWorkingStatus == Idle)
            m_resultReported = false;
        cancelPairingProcess();
    }
}

// Releases a task paused on the start-measure step. That step sends nothing itself, so running it
// moves on to the one after it. Called on any other step, it ends the link and returns false.
bool VDProtocolHandleCenter::writeCommandToStartMeasuring()
{
    if (m_currentWorkingflow == OPERATING_WRITE_START_MEASURE_COMMAND_TO_DEVICE) {
        debugMessage(QStringLiteral("start measuring....."), 1);
        handleProtocolWorkingflow(OPERATING_WRITE_START_MEASURE_COMMAND_TO_DEVICE);
        return true;
    }
    cancelDeviceConnected();
    return false;
}

#include "moc_vdprotocolhandlecenter.cpp"
