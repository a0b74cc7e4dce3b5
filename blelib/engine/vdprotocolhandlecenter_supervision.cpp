// The engine's connection supervision, reconnects, pairing timeout and results.

#include "vdprotocolhandlecenter.h"

#include "blelib/connector/vdbleconnector.h"
#include "blelib/log/bledebuglogger.h"
#include "blelib/workflow/vdprotocolworkflow.h"
#include "platform/timer.h"
#include "vdprotocolhandlecenterdelegate.h"

// Turns the connector's connection events and the pairing timeout into a retry, the next workflow
// step or a failed result. A failure at the connect step goes to reconnectPeripheral, which
// restarts the task from the saved queue copy; most later ones go to cancelDeviceConnected, which
// picks the pairing or the sync result by the working status. Both result methods set the status
// to Idle and check m_resultReported, so once a task has its result any further one is dropped.
void VDProtocolHandleCenter::bleConnectorDidConnectedPeripheralGatt()
{
    if (m_currentWorkingStatus == Idle) {
        // A connection that outlived its task (it came up after a timeout): let it go.
        debugMessage(QStringLiteral("drop a connection no task waits for"), 1);
        if (m_bleConnector)
            m_bleConnector->disConnectPeripheral();
        return;
    }
    debugMessage(QStringLiteral("successfully connect peripheral...."), 1);
    updateDeviceConnectStatus(1);
}

void VDProtocolHandleCenter::bleconnectorDidFailtoConnectPeripheralGatt()
{
    debugMessage(QStringLiteral("failed to connect peripheral......"), 1);
    // Reported before the retry or cancel below, because the name sent depends on the working
    // status: a failed sync reports the broadcast id, but once cancelling has set Idle it would
    // report the device name.
    updateDeviceConnectStatus(2);
    if (m_currentWorkingflow == OPERATING_CONNECT_DEVICE)
        reconnectPeripheral(m_reconnectPeripheral);
    else
        cancelDeviceConnected();
}

void VDProtocolHandleCenter::bleConnectorDidDisConnectedPeripheralGatt()
{
    updateDeviceConnectStatus(3);
    // While pairing, a drop during the device info read is retried like one at the connect step;
    // the same drop during a sync ends the task.
    if (m_currentWorkingflow == OPERATING_CONNECT_DEVICE
        || (m_currentWorkingStatus == Pairing && m_currentWorkingflow == OPERATING_READ_DEVICE_INFO)) {
        reconnectPeripheral(m_reconnectPeripheral);
    } else if (m_currentWorkingflow == OPERATING_PAIRED_RESULTS_PROCESS
               || m_currentWorkingflow == OPERATING_UPLOADED_RESULTS_PROCESS) {
        // In these two steps the disconnect is the expected end of the task, so the workflow
        // carries on instead of failing.
        handleProtocolWorkingflow(m_currentWorkingflow);
    } else {
        debugMessage(QStringLiteral("Error !Abnormal disconnect...%1").arg(currentStepName()), 1);
        cancelDeviceConnected();
    }
}

void VDProtocolHandleCenter::bleConnectorDidFailtoDiscoveredServices()
{
    debugMessage(QStringLiteral("failed to discover services...."), 1);
    if (m_currentWorkingflow == OPERATING_CONNECT_DEVICE)
        reconnectPeripheral(m_reconnectPeripheral);
    else
        cancelDeviceConnected();
}

// Restarts the current task with the next attempt number. False means there was no peripheral or
// the attempts were used up, and the task has been cancelled.
bool VDProtocolHandleCenter::reconnectPeripheral(const ble::PeripheralPtr &peripheral)
{
    // Tested before the count goes up: starting from 0 with a limit of n, attempts 1 to n are made
    // and the next call gives up.
    if (!peripheral || m_reconnectCount >= ENABLE_RECONNECT_COUNT) {
        if (!peripheral) {
            m_protocolMessageQueueCopy.clear();
            m_reconnectPeripheral.reset();
        }
        debugMessage(QStringLiteral("Error!failed to reconnect peripheral with count :(%1)").arg(m_reconnectCount), 1);
        cancelDeviceConnected();
        return false;
    }
    debugMessage(QStringLiteral("try to reconnect peripheral,count :(%1)").arg(m_reconnectCount), 1);
    ++m_reconnectCount;
    // Taken by value, so the steps handed to the restarted task do not depend on what that call
    // does to the member.
    const VDProtocolQueue copy = m_protocolMessageQueueCopy;
    switch (m_currentWorkingStatus) {
    case Pairing:
        // The switch has already chosen its branch, so the restart can begin from Idle. Syncing
        // does the same.
        m_currentWorkingStatus = Idle;
        pairingWithDevice(m_currentConnectedDevice, peripheral, copy, m_reconnectCount);
        break;
    case Syncing:
        m_currentWorkingStatus = Idle;
        uploadingWithDevice(m_currentConnectedDevice, peripheral, copy, m_reconnectCount);
        break;
    default:
        cancelDeviceConnected();
        break;
    }
    return true;
}

void VDProtocolHandleCenter::installPairingTimesoutTimer()
{
    debugMessage(QStringLiteral("set up pairing times out timer..."), 1);
    if (m_pairingTimesoutTimer) {
        // Stopped first, since deleteLater leaves the old timer alive until the event loop runs
        // and it could still fire for the new pairing.
        m_pairingTimesoutTimer->stop();
        m_pairingTimesoutTimer->deleteLater();
    }
    m_pairingTimesoutTimer = new Timer(this);
    connect(m_pairingTimesoutTimer, &Timer::timeout, this, [this] { cancelPairingForTimesout(); });
    m_pairingTimesoutTimer->start(std::chrono::seconds(m_pairingTimes), false);
}

