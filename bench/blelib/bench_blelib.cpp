// Throughput of the BLE data layer on one core: decoding the band's pedometer packets
// (every step record of a sync passes through it) and building commands.
#include "bench/qtbenchmain.h"
#include "blelib/commands/vdblecommandprofiles.h"
#include "blelib/commands/vdpedometeruserinfo.h"
#include "blelib/parsers/vdbledataparsingtools.h"

#include <benchmark/benchmark.h>

namespace {

// Walking steps with a time (so the date text is made), calories, exercise time and distance.
const QByteArray kPedometerPacket = QByteArray::fromHex("3ae8030000" "10fb1f" "41f0" "393000fe" "1e00" "bc02" "1f");

// The packet is built once, before main runs, so the loop times the parse and the destruction of
// its optional result.
void parsePedometerPacket(benchmark::State &state)
{
    for (auto _ : state) {
        std::optional<VDPedometerData> data = VDBleDataParsingTools::parsePedometerScaleMeasurementData(kPedometerPacket);
        // Nothing reads the result, so without this the compiler could drop the work being timed.
        benchmark::DoNotOptimize(data);
    }
    // One iteration is one packet, so the reported items per second are packets per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(parsePedometerPacket);

void buildAnswerCommand(benchmark::State &state)
{
    const QString password = QStringLiteral("D4C3B2A1");
    quint32 random = 0x12345678;
    for (auto _ : state) {
        // The number changes on each pass, 0x12345678 then 0x12345679, so successive passes do not
        // repeat the same input. Being unsigned, it wraps to 0 after 0xFFFFFFFF.
        QByteArray command = VDBleCommandProfiles::getXorResultsCommand(password, random++);
        benchmark::DoNotOptimize(command);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(buildAnswerCommand);

void buildBroadcastIdCommand(benchmark::State &state)
{
    // Made before the loop, so only building the command from this unchanging text is timed.
    const QString id = QStringLiteral("0A1B2C3D");
    for (auto _ : state) {
        QByteArray command = VDBleCommandProfiles::getBroadcastIdCommand(id);
        benchmark::DoNotOptimize(command);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(buildBroadcastIdCommand);

void buildClockCommand(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray command = VDBleCommandProfiles::getUtcCommand();
        benchmark::DoNotOptimize(command);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(buildClockCommand);

void buildCurrentStateCommand(benchmark::State &state)
{
    // Filled once outside the loop: each pass encodes the same four values, and the setters' cost
    // stays out of the figure.
    VDPedometerUserInfo info;
    info.setUserNo(1);
    info.setWeight(65.5);
    info.setHeight(1.75);
    info.setAge(30);
    for (auto _ : state) {
        QByteArray command = info.currentStateCommandData();
        benchmark::DoNotOptimize(command);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(buildCurrentStateCommand);

} // namespace

// The BENCHMARK lines register their functions during static initialisation, before main starts,
// so only the command line is passed on.
int main(int argc, char **argv)
{
    return qtbench::runBenchmarks(argc, argv);
}
