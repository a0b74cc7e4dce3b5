// The cost of the four-tab shell: building the window with its tab roots and
// painting its first frame, as the start-up does.
#include "bench/qtbenchmain.h"
#include "support/shellfixture.h"
#include "support/testenv.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {
void buildAndPaintShell(benchmark::State &state)
{
    TestEnv env;
    for (auto _ : state) {
        Window window;
        ShellFixture shell(window);
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}
BENCHMARK(buildAndPaintShell)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
