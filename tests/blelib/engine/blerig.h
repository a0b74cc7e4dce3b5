#pragma once

#include "blelib/codec/vdformatconverter.h"
#include "blelib/commands/vdpedometeralarmclock.h"
#include "blelib/commands/vdpedometeruserinfo.h"
#include "blelib/connector/vdbleconnector.h"
#include "blelib/engine/vdprotocolhandlecenter.h"
#include "blelib/log/blelogcapture.h"
#include "blelib/manager/vdbledevicemanager.h"
#include "blelib/workflow/vdprotocolclassifier.h"
#include "blelib/workflow/vdprotocolworkflow.h"
#include "platform/ble/qtcentral.h"
#include "platform/ble/simcentral.h"
#include "support/manualclock.h"
#include "support/fakebluetoothstack.h"
#include "support/scriptedband.h"
#include "platform/ble/simpedometerband.h"
#include "support/testenv.h"

#include <QStringList>

/// Records a pairing client's calls.
struct PairingRecorder : VDBlePairingDelegate
{
    QList<VDDeviceInfoPtr> devices;
    QList<int> statuses;
    void bleManagerDidPairedResults(const VDDeviceInfoPtr &device, int status) override
    {
        devices << device;
        statuses << status;
    }
};

/// Records a data client's calls as lines, in order.
struct DataRecorder : VDBleDataReceiveDelegate
{
    QList<VDPedometerData> records;
    QStringList events;
    void bleManagerDidReceivePedometerMeasuredData(const VDPedometerData &data) override
    {
        records << data;
        events << QStringLiteral("record %1").arg(data.walkSteps());
    }
    void bleManagerDidConnectStateChange(int state, const QString &name) override
    {
        events << QStringLiteral("state %1 %2").arg(state).arg(name);
    }
    QStringList states() const { return events.filter(QStringLiteral("state ")); }
};

/// A manager on a simulated central with one pedometer band in range, in virtual time.
struct BleRig
{
    TestEnv env;
    ScopedManualClock clock;
    BleLogCapture log;
    ble::SimCentral central;
    VDBLEDeviceManager manager{&central};
    SimPedometerBand band;
    PairingRecorder pairing;
    DataRecorder data;

    BleRig() { central.addPeripheral(&band); }
    ~BleRig() { central.removePeripheral(&band); }

    /// Moves virtual time on in small steps, so queued hand-offs run between them.
    void run(std::chrono::milliseconds total, std::chrono::milliseconds step = std::chrono::milliseconds(5))
    {
        for (auto done = std::chrono::milliseconds(0); done < total; done += step)
            clock->advance(step);
    }

    /// Searches for the band in pairing mode and gives back the first record found.
    VDDeviceInfoPtr search()
    {
        VDDeviceInfoPtr found;
        manager.searchVdBleDevice(QList<int>{4}, 2, [&found](const VDDeviceInfoPtr &d) {
            if (!found)
                found = d;
        });
        run(std::chrono::milliseconds(100));
        manager.stopSearch();
        return found;
    }

    /// Pairs the band and gives back the completed record (null on failure).
    VDDeviceInfoPtr pair(std::chrono::milliseconds wait = std::chrono::seconds(2))
    {
        const VDDeviceInfoPtr found = search();
        if (!found || !manager.pairWithVdDeviceInfo(found, &pairing))
            return {};
        run(wait);
        return pairing.statuses.value(0) == 1 ? pairing.devices.value(0) : VDDeviceInfoPtr();
    }
};
