#pragma once

#include "blelib/commands/vdproductuserinfo.h"
#include "blelib/records/vddeviceinfo.h"
#include "blelib/records/vdheightdata.h"
#include "blelib/records/vdkitchenscaledata.h"
#include "blelib/records/vdpedometerdata.h"
#include "blelib/records/vdsphygmometerdata.h"
#include "blelib/records/vdweightappenddata.h"
#include "blelib/records/vdweightdata.h"

#include <QMap>
#include <QString>

#include <memory>

/// Base of the client delegates: the manager holds a delegate weakly through this
/// token, so a delegate that is gone by the time a queued call runs receives nothing.
class VDDelegateLifetime
{
public:
    std::weak_ptr<void> lifetimeToken() const { return m_token; }

protected:
    VDDelegateLifetime() = default;
    ~VDDelegateLifetime() = default;
    VDDelegateLifetime(const VDDelegateLifetime &) {}
    VDDelegateLifetime &operator=(const VDDelegateLifetime &) { return *this; }

private:
    std::shared_ptr<int> m_token = std::make_shared<int>(0);
};

/// Receives the result of a pairing; every call comes on the main thread, later.
class VDBlePairingDelegate : public VDDelegateLifetime
{
public:
    virtual ~VDBlePairingDelegate();
    /// 1 = paired, with the record completed during pairing; 2 = failed, no record.
    virtual void bleManagerDidPairedResults(const VDDeviceInfoPtr &device, int pairStatus) = 0;
    /// The users stored in the device (user number -> name), sent while pairing.
    virtual void bleManagerDidDiscoverUserList(const QMap<quint64, QString> &users);
    /// A weight measured by a weight scale while it is being paired.
    virtual void bleManagerDidReceiveWeightDataWithOperatingMode2(const VDWeightData &data);
};

/// Receives measurements, setting confirmations and connection states; every call
/// comes on the main thread, later, in the order the engine made them.
class VDBleDataReceiveDelegate : public VDDelegateLifetime
{
public:
    virtual ~VDBleDataReceiveDelegate();
    virtual void bleManagerDidReceiveWeightMeasuredData(const VDWeightData &data);
    virtual void bleManagerDidReceivePedometerMeasuredData(const VDPedometerData &data);
    virtual void bleManagerDidReceiveSphygmometerMeasuredData(const VDSphygmometerData &data);
    virtual void bleManagerDidReceiveHeightMeasuredData(const VDHeightData &data);
    virtual void bleManagerDidReceiveWeightAppendMeasuredData(const VDWeightAppendData &data);
    virtual void bleManagerDidReceiveProductUserInfo(const VDProductUserInfo &userInfo);
    virtual void bleManagerDidWriteSuccessForProductUserInfo(const QString &deviceId, const QString &memberId);
    virtual void bleManagerDidWriteSuccessForPedometerUserInfo(const QString &deviceId, const QString &memberId);
    virtual void bleManagerDidWriteSuccessForAlarmClock(const QString &deviceId, const QString &memberId);
    virtual void bleManagerDidDiscoveredDeviceInfo(const VDDeviceInfoPtr &device);
    virtual void bleManagerDidReceiveKitchenScaleMeasuredData(const VDKitchenScaleData &data);
    /// 1 connected, 2 connection failed, 3 disconnected; @p deviceName is the broadcast id
    /// while a sync runs, else the device name.
    virtual void bleManagerDidConnectStateChange(int state, const QString &deviceName);
    /// Declared for "A4" devices, which the library does not route; never sent.
    virtual void bleManagerDidReceivePedometerMeasuredDataForA4(const QList<VDPedometerData> &data, int commandCode);
    virtual void bleManagerDidReceivePedometerSleepInfoForA4(const QList<VDPedometerData> &data);
};

/// The connect-mode client ("COMMAND_START" meters that wait for a start command).
class VDDeviceConnectDelegate : public VDDelegateLifetime
{
public:
    virtual ~VDDeviceConnectDelegate();
    virtual void bleManagerDidConnectStateChange(int state);
    virtual void bleManagerDidWaitingForStartMeasuring(const QString &deviceId);
    virtual void bleManagerDidReceiveBloodPressureMeasuredData(const VDSphygmometerData &data);
};

/// A delegate held weakly: get() gives nothing once the delegate is gone.
template<typename T>
class VDWeakDelegate
{
public:
    VDWeakDelegate() = default;
    VDWeakDelegate(T *delegate) : m_ptr(delegate), m_token(delegate ? delegate->lifetimeToken() : std::weak_ptr<void>()) {}
    T *get() const { return m_token.expired() ? nullptr : m_ptr; }

private:
    T *m_ptr = nullptr;
    std::weak_ptr<void> m_token;
};
