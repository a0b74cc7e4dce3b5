#pragma once

// The main of every benchmark program: the benchmarks the command line selects, and an exit
// status that says whether one of them reported an error, so CI's smoke run catches a
// benchmark that fails as well as one that crashes.

#include <QCoreApplication>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#endif

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace qtbench {

/// Shows the runs through the reporter the command line picks, and notes any that failed.
class ErrorNotingReporter final : public benchmark::BenchmarkReporter
{
public:
    ErrorNotingReporter() : m_display(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context &context) override { return m_display->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                m_failed = true;
        }
        m_display->ReportRuns(runs);
    }
    void Finalize() override { m_display->Finalize(); }

    bool failed() const { return m_failed; }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_display;
    bool m_failed = false;
};

/// Runs the registered benchmarks the command line selects, once the caller has made its
/// application object, then @p finish (a closing summary). 1 for an unknown option or a
/// benchmark that reported an error.
inline int runBenchmarks(int argc, char **argv, const std::function<void()> &finish = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ErrorNotingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (finish)
        finish();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

#ifdef QT_WIDGETS_LIB
/// A benchmark of widgets: offscreen unless a platform is named, one application object,
/// @p setUp (fonts, a test environment), then the benchmarks.
template<typename SetUp>
int runWidgetBenchmarks(int argc, char **argv, SetUp setUp)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setUp();
    return runBenchmarks(argc, argv);
}

inline int runWidgetBenchmarks(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv, [] {});
}
#endif

/// A benchmark without widgets: a core application object, then the benchmarks.
inline int runCoreBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}

} // namespace qtbench
