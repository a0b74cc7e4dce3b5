// The step pipeline on one core: a band sync booked into the step period store with the
// day map's text, the store's file write apart, and the crest detector with its filter.
//
// bench_stepcounter --replay FILE runs a recorded walk ("seconds,x,y,z" in g) through the
// filter, the crest counter and the step manager as fast as it goes, on a virtual clock
// that follows the file's times, in a temporary data folder, and prints the crests and the
// booked steps: a check of the counter against recorded walks. Each crest's run is judged
// by its sample's own time, as on the phone. With --batch MS the samples
// reach the counter as a sensor that holds them that long hands them over: together, at
// the end of each batch, the clock standing there.
#include "bench/qtbenchmain.h"
#include "platform/backgroundwork.h"
#include "platform/sensors/replayaccelerometer.h"
#include "steps/counter/crestdetector.h"
#include "steps/counter/lowpassfilter.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"
#include "steps/store/pedometerstore.h"
#include "support/manualclock.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
const QDateTime kNow(QDate(2026, 12, 14), QTime(23, 59), QTimeZone("Asia/Shanghai"));

/// A band's sync of 7 days, one running total per half hour: 336 records.
QList<RunningTotal> weekOfHalfHours()
{
    QList<RunningTotal> records;
    for (int daysBack = 6; daysBack >= 0; --daysBack) {
        const QDate day = kNow.date().addDays(-daysBack);
        qint64 total = 0;
        for (int half = 0; half < 48; ++half) {
            total += 100 + (half * 37) % 250;
            const QTime at(half / 2, (half % 2) * 30 + 29, 0);
            records.append({QDateTime(day, at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), total});
        }
    }
    return records;
}

void bookBandSyncAndBuildDayMap(benchmark::State &state)
{
    ScopedManualClock clock(kNow);
    const QList<RunningTotal> records = weekOfHalfHours();
    qint64 textSize = 0;
    for (auto _ : state) {
        PedometerStore store;
        store.mergeRunningTotals(records, QStringLiteral("VX-0A1B2C3D4E5F"));
        const QString text = store.dayMapText();
        textSize = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["records"] = double(records.size());
    state.counters["dayMapChars"] = double(textSize);
}
BENCHMARK(bookBandSyncAndBuildDayMap)->Unit(benchmark::kMicrosecond);

// The two halves of the figure above.
void bookBandSyncOnly(benchmark::State &state)
{
    ScopedManualClock clock(kNow);
    const QList<RunningTotal> records = weekOfHalfHours();
    for (auto _ : state) {
        PedometerStore store;
        store.mergeRunningTotals(records, QStringLiteral("VX-0A1B2C3D4E5F"));
        benchmark::DoNotOptimize(store);
    }
}
BENCHMARK(bookBandSyncOnly)->Unit(benchmark::kMicrosecond);

void buildDayMapTextOnly(benchmark::State &state)
{
    ScopedManualClock clock(kNow);
    PedometerStore store;
    store.mergeRunningTotals(weekOfHalfHours(), QStringLiteral("VX-0A1B2C3D4E5F"));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.dayMapText());
}
BENCHMARK(buildDayMapTextOnly)->Unit(benchmark::kMicrosecond);

void writeStoreFile(benchmark::State &state)
{
    TestEnv env;
    ScopedManualClock clock(kNow);
    PedometerStore store;
    store.mergeRunningTotals(weekOfHalfHours(), QStringLiteral("VX-0A1B2C3D4E5F"));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.save());
}
BENCHMARK(writeStoreFile)->Unit(benchmark::kMillisecond);

/// An hour of walking at 60 Hz: a 2 Hz swing with a little sideways sway.
std::vector<AccelerationSample> hourOfWalking()
{
    std::vector<AccelerationSample> samples(60 * 3600);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 60;
        samples[i] = {t, 0.05 * std::sin(M_PI * 2 * t), 0.08 * std::cos(M_PI * 4 * t), 1 + 0.55 * std::sin(M_PI * 4 * t)};
    }
    return samples;
}

void crestDetectorWithFilter(benchmark::State &state)
{
    const std::vector<AccelerationSample> samples = hourOfWalking();
    CrestDetector::resetForTests();
    LowpassFilter filter(60, 10);
    int crests = 0;
    for (auto _ : state) {
        for (const AccelerationSample &s : samples) {
            filter.addXYZ(s.x, s.y, s.z);
            const double level = filter.x() * filter.x() + filter.y() * filter.y() + filter.z() * filter.z();
            crests += CrestDetector::addLevel(level, 60).has_value();
        }
    }
    benchmark::DoNotOptimize(crests);
    state.SetItemsProcessed(state.iterations() * qint64(samples.size()));
}
BENCHMARK(crestDetectorWithFilter)->Unit(benchmark::kMicrosecond);

/// The --replay run, the samples handed over in batches of @p batchSeconds (0: each at its
/// own time); the process's exit status.
int replay(const char *path, double batchSeconds)
{
    TestEnv env;
    ReplayAccelerometer walk(QString::fromLocal8Bit(path), false);
    // The file is read on a worker; its samples are handed over by a queued call.
    BackgroundWork::waitForDone();
    QCoreApplication::processEvents();
    if (walk.samples().isEmpty()) {
        QTextStream(stderr) << "bench_stepcounter: no samples in " << path << Qt::endl;
        return 1;
    }
    // Recorded Unix times are kept; times from zero start at 08:00 today.
    const double first = walk.samples().first().timestamp;
    const double origin = first > 1e9 ? 0 : double(QDateTime(QDate(2026, 12, 14), QTime(8, 0), QTimeZone("Asia/Shanghai")).toSecsSinceEpoch());
    ScopedManualClock clock(QDateTime::fromMSecsSinceEpoch(qint64((origin + first) * 1000), QTimeZone("Asia/Shanghai")));
    UtilDevice::sharedUtilDevice().initPedometerData();
    CrestDetector::resetForTests();
    StepManager manager;
    manager.startCounting(); // the default sensor reads nothing: samples come from the file below
    FQStepCounter &counter = manager.stepCounter();
    for (const AccelerationSample &sample : walk.samples()) {
        double at = sample.timestamp;
        if (batchSeconds > 0)
            at = first + std::ceil((sample.timestamp - first) / batchSeconds) * batchSeconds;
        // The wall and the steady clock move on together, as a phone's do while it walks.
        const qint64 ahead = std::llround((origin + at) * 1000) - clock->nowMSecsSinceEpoch();
        if (ahead > 0)
            clock->advance(std::chrono::milliseconds(ahead));
        counter.handleSample(sample);
    }
    manager.stopCounting();
    QTextStream(stdout) << "samples " << walk.samples().size() << " skipped " << walk.skippedLines() << " crests "
                        << counter.crestCount() << " booked " << UtilDevice::sharedUtilDevice().getTodayTotalNumber()
                        << Qt::endl;
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double batchSeconds = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--batch") == 0)
            batchSeconds = std::atof(argv[i + 1]) / 1000.0;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--replay") == 0)
            return replay(argv[i + 1], batchSeconds);
    }
    return qtbench::runBenchmarks(argc, argv);
}
