// Spawns korvane --benchmark-startup offscreen, times it until it reports the tab
// shell's first painted frame, and reads its peak resident memory when it exits.
#include <benchmark/benchmark.h>

#include "platform/datapaths.h"
#include "platform/settings.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QByteArray>
#include <algorithm>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct Run {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

/// A data and configuration folder of its own with a signed-in member, so the app
/// starts on the tab shell and no earlier cache is read.
struct Sandbox {
    QTemporaryDir dir;
    std::string config;

    Sandbox()
    {
        // The same folder korvane derives from XDG_DATA_HOME below.
        DataPaths::setRoot(dir.path() + QStringLiteral("/data/korvane"));
        auto member = std::make_shared<UserInfo>();
        member->setUserId(10001);
        member->setVcode(QStringLiteral("bench-token"));
        AppDelegate::instance().setUserInfo(member);
        Settings::reset();
        DataPaths::setRoot({});

        config = (dir.path() + QStringLiteral("/korvane.ini")).toStdString();
        QFile file(QString::fromStdString(config));
        if (file.open(QIODevice::WriteOnly)) {
            // Port 9 on loopback: requests fail at once, nothing leaves the machine.
            file.write("[service]\nwebHost=http://127.0.0.1:9\nsecondHost=http://127.0.0.1:9\n"
                       "[cipher]\nfieldKey=BENCH000BENCH000BENCH000BENCH000\n");
        }
    }
};

Run startOnce(const Sandbox &sandbox)
{
    Run run;
    int out[2];
    if (pipe(out) != 0)
        return run;

    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("KORVANE_CONFIG=", 0) != 0
            && entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.push_back(entry);
    }
    const std::string root = sandbox.dir.path().toStdString();
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("KORVANE_CONFIG=" + sandbox.config);
    env.push_back("XDG_DATA_HOME=" + root + "/data");
    env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string bin = KORVANE_BIN;
    std::string flag = "--benchmark-startup";
    char *argv[] = {bin.data(), flag.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }

    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while (text.find("first-frame-ms") == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    const auto frame = std::chrono::steady_clock::now();
    close(out[0]);

    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.ok = text.find("first-frame-ms") != std::string::npos;
    run.seconds = std::chrono::duration<double>(frame - start).count();
    run.peakKiB = usage.ru_maxrss;
    return run;
}

void BM_StartupToFirstFrame(benchmark::State &state)
{
    Sandbox sandbox;
    long peak = 0;
    for (auto _ : state) {
        const Run run = startOnce(sandbox);
        if (!run.ok) {
            state.SkipWithError("korvane did not report its first frame");
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakKiB);
    }
    state.counters["peak_rss_MiB"] = double(peak) / 1024.0;
}

} // namespace

BENCHMARK(BM_StartupToFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });

BENCHMARK_MAIN();
