// The counting app at rest, side by side with its floors, under an Xvfb of the benchmark's
// own, against the dev service (korvane-devservice, started once for the run). Each round
// starts every program at once, so every figure of a round is taken over the same seconds of
// the machine, and the summary gives, per variant, the median over the rounds of its ratio to
// that round's floors:
//   floor/60Hz          a window showing a line of Han text in the app's fonts that never
//                       repaints, woken 60 times a second for a sample of the walk (the
//                       one-line window of the memory ratios);
//   floor/as-app        the same window woken 4 times a second for 15 samples at a time: as
//                       often as the app, whose counter takes its readings in 250 ms batches;
//   floor/as-app/counting
//                       the as-app floor that also shows a count, in a plain label in the
//                       app's count font, changed at the wakes where the app's count changes
//                       on the same walk (the steps it books: from the tenth of a run on):
//                       what showing the steps as they come costs a window of plain Qt that
//                       paints as often as the app, the least a counting app can cost here;
//   korvane/typed-sign-in/home, .../toured
//                       a member's session: started signed out, the login name and password
//                       typed on the login screen and sent (the field cipher at work), the
//                       data consent accepted, the profile and the day downloaded; its steps
//                       come from the phone's own sensor path (below); toured: each tab
//                       tapped in turn, then home shown again for 30 s;
//   korvane/phone-sensor/home, .../hidden
//                       the member written into the settings (no sign-in typed), steps from
//                       the phone's own sensor path: the app's sensors plugin and QtSensors,
//                       whose backend here plays the walk as a sensor hub that batches does;
//                       hidden: as replay's hidden below;
//   korvane/replay/home, .../hidden, .../toured
//                       the member written into the settings (no sign-in typed), steps from
//                       the app's replay source playing the walk, as `scripts/run` does;
//                       hidden: iconified as a window manager does it, and checked to stay
//                       unmapped from then to the end of its sample.
// The figures are the CPU time of all of a program's threads over the measured time (those
// that ended within it too), as a share of one core, and the resident memory at its end.
//
// Two options of its own pick a part of the run (the default is the full run):
//   --programs=NAME,NAME  only these programs, by the names above (the summary's ratios to a
//                         floor not picked are left out);
//   --rounds=N            N rounds in place of fifteen.
//
// A program that exits or dies before its sample is taken, shows no window, a hidden one
// whose window is not unmapped or is shown again before its sample ends, or whose CPU
// time or memory cannot be read fails the run, as does a floor that never paints or takes no CPU
// time at all, a sign-in that does not reach home with the consent taken, and a dev service
// that does not start: the program then exits 1.
#include "bench/benchprocess.h"
#include "bench/qtbenchmain.h"
#include "bench/smoke.h"
#include "bench/xsession.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace benchprocess;
using namespace std::chrono_literals;
using namespace xsession;

/// The tab bar's height on the app's default screen.
constexpr int kTabBarHeight = 49;
constexpr int kTabs = 4;
constexpr auto kOnEachTab = 4s;
constexpr auto kHomeAgain = 30s;
constexpr int kDefaultRounds = 15;

enum class Variant {
    Floor60,
    FloorAsApp,
    FloorCounting,
    TypedSignIn,
    TypedSignInToured,
    PhoneSensor,
    PhoneSensorHidden,
    Replay,
    ReplayHidden,
    ReplayToured
};
constexpr Variant kVariants[] = {Variant::Floor60,           Variant::FloorAsApp,  Variant::FloorCounting,
                                 Variant::TypedSignIn,       Variant::TypedSignInToured, Variant::PhoneSensor,
                                 Variant::PhoneSensorHidden, Variant::Replay,            Variant::ReplayHidden,
                                 Variant::ReplayToured};