void VDProtocolHandleCenter::cancelPairingTimesoutTimer()
{
    debugMessage(QStringLiteral("cancel pairing times out timer..."), 1);
    // Without a timer this just logs, so it may be called again after the timer has fired or been
    // cancelled.
    if (m_pairingTimesoutTimer) {
        m_pairingTimesoutTimer->stop();
        m_pairingTimesoutTimer->deleteLater();
        m_pairingTimesoutTimer = nullptr;
    }
}

void VDProtocolHandleCenter::cancelPairingForTimesout()
{
    if (m_pairingTimesoutTimer) {
        // This runs inside the timer's own timeout signal, so the timer must not be deleted
        // directly; deleteLater waits until control is back in the event loop.
        m_pairingTimesoutTimer->deleteLater();
        m_pairingTimesoutTimer = nullptr;
    }
    debugMessage(QStringLiteral("Pairing times out,failed to pair device on step=%1").arg(currentStepName()), 1);
    if (m_bleConnector)
        m_bleConnector->disConnectPeripheral();
    // A pairing already waiting for the final disconnect has succeeded: the disconnect reports it.
    if (m_currentWorkingflow == OPERATING_PAIRED_RESULTS_PROCESS)
        return;
    // If the disconnect above has already led to a result, m_resultReported drops this one.
    handlePairedResults(nullptr, 2);
}

void VDProtocolHandleCenter::cancelDeviceConnected()
{
    if (m_bleConnector)
        m_bleConnector->disConnectPeripheral();
    // In the two results steps no failure is raised: the disconnect event passes the step to
    // handleProtocolWorkingflow instead. With the status Idle neither branch runs, so just the
    // link is dropped.
    if (m_currentWorkingStatus == Pairing && m_currentWorkingflow != OPERATING_PAIRED_RESULTS_PROCESS)
        cancelPairingProcess();
    else if (m_currentWorkingStatus == Syncing && m_currentWorkingflow != OPERATING_UPLOADED_RESULTS_PROCESS)
        cancelDataUploadProcess();
}

void VDProtocolHandleCenter::cancelPairingProcess()
{
    debugMessage(QStringLiteral("Error,failed to pair device on step=%1").arg(currentStepName()), 1);
    handlePairedResults(nullptr, 2);
    cancelPairingTimesoutTimer();
}

void VDProtocolHandleCenter::cancelDataUploadProcess()
{
    debugMessage(QStringLiteral("Error,failed to uploading data on step=%1").arg(currentStepName()), 1);
    handleDataUploadResults(2);
}

void VDProtocolHandleCenter::handlePairedResults(const VDDeviceInfoPtr &device, qint64 state)
{
    m_userListDictionary.clear();
    // Idle is set even when the result is dropped below, and before the delegate is called, so the
    // delegate finds the engine free.
    m_currentWorkingStatus = Idle;
    if (m_resultReported) {
        debugMessage(QStringLiteral("pairing result already given, drop status %1").arg(state), 3);
        return;
    }
    // Set before the call, so a second result raised from within the delegate is dropped too.
    m_resultReported = true;
    if (m_delegate)
        m_delegate->bleProtocolDidPairedResults(device, state);
}

void VDProtocolHandleCenter::handleDataUploadResults(quint64 result)
{
    m_currentWorkingStatus = Idle;
    if (m_resultReported) {
        debugMessage(QStringLiteral("uploading result already given, drop result %1").arg(result), 3);
        return;
    }
    m_resultReported = true;
    if (m_delegate)
        m_delegate->bleProtocolDidDataReceiveComplete(result, m_currentConnectedDevice ? m_currentConnectedDevice->deviceId()
                                                                                        : QString());
}

void VDProtocolHandleCenter::updateDeviceConnectStatus(int state)
{
    // Stays empty when there is no current device; the state is still reported.
    QString name;
    if (m_currentConnectedDevice)
        name = m_currentWorkingStatus == Syncing ? m_currentConnectedDevice->broadcastId()
                                                 : m_currentConnectedDevice->deviceName();
    if (m_delegate)
        m_delegate->bleProtocolDidConnectStatusChange(state, name);
}

void VDProtocolHandleCenter::updateBleManagerWorkStatus(qint64 status)
{
    if (m_delegate)
        m_delegate->bleProtocolDidWorkStatusChange(status);
}

// Clears the settings, queues and characteristics of a task. The working status, the current
// device, m_reconnectPeripheral and m_resultReported are left as they are.
void VDProtocolHandleCenter::releaseResources()
{
    m_localProductUserInfo.reset();
    m_pedometerUserInfo.reset();
    m_alarmClock.reset();
    m_vibrationVoice.reset();
    m_reconnectCount = 0;
    m_currentProtocolMessageQueue.clear();
    m_protocolMessageQueueCopy.clear();
    m_deviceInfoCharacteristicQueue.clear();
    m_notifyCharacteristicQueue.clear();
    m_currentInfoCharacteristic.reset();
    m_currentNotifyCharacteristic.reset();
    m_vdDeviceCharacteristics.clear();
}
