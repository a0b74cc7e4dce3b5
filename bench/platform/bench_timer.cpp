// A repeating timer's tick on the system clock, the way the step counter's 60 Hz reading
// takes it: the timeout's way through the platform's Timer (the clock's handler, the timer's
// expiry, its next period), without the event loop's wake-up, and the heap allocations made
// on that way per tick.
#include "bench/qtbenchmain.h"
#include "platform/timer.h"

#include <QMetaMethod>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> s_allocations{0};
} // namespace

void *operator new(std::size_t size)
{
    ++s_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

void BM_RepeatingTimerTick(benchmark::State &state)
{
    Timer timer;
    long long ticks = 0;
    QObject::connect(&timer, &Timer::timeout, &timer, [&ticks] { ++ticks; });
    timer.start(std::chrono::milliseconds(16), true);
    auto *qtimer = timer.findChild<QTimer *>();
    if (!qtimer) {
        state.SkipWithError("the timer runs on no QTimer");
        return;
    }
    const QMetaMethod timeout = QMetaMethod::fromSignal(&QTimer::timeout);
    const long long before = s_allocations.load();
    for (auto _ : state)
        timeout.invoke(qtimer, Qt::DirectConnection);
    const long long allocations = s_allocations.load() - before;
    // A call that comes sooner than the clock's period (on a loaded machine, the period is
    // read again after a pause) finds the timer not yet due: it is armed again, and no tick.
    state.counters["ticks_per_call"] = double(ticks) / double(std::max<long long>(1, state.iterations()));
    state.counters["allocations_per_tick"] = double(allocations) / double(std::max<long long>(1, ticks));
}
BENCHMARK(BM_RepeatingTimerTick)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return qtbench::runBenchmarks(argc, argv);
}