const char *variantName(Variant variant)
{
    switch (variant) {
    case Variant::Floor60:
        return "floor/60Hz";
    case Variant::FloorAsApp:
        return "floor/as-app";
    case Variant::FloorCounting:
        return "floor/as-app/counting";
    case Variant::TypedSignIn:
        return "korvane/typed-sign-in/home";
    case Variant::TypedSignInToured:
        return "korvane/typed-sign-in/toured";
    case Variant::PhoneSensor:
        return "korvane/phone-sensor/home";
    case Variant::PhoneSensorHidden:
        return "korvane/phone-sensor/hidden";
    case Variant::Replay:
        return "korvane/replay/home";
    case Variant::ReplayHidden:
        return "korvane/replay/hidden";
    case Variant::ReplayToured:
        break;
    }
    return "korvane/replay/toured";
}

bool isFloor(Variant v)
{
    return v == Variant::Floor60 || v == Variant::FloorAsApp || v == Variant::FloorCounting;
}
bool typesSignIn(Variant v)
{
    return v == Variant::TypedSignIn || v == Variant::TypedSignInToured;
}
bool tours(Variant v)
{
    return v == Variant::TypedSignInToured || v == Variant::ReplayToured;
}
bool usesPhoneSensor(Variant v)
{
    return typesSignIn(v) || v == Variant::PhoneSensor || v == Variant::PhoneSensorHidden;
}
bool hidden(Variant v)
{
    return v == Variant::ReplayHidden || v == Variant::PhoneSensorHidden;
}

struct Sample {
    double cpuPercent = 0;
    double residentMiB = 0;
};

std::chrono::milliseconds settleTime()
{
    return benchsmoke::enabled() ? 1500ms : 5000ms;
}

std::chrono::milliseconds measuredTime()
{
    return benchsmoke::enabled() ? 1000ms : 30000ms;
}

/// The CPU time @p pid's threads took so far, those that ended included (a thread pool's
/// worker that ends within the measured time took its share of it), in nanoseconds; -1
/// when it cannot be read. Clock ticks (10 ms) are too coarse for a floor woken 4 times a
/// second.
long long cpuNanoseconds(pid_t pid)
{
    clockid_t clock = 0;
    timespec cpu{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &cpu) != 0)
        return -1;
    return static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec;
}

/// The resident memory of @p pid in MiB, -1 when it cannot be read.
double residentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return -1;
}

/// One program of a round, running.
struct Running {
    Variant variant;
    std::unique_ptr<Home> home;
    Child child;
    int status = 0;
    bool reaped = false;
    xcb_window_t window = XCB_WINDOW_NONE;

    bool exited() { return reaped || (reaped = waitpid(child.pid, &status, WNOHANG) == child.pid); }
};

std::string configFor(Variant variant)
{
    if (usesPhoneSensor(variant))
        return "[sensors]\naccelerometer=qtsensors\n";
    // The counter plays the walk again and again, as `scripts/run` does.
    return "[sensors]\naccelerometer=replay\nreplayFile=" WALK_FILE "\nreplayLoop=true\n";
}

/// Starts @p variant on @p display; an error text, empty when it started.
std::string start(Running &run, const std::string &display, const std::string &service)
{
    const Variant variant = run.variant;
    run.home = std::make_unique<Home>(configFor(variant), service, !typesSignIn(variant));
    std::vector<std::string> env = run.home->environment(display);
    std::vector<std::string> argv{KORVANE_BIN};
    if (isFloor(variant)) {
        argv = {IDLE_FLOOR_BIN, WALK_FILE, variant == Variant::Floor60 ? "60" : "4"};
        if (variant == Variant::FloorCounting)
            argv.push_back("count");
    } else if (usesPhoneSensor(variant)) {
        // The walk's sensor is QtSensors' default accelerometer in this home.
        const QString conf = run.home->dir.path() + QStringLiteral("/config/QtProject");
        QDir().mkpath(conf);
        QFile file(conf + QStringLiteral("/Sensors.conf"));
        if (!file.open(QIODevice::WriteOnly) || file.write("[Default]\nQAccelerometer=korvane.bench.walk\n") < 0)
            return "could not configure the walk's sensor";
        env.push_back("QT_PLUGIN_PATH=" WALK_PLUGIN_PATH);
        env.push_back("KORVANE_BENCH_WALK=" WALK_FILE);
    }
    run.child = spawn(argv, env, true);
    if (run.child.pid == 0)
        return "could not start " + argv[0];
    if (!isFloor(variant))
        close(run.child.out);
    return {};
}

