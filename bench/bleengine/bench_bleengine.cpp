// A simulated sync of a band holding 7 days of half-hourly records (336 packets), end to
// end: advertisement, match, connect, discovery, subscription, handshake, every packet
// through the engine and the manager to the data delegate, the clock, the disconnect.
// Virtual time; the figure is the CPU time of one whole sync. Once on the simulated
// central, once on the real backend over the scripted stack, the band streaming its
// records one per connection interval.

#include "bench/qtbenchmain.h"
#include "blelib/codec/vdformatconverter.h"
#include "blelib/log/bledebuglogger.h"
#include "blelib/manager/vdbledevicemanager.h"
#include "platform/ble/qtcentral.h"
#include "platform/ble/simcentral.h"
#include "support/manualclock.h"
#include "support/fakebluetoothstack.h"
#include "support/scriptedband.h"
#include "platform/ble/simpedometerband.h"
#include "support/testenv.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace std::chrono_literals;

namespace {

// How often the data service restarts its scan (the library's own one minute).
constexpr std::chrono::seconds kScanRestart{60};

struct Counter : VDBlePairingDelegate, VDBleDataReceiveDelegate
{
    VDDeviceInfoPtr paired;
    int records = 0;
    int disconnects = 0;
    void bleManagerDidPairedResults(const VDDeviceInfoPtr &device, int status) override
    {
        if (status == 1)
            paired = device;
    }
    void bleManagerDidReceivePedometerMeasuredData(const VDPedometerData &data) override
    {
        records += data.walkSteps() > 0 ? 1 : 0;
    }
    void bleManagerDidConnectStateChange(int state, const QString &) override
    {
        disconnects += state == 3 ? 1 : 0;
    }
};

QList<QByteArray> weekOfPackets()
{
    const quint32 start = quint32(VDFormatConverter::currentUTC()) - 7 * 86400;
    QList<QByteArray> packets;
    for (int i = 0; i < 336; ++i)
        packets << SimPedometerBand::pedometerPacket(50 + i, start + 1800 * i, 20, 35);
    return packets;
}

void BM_SyncWeekOfHalfHours(benchmark::State &state)
{
    TestEnv env;
    ScopedManualClock clock;
    // The library's log lines (one per packet at level 1) go to the system log; here an
    // in-memory sink takes them, so the figure is the library's own work.
    int lines = 0;
    BleDebugLogger::setSink([&lines](const QString &) { ++lines; });
    ble::SimCentral central;
    VDBLEDeviceManager manager(&central);
    SimPedometerBand band;
    band.setAdvertiseAfterSync(false);
    central.addPeripheral(&band);
    Counter client;

    // Pair once, outside the measurement.
    VDDeviceInfoPtr found;
    manager.searchVdBleDevice(QList<int>{4}, 2, [&found](const VDDeviceInfoPtr &d) { found = d; });
    for (int i = 0; i < 20 && !found; ++i)
        clock->advance(5ms);
    manager.stopSearch();
    manager.pairWithVdDeviceInfo(found, &client);
    for (int i = 0; i < 400 && !client.paired; ++i)
        clock->advance(5ms);
    if (!client.paired) {
        state.SkipWithError("pairing failed");
        return;
    }
    manager.addMeasureDevice(client.paired);
    band.setAdvertising(false);
    manager.startDataReceiveService(&client);
    const QList<QByteArray> packets = weekOfPackets();

    for (auto _ : state) {
        state.PauseTiming();
        // A band whose sync ended is connected again only after the next scan restart.
        clock->advance(kScanRestart);
        band.setPackets(packets);
        const int before = client.records;
        const int disconnectsBefore = client.disconnects;
        state.ResumeTiming();
        band.setAdvertising(true);
        for (int i = 0; i < 2000 && client.disconnects == disconnectsBefore; ++i)
            clock->advance(5ms);
        if (client.records - before != 336) {
            state.SkipWithError("sync incomplete");
            break;
        }
    }
    state.counters["packets"] = 336;
    central.removePeripheral(&band);
    BleDebugLogger::setSink({});
}
BENCHMARK(BM_SyncWeekOfHalfHours)->Unit(benchmark::kMillisecond);

void BM_StreamingSyncThroughTheRealBackend(benchmark::State &state)
{
    TestEnv env;
    ScopedManualClock clock;
    int lines = 0;
    BleDebugLogger::setSink([&lines](const QString &) { ++lines; });
    auto *stack = new FakeBluetoothStack;
    ble::QtCentral central{std::unique_ptr<ble::BluetoothStack>(stack)};
    VDBLEDeviceManager manager(&central);
    ScriptedBand band(stack);
    Counter client;

    manager.addMeasureDevice(ScriptedBand::pairedRecord());
    clock->advance(5ms);
    manager.startDataReceiveService(&client);
    band.setRecords(weekOfPackets());

    for (auto _ : state) {
        state.PauseTiming();
        clock->advance(kScanRestart);
        state.ResumeTiming();
        const int before = client.records;
        const int disconnectsBefore = client.disconnects;
        band.advertise();
        for (int i = 0; i < 4000 && client.disconnects == disconnectsBefore; ++i)
            clock->advance(5ms);
        if (client.records - before != 336) {
            state.SkipWithError("sync incomplete");
            break;
        }
    }
    state.counters["packets"] = 336;
    BleDebugLogger::setSink({});
}
BENCHMARK(BM_StreamingSyncThroughTheRealBackend)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qtbench::runCoreBenchmarks(argc, argv);
}
