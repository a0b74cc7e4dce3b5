#pragma once

// The main of a benchmark of widgets: offscreen unless a platform is named, one application
// object, then the benchmarks the command line selects.

#include <QApplication>

#include <benchmark/benchmark.h>

namespace qtbench {

inline int runWidgetBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace qtbench