/// Iconifies each window @p run shows, as a window manager does, until none is mapped; an
/// error text when one still is after a few tries: a hidden run that goes on painting would
/// pass for what hiding saves.
std::string hide(XDisplay &x, Running &run)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        for (const xcb_window_t window : x.windows(run.child.pid))
            x.iconify(window);
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (!x.windows(run.child.pid).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        if (x.windows(run.child.pid).empty())
            return {};
    }
    return std::string(variantName(run.variant)) + " was not unmapped: its window is still shown";
}

/// The programs and rounds the command line picked: every program, fifteen rounds unless
/// told otherwise.
std::vector<Variant> s_chosen(std::begin(kVariants), std::end(kVariants));
int s_wantedRounds = kDefaultRounds;

bool chosen(Variant variant)
{
    return std::find(s_chosen.begin(), s_chosen.end(), variant) != s_chosen.end();
}

/// Every sample of each variant, by round, and the errors.
std::map<Variant, std::vector<Sample>> s_samples;
int s_rounds = 0;
/// How often the counting floor's count changes, as it says.
double s_countChangesPerSecond = 0;

/// One round: every variant started at once, settled, signed in, hidden, toured, then
/// measured over the same seconds. An error text, empty when every sample was taken.
std::string runRound()
{
    const std::string display = VirtualDisplay::instance().name();
    if (display.empty())
        return "Xvfb did not start";
    const std::string &service = DevService::instance(DEVSERVICE_BIN).url();
    if (service.empty())
        return "the dev service did not start";
    XDisplay x(display);
    if (!x.ok())
        return "cannot reach the benchmark's display";

    std::vector<Running> runs;
    for (Variant variant : s_chosen)
        runs.push_back(Running{variant, nullptr, {}, 0, false, XCB_WINDOW_NONE});
    std::string error;
    const auto stopAll = [&runs] {
        for (Running &run : runs) {
            if (run.child.pid > 0 && !run.exited()) {
                kill(run.child.pid, SIGTERM);
                waitpid(run.child.pid, &run.status, 0);
                run.reaped = true;
            }
            if (isFloor(run.variant) && run.child.out >= 0)
                close(run.child.out);
        }
    };
    for (Running &run : runs) {
        if (error.empty())
            error = start(run, display, service);
    }
    // A loaded machine may take a while to show the windows: they are waited for, then settle.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (Running &run : runs) {
        while (error.empty() && run.window == XCB_WINDOW_NONE) {
            if (run.exited()) {
                error = std::string(variantName(run.variant)) + " " + describeExit(run.status) + " before its window";
            } else if (const auto windows = x.windows(run.child.pid); !windows.empty()) {
                run.window = windows.front();
            } else if (std::chrono::steady_clock::now() > deadline) {
                error = std::string(variantName(run.variant)) + " shows no window";
            } else {
                std::this_thread::sleep_for(200ms);
            }
        }
        // A floor that never paints has not run: it would pass for a cheap one.
        if (error.empty() && isFloor(run.variant)) {
            const std::string said = readUntil(run.child.out, "painted", deadline + 10s);
            if (said.find("painted") == std::string::npos)
                error = std::string(variantName(run.variant)) + " never painted";
            long long changes = 0;
            double walkSeconds = 0;
            const size_t at = said.find("count changes ");
            if (run.variant == Variant::FloorCounting && at != std::string::npos
                && std::sscanf(said.c_str() + at, "count changes %lld in a walk of %lf s", &changes, &walkSeconds) == 2
                && walkSeconds > 0)
                s_countChangesPerSecond = double(changes) / walkSeconds;
        }
    }
    if (error.empty())
        std::this_thread::sleep_for(settleTime());
    for (Running &run : runs) {
        if (error.empty() && typesSignIn(run.variant))
            error = signIn(x, run.window, *run.home, [&run] { return run.exited(); });
    }
    if (error.empty()) {
        // Home's downloads after the sign-in, and the move to the background, settle.
        std::this_thread::sleep_for(settleTime());
        for (Running &run : runs) {
            if (hidden(run.variant) && error.empty())
                error = hide(x, run);
        }
        // Each tab in turn, as a member looks round, then home again for a while: what the
        // screens out of sight hold is then what is measured.
        for (int tab = 1; tab <= kTabs; ++tab) {
            for (Running &run : runs) {
                if (tours(run.variant))
                    x.tap(run.window, kScreenWidth * (2 * (tab % kTabs) + 1) / (2 * kTabs), kScreenHeight - kTabBarHeight / 2);
            }
            std::this_thread::sleep_for(benchsmoke::enabled() ? 500ms : (tab < kTabs ? kOnEachTab : kHomeAgain));
        }
    }
    if (!error.empty()) {
        stopAll();
        return error;
    }

    std::vector<long long> before;
    for (Running &run : runs)
        before.push_back(cpuNanoseconds(run.child.pid));
    const auto begun = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(measuredTime());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::map<Variant, Sample> round;
    for (std::size_t i = 0; i < runs.size() && error.empty(); ++i) {
        Running &run = runs[i];
        const long long after = cpuNanoseconds(run.child.pid);
        const long long ns = after - before[i];
        const double mib = residentMiB(run.child.pid);
        if (run.exited())
            error = std::string(variantName(run.variant)) + " " + describeExit(run.status) + " while it was measured";
        else if (before[i] < 0 || after < 0 || mib < 0)
            error = std::string("no CPU time or memory of ") + variantName(run.variant);
        else if (hidden(run.variant) && !x.windows(run.child.pid).empty())
            error = std::string(variantName(run.variant)) + " was shown again while it was measured";
        else if (isFloor(run.variant) && ns <= 0)
            error = std::string(variantName(run.variant)) + " took no CPU time: it did not run";
        round[run.variant] = {100.0 * double(ns) / 1e9 / seconds, mib};
    }
    stopAll();
    if (!error.empty())
        return error;
    for (const auto &[variant, sample] : round)
        s_samples[variant].push_back(sample);
    ++s_rounds;
    return {};
}

