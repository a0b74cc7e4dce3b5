// The hand-over of engine reports to the client's delegates, always as queued calls on
// the main thread, in the order the engine made them.

#include "vdbledevicemanager.h"

#include "blelib/codec/vdformatconverter.h"
#include "blelib/parsers/vdbledataparsingtools.h"
#include "platform/mainqueue.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcManager, "korvane.ble.manager")

// Characteristics of the scales' measurements.
constexpr qint64 kWeight = 0x8A21;
// Completes a held weight for type 1, but is reported as a measurement of its own for type 2.
constexpr qint64 kWeightAppend = 0x8A22;
// Accepted from type 2 only, and parsed like kWeight.
constexpr qint64 kWeightFurther = 0x8A24;
constexpr qint64 kKitchen = 0x8AA2;
} // namespace

/// What a measurement report captured of its device at report time.
struct VDBLEDeviceManager::Measurement
{
    QByteArray data;
    qint64 characteristic = 0;
    // Stays 0 when a report names no device; deliverMeasurement then drops the data in its default
    // case.
    int deviceType = 0;
    QString deviceId;
    QString broadcastId;
    QString deviceName;
};

// Takes effect at once, unlike the queued reports, so the checks for Free and the routing of scan
// results see the new state immediately. The engine's number is stored without a range check.
void VDBLEDeviceManager::bleProtocolDidWorkStatusChange(qint64 status)
{
    m_currentWorkStatus = int(status);
}

void VDBLEDeviceManager::bleProtocolDidDiscoverdUserlist(const QMap<quint64, QString> &users)
{
    // The list is copied into the closure because the reference may be gone when it runs. The
    // delegate is looked up at that moment too, so one that has been cleared meanwhile is skipped.
    MainQueue::async(this, [this, users] {
        if (VDBlePairingDelegate *d = m_pairedDelegate.get())
            d->bleManagerDidDiscoverUserList(users);
    });
}

void VDBLEDeviceManager::bleProtocolDidDiscoverdProductUserInfo(const VDProductUserInfo &userInfo)
{
    MainQueue::async(this, [this, userInfo] {
        if (VDBleDataReceiveDelegate *d = m_dataReceiveDelegate.get())
            d->bleManagerDidReceiveProductUserInfo(userInfo);
    });
}

void VDBLEDeviceManager::bleProtocolDidPairedResults(const VDDeviceInfoPtr &device, qint64 status)
{
    // Free before the hand-off, so a client may start its next operation from the callback.
    m_currentWorkStatus = Free;
    MainQueue::async(this, [this, device, status] {
        if (VDBlePairingDelegate *d = m_pairedDelegate.get())
            d->bleManagerDidPairedResults(device, int(status));
    });
}

// Dropped only if both data and device are missing. Empty data from a known device still goes on,
// and the parser decides about it.
void VDBLEDeviceManager::bleProtocolDidReceiveMeasuredData(const QByteArray &data, qint64 characteristic,
                                                           const VDDeviceInfoPtr &device)
{
    if (data.isEmpty() && !device)
        return;
    // Values are copied now because the device object is shared and may change before the queued
    // delivery runs.
    Measurement m;
    m.data = data;
    m.characteristic = characteristic;
    if (device) {
        m.deviceType = device->deviceType();
        m.deviceId = device->deviceId();
        m.broadcastId = device->broadcastId();
        m.deviceName = device->deviceName();
    }
    MainQueue::async(this, [this, m] { deliverMeasurement(m); });
}

