// A benchmark that always reports an error: its smoke test expects the program to exit
// non-zero, so a benchmark's failure can never pass the suite unseen.
#include "bench/qtbenchmain.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ReportsAnError(benchmark::State &state)
{
    for (auto _ : state) {
        state.SkipWithError("this benchmark always fails");
        break;
    }
}

void BM_Passes(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}

} // namespace

BENCHMARK(BM_Passes);
BENCHMARK(BM_ReportsAnError);

int main(int argc, char **argv)
{
    return qtbench::runCoreBenchmarks(argc, argv);
}
