// Whole-process start-up, side by side in one run: `korvane --benchmark-startup` with a
// signed-in member, and minimal Qt windows as the floor, each offscreen and under a display
// (an Xvfb of the benchmark's own). Times each from the spawn to the first painted frame it
// reports, reads its peak resident memory when it exits, and ends with the medians as ratios
// to the floor. A start that does not report its frame, or that exits non-zero or by a
// signal, fails the run: the program then exits 1.
//
// The floor is the minimal window that shows one line of Latin and Han text in the app's
// fonts ({"DejaVu Sans", "Noto Sans CJK SC"}), not the bare QWidget. A bare widget never
// asks for a glyph: it skips building the font database and loading a face, and the CJK
// face (a 19 MB collection) is never opened. Every frame korvane can show has Han text in
// it (the tab bar alone has four labels), so that cost is part of any window of this app,
// however lean; counting it against korvane would measure the fonts, not the app. The bare
// window stays in the run as Qt's own start, to show what the fonts cost.
#include "bench/smoke.h"
#include "platform/datapaths.h"
#include "platform/settings.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;

/// A start that has not reported its first frame by then has hung.
constexpr auto kStartTimeout = 60s;

struct Run {
    std::string error; // empty when the start went well
    double seconds = 0;
    long peakKiB = 0;
};

/// A spawned process: its pid and the read end of a pipe on its standard output.
struct Child {
    pid_t pid = 0;
    int out = -1;
};

/// Spawns @p argv with @p env, its standard output on a pipe and its standard error
/// dropped when @p quiet; pid 0 when it could not start.
Child spawn(std::vector<std::string> argv, std::vector<std::string> env, bool quiet, int keepOpen = -1)
{
    Child child;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (keepOpen >= 0)
        posix_spawn_file_actions_adddup2(&actions, keepOpen, keepOpen); // clears close-on-exec
    std::vector<char *> args;
    for (std::string &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int spawned = posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        child.pid = 0;
        return child;
    }
    child.out = out[0];
    return child;
}

/// Reads @p fd until @p marker and the end of its line have arrived, the stream ends or
/// @p deadline passes; the text read.
std::string readUntil(int fd, const std::string &marker, std::chrono::steady_clock::time_point deadline)
{
    std::string text;
    char buffer[256];
    for (;;) {
        const size_t at = text.find(marker);
        if (at != std::string::npos && text.find('\n', at) != std::string::npos)
            return text;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            return text;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return text;
        text.append(buffer, size_t(n));
    }
}

/// The environment of this process without the variables in @p drop.
std::vector<std::string> environmentWithout(std::initializer_list<const char *> drop)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const bool dropped = std::any_of(drop.begin(), drop.end(), [&entry](const char *name) {
            return entry.rfind(std::string(name) + '=', 0) == 0;
        });
        if (!dropped)
            env.push_back(entry);
    }
    return env;
}

/// An X server of the benchmark's own, reachable from this machine only, started on
/// first use and stopped when the program ends.
class VirtualDisplay final
{
public:
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    static VirtualDisplay &instance()
    {
        static VirtualDisplay display;
        return display;
    }

    /// ":N", or empty when Xvfb could not start.
    const std::string &name() const { return m_name; }

    ~VirtualDisplay()
    {
        if (m_server.pid > 0) {
            kill(m_server.pid, SIGTERM);
            waitpid(m_server.pid, nullptr, 0);
            close(m_server.out);
        }
    }

private:
    VirtualDisplay()
    {
        // Xvfb picks a free display number and writes it to the descriptor it is given.
        int number[2];
        if (pipe2(number, O_CLOEXEC) != 0)
            return;
        // Its standard output stays open while it runs: a closed one would end it at its
        // first line there.
        m_server = spawn({"Xvfb", "-displayfd", std::to_string(number[1]), "-nolisten", "tcp", "-screen", "0",
                          "1280x1024x24"},
                         environmentWithout({}), true, number[1]);
        close(number[1]);
        if (m_server.pid == 0) {
            close(number[0]);
            return;
        }
        const std::string text = readUntil(number[0], "", std::chrono::steady_clock::now() + 10s);
        close(number[0]);
        if (!text.empty() && text.back() == '\n')
            m_name = ':' + text.substr(0, text.size() - 1);
    }

    Child m_server;
    std::string m_name;
};

enum class Program { BareWindow, TextWindow, Korvane };
enum class Screen { Offscreen, Xvfb };

/// A data and configuration folder of its own with a signed-in member, so korvane starts
/// on the tab shell and no earlier cache is read.
struct Home {
    QTemporaryDir dir;
    std::string config;