// Chooses the parser by device type and, for scales, by characteristic. Data that the parser
// rejects ends silently, without a call to any delegate.
void VDBLEDeviceManager::deliverMeasurement(const Measurement &m)
{
    VDBleDataReceiveDelegate *data = m_dataReceiveDelegate.get();
    // The status is read at delivery, not at report time, so weights reach the pairing delegate
    // only if pairing is still under way now.
    VDBlePairingDelegate *pairing = m_currentWorkStatus == PairingStatus ? m_pairedDelegate.get() : nullptr;
    // Takes its own copy of the weight to stamp the ids on, but captures both delegate pointers by
    // reference, so a later change to them counts when it is called.
    auto deliverWeight = [&](VDWeightData weight) {
        weight.setDeviceId(m.deviceId);
        weight.setBroadcastId(m.broadcastId);
        if (data)
            data->bleManagerDidReceiveWeightMeasuredData(weight);
        if (pairing)
            pairing->bleManagerDidReceiveWeightDataWithOperatingMode2(weight);
    };
    switch (m.deviceType) {
    case 1:
    case 2:
        // Type 1 delivers weights from 0x8A21 alone, type 2 from 0x8A21 and 0x8A24.
        if (m.characteristic == kWeight || (m.deviceType == 2 && m.characteristic == kWeightFurther)) {
            auto weight = VDBleDataParsingTools::parseWeightScaleMeasurementData(m.data);
            if (!weight)
                return;
            // Only a 0x8A21 packet can be held back; a 0x8A24 packet goes out at once even if its
            // append flag is set.
            if (m.characteristic == kWeight && weight->hasAppendMeasurement() == 1) {
                // Waits for its append packet.
                weight->setDeviceId(m.deviceId);
                weight->setBroadcastId(m.broadcastId);
                // There is one slot for the whole manager, so the next held weight overwrites this
                // one.
                m_tempWeightData = weight;
                return;
            }
            // Clearing the pointer works because deliverWeight sees it by reference; it must
            // happen before the call below.
            if (m.deviceType == 2) {
                pairing = nullptr; // only weight scales report to the pairing delegate
            }
            deliverWeight(*weight);
        } else if (m.characteristic == kWeightAppend && m.deviceType == 1) {
            // An append packet has no weight of its own to report, so without a held one there is
            // nothing to merge it into.
            if (!m_tempWeightData)
                return;
            // Merges the held weight with the append packet; deliverWeight then stamps the ids of
            // the current report on the result.
            auto weight = VDBleDataParsingTools::parseWeightAppendDataWithNormalWeight(*m_tempWeightData, m.data);
            if (weight)
                deliverWeight(*weight);
        } else if (m.characteristic == kWeightAppend) {
            // For type 2 the append data stands alone: it carries the device id but no broadcast
            // id, and goes to the data delegate only.
            auto append = VDBleDataParsingTools::parseWeightAppendData(m.data);
            if (!append)
                return;
            append->setDeviceId(m.deviceId);
            if (data)
                data->bleManagerDidReceiveWeightAppendMeasuredData(*append);
        }
        return;
    case 3:
        if (auto height = VDBleDataParsingTools::parseHeightMeasurementData(m.data)) {
            height->setDeviceId(m.deviceId);
            // The serial number is derived from the device id, not read from the packet.
            height->setDeviceSn(VDFormatConverter::translateDeviceIdToSN(m.deviceId));
            height->setBroadcastId(m.broadcastId);
            if (data)
                data->bleManagerDidReceiveHeightMeasuredData(*height);
        }
        return;
    case 4:
        if (auto steps = VDBleDataParsingTools::parsePedometerScaleMeasurementData(m.data)) {
            steps->setDeviceId(m.deviceId);
            steps->setBroadcastId(m.broadcastId);
            if (data)
                data->bleManagerDidReceivePedometerMeasuredData(*steps);
        }
        return;
    case 8:
        // Goes to two independent delegates. The connect delegate gets it whatever the work status
        // is and even when no data delegate is set.
        if (auto pressure = VDBleDataParsingTools::parseSphygmometerMeasurementData(m.data)) {
            pressure->setDeviceId(m.deviceId);
            pressure->setBroadcastId(m.broadcastId);
            if (data)
                data->bleManagerDidReceiveSphygmometerMeasuredData(*pressure);
            if (VDDeviceConnectDelegate *connect = m_deviceConnectDelegate.get())
                connect->bleManagerDidReceiveBloodPressureMeasuredData(*pressure);
        }
        return;
    case 9:
        if (m.characteristic != kKitchen)
            return;
        if (auto kitchen = VDBleDataParsingTools::parseKitchenMeasurementData(m.data)) {
            // Kitchen readings are labelled with the device name in place of a broadcast id.
            kitchen->setDeviceName(m.deviceName);
            kitchen->setDeviceId(m.deviceId);
            if (data)
                data->bleManagerDidReceiveKitchenScaleMeasuredData(*kitchen);
        }
        return;
    // Unlisted types end here, including the 0 of a report without a device.
    default:
        return;
    }
}

// The number selects the callback: 1 for product user info, 2 for pedometer user info, 3 for the
// alarm clock. Other values are ignored without a log entry.
void VDBLEDeviceManager::bleProtocolDidWriteSuccessForUserInfo(const QString &deviceId, const QString &memberId,
                                                               int type)
{
    MainQueue::async(this, [this, deviceId, memberId, type] {
        VDBleDataReceiveDelegate *d = m_dataReceiveDelegate.get();
        if (!d)
            return;
        if (type == 1)
            d->bleManagerDidWriteSuccessForProductUserInfo(deviceId, memberId);
        else if (type == 2)
            d->bleManagerDidWriteSuccessForPedometerUserInfo(deviceId, memberId);
        else if (type == 3)
            d->bleManagerDidWriteSuccessForAlarmClock(deviceId, memberId);
    });
}

// A null device is dropped before queuing, so the client callback can rely on getting one.
void VDBLEDeviceManager::bleProtocolDidDiscoverdDeviceInfo(const VDDeviceInfoPtr &device)
{
    if (!device)
        return;
    MainQueue::async(this, [this, device] {
        if (VDBleDataReceiveDelegate *d = m_dataReceiveDelegate.get())
            d->bleManagerDidDiscoveredDeviceInfo(device);
    });
}

// An empty name suppresses the report for both delegates, although the connect delegate is not
// passed the name.
void VDBLEDeviceManager::bleProtocolDidConnectStatusChange(int state, const QString &name)
{
    if (name.isEmpty()) {
        qCWarning(lcManager).noquote() << QStringLiteral("Failed to return connect status.....%1").arg(state);
        return;
    }
    MainQueue::async(this, [this, state, name] {
        if (VDBleDataReceiveDelegate *d = m_dataReceiveDelegate.get())
            d->bleManagerDidConnectStateChange(state, name);
        if (VDDeviceConnectDelegate *c = m_deviceConnectDelegate.get())
            c->bleManagerDidConnectStateChange(state);
    });
}

// Only the connect delegate is told; without one, neither the call nor the log entry happens.
void VDBLEDeviceManager::bleProtocolDidWaitingForCommandToStartMeasuring(const QString &deviceId)
{
    MainQueue::async(this, [this, deviceId] {
        if (VDDeviceConnectDelegate *c = m_deviceConnectDelegate.get()) {
            managerDebugMessage(QStringLiteral("waiting for start measuring...."), 1);
            c->bleManagerDidWaitingForStartMeasuring(deviceId);
        }
    });
}