void atRest(benchmark::State &state)
{
    for (auto _ : state) {
        for (int round = 0; round < benchsmoke::repetitions(s_wantedRounds); ++round) {
            const std::string error = runRound();
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                return;
            }
            std::fprintf(stderr, "at rest: round %d of %d done\n", round + 1, benchsmoke::repetitions(s_wantedRounds));
        }
        state.SetIterationTime(std::chrono::duration<double>(measuredTime()).count() * s_rounds);
    }
}

/// The median over the rounds of @p figure of @p variant as a ratio to @p floor's.
double medianRatio(Variant variant, Variant floor, double Sample::*figure)
{
    const std::vector<Sample> &samples = s_samples[variant];
    const std::vector<Sample> &floors = s_samples[floor];
    std::vector<double> ratios;
    for (std::size_t i = 0; i < samples.size() && i < floors.size(); ++i) {
        if (floors[i].*figure > 0)
            ratios.push_back(samples[i].*figure / (floors[i].*figure));
    }
    return median(ratios);
}

double medianOf(Variant variant, double Sample::*figure)
{
    std::vector<double> values;
    for (const Sample &s : s_samples[variant])
        values.push_back(s.*figure);
    return median(values);
}

void printSummary()
{
    std::ifstream loadavg("/proc/loadavg");
    std::string load;
    std::getline(loadavg, load);
    std::printf("\nat rest, %d rounds of every program side by side, %lld s measured each (load at the end: %s)\n"
                "medians of CPU (share of one core) and resident memory, and of each round's ratios to its floors:\n"
                "CPU to the 60 Hz floor, to the floor woken as often as the app, and to that floor showing a\n"
                "count that changes as often as the app's on the same walk (%.2f times a second); memory to the\n"
                "one-line window\n",
                s_rounds, static_cast<long long>(measuredTime().count() / 1000), load.c_str(), s_countChangesPerSecond);
    // A ratio to a floor that was not picked is left out.
    const auto ratio = [](Variant variant, Variant floor, double Sample::*figure, const char *what) {
        if (variant != floor && chosen(floor))
            std::printf("  %5.2fx %s", medianRatio(variant, floor, figure), what);
    };
    for (Variant variant : s_chosen) {
        std::printf("  %-30s %6.2f %%  %6.1f MiB", variantName(variant), medianOf(variant, &Sample::cpuPercent),
                    medianOf(variant, &Sample::residentMiB));
        ratio(variant, Variant::Floor60, &Sample::cpuPercent, "CPU 60Hz");
        ratio(variant, Variant::FloorAsApp, &Sample::cpuPercent, "CPU as-app");
        ratio(variant, Variant::FloorCounting, &Sample::cpuPercent, "CPU counting");
        ratio(variant, Variant::Floor60, &Sample::residentMiB, "memory");
        std::printf("\n");
    }
    std::printf("replay and phone-sensor: the member is written into the settings, no sign-in is typed;\n"
                "phone-sensor and typed-sign-in: the walk comes through QtSensors from a backend that batches as asked\n");
}