    Home()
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

std::string describeExit(int status)
{
    if (WIFSIGNALED(status))
        return std::string("was killed by signal ") + std::to_string(WTERMSIG(status)) + " ("
               + sigabbrev_np(WTERMSIG(status)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

Run startOnce(Program program, Screen screen, const Home &home)
{
    Run run;
    std::vector<std::string> env = environmentWithout({"QT_QPA_PLATFORM", "KORVANE_CONFIG", "XDG_DATA_HOME",
                                                       "XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"});
    if (screen == Screen::Xvfb) {
        const std::string &display = VirtualDisplay::instance().name();
        if (display.empty()) {
            run.error = "Xvfb did not start";
            return run;
        }
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("DISPLAY=" + display);
    } else {
        env.push_back("QT_QPA_PLATFORM=offscreen");
    }
    const std::string root = home.dir.path().toStdString();
    env.push_back("KORVANE_CONFIG=" + home.config);
    env.push_back("XDG_DATA_HOME=" + root + "/data");
    env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    std::vector<std::string> argv{MINIMAL_WINDOW_BIN};
    if (program == Program::Korvane)
        argv = {KORVANE_BIN, "--benchmark-startup"};
    else if (program == Program::TextWindow)
        argv.push_back("--text");

    const auto start = std::chrono::steady_clock::now();
    const Child child = spawn(argv, env, false);
    if (child.pid == 0) {
        run.error = "could not start " + argv[0];
        return run;
    }
    const std::string text = readUntil(child.out, "first-frame-ms", start + kStartTimeout);
    const auto frame = std::chrono::steady_clock::now();
    const bool reported = text.find("first-frame-ms") != std::string::npos;
    if (!reported)
        kill(child.pid, SIGKILL); // hung: it gets no longer than the timeout
    close(child.out);

    int status = 0;
    struct rusage usage {};
    wait4(child.pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(frame - start).count();
    run.peakKiB = usage.ru_maxrss;
    if (!reported)
        run.error = argv[0] + " did not report its first frame";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.error = argv[0] + " " + describeExit(status);
    return run;
}

/// In the order they run on each screen: the floors first, so each ratio compares runs close in time.
constexpr Program kPrograms[] = {Program::BareWindow, Program::TextWindow, Program::Korvane};

bool s_failed = false;
/// Every good start by variant name, for the closing summary.
std::map<std::string, std::vector<Run>> s_runs;

const char *programName(Program program)
{
    switch (program) {
    case Program::BareWindow:
        return "bare_window";
    case Program::TextWindow:
        return "text_window";
    case Program::Korvane:
        break;
    }
    return "korvane";
}

std::string variantName(Program program, Screen screen)
{
    return std::string("BM_StartupToFirstFrame/") + programName(program) + (screen == Screen::Xvfb ? "/xvfb" : "/offscreen");
}

void startToFirstFrame(benchmark::State &state, Program program, Screen screen)
{
    Home home;
    for (auto _ : state) {
        const Run run = startOnce(program, screen, home);
        if (!run.error.empty()) {
            s_failed = true;
            state.SkipWithError(run.error.c_str());
            break;
        }
        state.SetIterationTime(run.seconds);
        state.counters["peak_rss_MiB"] = double(run.peakKiB) / 1024.0;
        s_runs[variantName(program, screen)].push_back(run);
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

/// The medians of each variant, each as a ratio to the text window's on the same screen.
void printSummary()
{
    std::printf("\nmedians: start to first frame, peak resident memory (as a ratio to the text window, the floor)\n");
    for (Screen screen : {Screen::Offscreen, Screen::Xvfb}) {
        std::map<Program, std::pair<double, double>> medians; // time in ms, memory in MiB
        for (Program program : kPrograms) {
            const std::vector<Run> &runs = s_runs[variantName(program, screen)];
            if (runs.empty())
                continue;
            std::vector<double> ms;
            std::vector<double> mib;
            for (const Run &run : runs) {
                ms.push_back(run.seconds * 1000);
                mib.push_back(double(run.peakKiB) / 1024);
            }
            medians[program] = {median(ms), median(mib)};
        }
        const auto floor = medians.find(Program::TextWindow);
        for (const auto &[program, figures] : medians) {
            std::printf("  %-9s %-12s %7.1f ms  %6.1f MiB", screen == Screen::Xvfb ? "xvfb" : "offscreen",
                        programName(program), figures.first, figures.second);
            if (floor != medians.end() && floor->second.first > 0 && floor->second.second > 0)
                std::printf("  %.2fx time  %.2fx memory", figures.first / floor->second.first,
                            figures.second / floor->second.second);
            std::printf("\n");
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // One screen at a time, so each ratio compares runs close in time.
    for (Screen screen : {Screen::Offscreen, Screen::Xvfb}) {
        for (Program program : kPrograms) {
            benchmark::RegisterBenchmark(variantName(program, screen).c_str(), startToFirstFrame, program, screen)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(benchsmoke::repetitions(15));
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return s_failed ? 1 : 0;
}
