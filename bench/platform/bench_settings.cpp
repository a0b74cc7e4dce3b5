// What the largest settings file the app reads costs the UI thread: opening it (the first
// value asked for, as at start) and a new key written (the whole file made again), for files
// just under the cap in the shapes QSettings spends most on.
#include "bench/qtbenchmain.h"
#include "bench/smoke.h"
#include "platform/datapaths.h"
#include "platform/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Argument 0: 0 many short keys, 1 one long value, 2 one value of commas (a list of empty
// texts), 3 many sections of one key, 4 one value of backslashes, 5 one value of escapes.
QByteArray largestFile(int shape)
{
    const qint64 cap = Settings::kMaxFileSize - 1024;
    QByteArray text = "[General]\n";
    if (shape == 1)
        return text + "note=" + QByteArray(cap - text.size() - 6, 'n') + '\n';
    if (shape == 2)
        return text + "note=" + QByteArray(cap - text.size() - 6, ',') + '\n';
    if (shape == 3) {
        for (int i = 0; text.size() < cap - 32; ++i)
            text += "[g" + QByteArray::number(i) + "]\nk=1\n";
        return text;
    }
    if (shape == 4)
        return text + "note=" + QByteArray(cap - text.size() - 6, '\\') + '\n';
    if (shape == 5) {
        QByteArray v;
        while (v.size() < cap - 32) v += "\\x4e2d";
        return text + "note=" + v + '\n';
    }
    for (int i = 0; text.size() < cap - 32; ++i)
        text += "key" + QByteArray::number(i) + '=' + QByteArray::number(i * 7919) + '\n';
    return text;
}

class LargestFile
{
public:
    explicit LargestFile(int shape)
    {
        DataPaths::setRoot(m_root.path());
        QFile file(path());
        file.open(QIODevice::WriteOnly);
        file.write(largestFile(shape));
    }
    ~LargestFile() { DataPaths::setRoot({}); }
    QString path() const { return m_root.path() + QStringLiteral("/settings.ini"); }

private:
    QTemporaryDir m_root;
};

void BM_SettingsOpen(benchmark::State &state)
{
    const LargestFile file(int(state.range(0)));
    for (auto _ : state) {
        Settings settings(file.path());
        benchmark::DoNotOptimize(settings.contains(QStringLiteral("oldVersion")));
    }
}

void BM_SettingsWrite(benchmark::State &state)
{
    const LargestFile file(int(state.range(0)));
    Settings settings(file.path());
    qint64 value = 0;
    for (auto _ : state) {
        // A key the file does not hold yet: the whole file is made again, as QSettings writes it.
        ++value;
        settings.setInt(QStringLiteral("unRead%1").arg(value), value);
        if (!settings.sync())
            state.SkipWithError("the settings were not written");
    }
}

const int kRepeats = benchsmoke::repetitions(3);

} // namespace

BENCHMARK(BM_SettingsOpen)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepeats)
    ->ReportAggregatesOnly(true)
    ->MinTime(benchsmoke::minTime(0.5));
BENCHMARK(BM_SettingsWrite)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepeats)
    ->ReportAggregatesOnly(true)
    ->MinTime(benchsmoke::minTime(0.5));

int main(int argc, char **argv)
{
    return qtbench::runCoreBenchmarks(argc, argv);
}