/// Reads and removes the options of the benchmark's own from @p args; an error text, empty
/// when they read.
std::string takeOptions(std::vector<char *> &args)
{
    const std::string programs = "--programs=";
    const std::string rounds = "--rounds=";
    for (auto it = args.begin() + 1; it != args.end();) {
        const std::string arg = *it;
        if (arg.rfind(programs, 0) == 0) {
            s_chosen.clear();
            std::istringstream names(arg.substr(programs.size()));
            for (std::string name; std::getline(names, name, ',');) {
                const auto *found = std::find_if(std::begin(kVariants), std::end(kVariants),
                                                 [&name](Variant v) { return name == variantName(v); });
                if (found == std::end(kVariants))
                    return "no program is named " + name;
                if (!chosen(*found))
                    s_chosen.push_back(*found);
            }
            if (s_chosen.empty())
                return "--programs names no program";
        } else if (arg.rfind(rounds, 0) == 0) {
            char *end = nullptr;
            const long n = std::strtol(arg.c_str() + rounds.size(), &end, 10);
            if (*end != '\0' || end == arg.c_str() + rounds.size() || n < 1 || n > 1000)
                return "--rounds takes a whole number from 1 to 1000";
            s_wantedRounds = int(n);
        } else {
            ++it;
            continue;
        }
        it = args.erase(it);
    }
    // Rounds start their programs in the order of the list above, whatever the order asked.
    std::vector<Variant> ordered;
    for (Variant variant : kVariants) {
        if (chosen(variant))
            ordered.push_back(variant);
    }
    s_chosen = ordered;
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    if (const std::string error = takeOptions(args); !error.empty()) {
        std::string names;
        for (Variant variant : kVariants)
            names += std::string(names.empty() ? "" : ", ") + variantName(variant);
        std::fprintf(stderr, "%s\nusage: %s [--programs=NAME,NAME...] [--rounds=N] [benchmark options]\n"
                             "programs: %s\n", error.c_str(), argv[0], names.c_str());
        return 1;
    }
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::RegisterBenchmark("BM_AtRest/side_by_side", atRest)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
    return qtbench::runBenchmarks(count, args.data(), printSummary);
}
