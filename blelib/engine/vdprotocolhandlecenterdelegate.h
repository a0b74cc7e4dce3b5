#pragma once

#include "blelib/commands/vdproductuserinfo.h"
#include "blelib/records/vddeviceinfo.h"

#include <QByteArray>
#include <QMap>
#include <QString>

/// What the protocol engine reports to the device manager, on the thread of the event
/// that caused it (here always the main thread). Every method has an empty default body.
class VDProtocolHandleCenterDelegate
{
public:
    virtual ~VDProtocolHandleCenterDelegate();

    /// 2 at a pairing start, 3 at a sync start (4 for "COMMAND_START"), 0 at an interrupt.
    virtual void bleProtocolDidWorkStatusChange(qint64 status);
    virtual void bleProtocolDidDiscoverdUserlist(const QMap<quint64, QString> &users);
    virtual void bleProtocolDidDiscoverdProductUserInfo(const VDProductUserInfo &userInfo);
    /// The device with 1 on success; no device with 2 on any failure.
    virtual void bleProtocolDidPairedResults(const VDDeviceInfoPtr &device, qint64 status);
    virtual void bleProtocolDidReceiveMeasuredData(const QByteArray &data, qint64 characteristic,
                                                   const VDDeviceInfoPtr &device);
    /// A sync ended: 1 success, 2 failure; @p deviceId is the task device's id.
    virtual void bleProtocolDidDataReceiveComplete(quint64 result, const QString &deviceId);
    /// 1 product user info, 2 pedometer user info, 3 alarm clock, 0 none identified.
    virtual void bleProtocolDidWriteSuccessForUserInfo(const QString &deviceId, const QString &memberId, int type);
    virtual void bleProtocolDidDiscoverdDeviceInfo(const VDDeviceInfoPtr &device);
    /// 1 connected, 2 failed to connect, 3 disconnected; @p name is the broadcast id while
    /// syncing, else the device name.
    virtual void bleProtocolDidConnectStatusChange(int state, const QString &name);
    virtual void bleProtocolDidWaitingForCommandToStartMeasuring(const QString &deviceId);
};
