// Whole-process start-up, side by side in one run: `korvane --benchmark-startup` with a
// signed-in member (its start in a home as a member's sign-in left it, and a repeat start in
// one such home), and minimal Qt windows as the floor, each offscreen and under a display
// (an Xvfb of the benchmark's own), their starts interleaved. Times each from the spawn to the
// first painted frame it reports, reads its peak resident memory when it exits, and ends with
// the medians as ratios to the floor, beside the part of each start from main() to its first
// paint (what the dynamic loader costs is the rest, with the paint itself), and the CPU time
// of all its threads to that frame as it reports it. Korvane's start takes every step a
// member's does, in a home a member's own session made: once per run, korvane is started
// signed out under the benchmark's Xvfb against the dev service, a login name and password
// are typed on its login screen, the data consent is accepted, and it runs until its profile,
// day, caches and the widget's shared file are on disk, then ends as a member closes it; each
// measured start runs in a copy of that home. Each ends
// right after that frame: korvane drops the work it queued for after its first frame (it is
// no part of the start) and closes as it always does. A start that does not report its frame
// and its CPU time, or that exits non-zero or by a signal, fails the run: the program then
// exits 1.
//
// The Xvfb has no session bus, as on CI: the accessibility of every program, floors and
// korvane alike, looks for one once its first widgets show and forks a helper that fails to
// launch one. On a desktop the bus is there, and korvane connects to it on a thread of its own
// while it builds its first screen.
//
// The floor is the minimal window that shows one line of Latin and Han text in the app's
// fonts ({"DejaVu Sans", "Noto Sans CJK SC"}), not the bare QWidget. A bare widget never
// asks for a glyph: it skips building the font database and loading a face, and the CJK
// face (a 19 MB collection) is never opened. Every frame korvane can show has Han text in
// it (the tab bar alone has four labels), so that cost is part of any window of this app,
// however lean; counting it against korvane would measure the fonts, not the app. The bare
// window stays in the run as Qt's own start, to show what the fonts cost.
//
// A third floor, the home-texts window, draws texts at every family, size and weight the
// home screen's first frame draws (the Latin face at six sizes, one of them bold, the Han
// face at four: ten font engines, where the text window needs two), and nothing of the
// app. Korvane's ratio to it is what the app itself adds to the fonts its first frame
// needs; the summary prints it beside the ratio to the text window.
#include "bench/benchprocess.h"
#include "bench/qtbenchmain.h"
#include "bench/smoke.h"
#include "bench/xsession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using namespace benchprocess;
using namespace std::chrono_literals;

/// A start that has not reported its first frame by then has hung.
constexpr auto kStartTimeout = 60s;

struct Run {
    std::string error; // empty when the start went well
    double seconds = 0;
    double inProcessMs = 0; // from the program's main() to its first paint, as it reports it
    double cpuMs = 0;       // the CPU time of all its threads to its first frame, as it reports it
    long peakKiB = 0;
    std::string onDemandLoaded; // korvane: the on-demand Qt modules mapped at its first frame, "-" for none
};

// KorvaneRepeat: the app's second start in one home, after a first start wrote its files.
enum class Program { BareWindow, TextWindow, HomeTextsWindow, Korvane, KorvaneRepeat };
enum class Screen { Offscreen, Xvfb };

Run startOnce(Program program, Screen screen, const Home &home)
{
    Run run;
    std::string display;
    if (screen == Screen::Xvfb) {
        display = VirtualDisplay::instance().name();
        if (display.empty()) {
            run.error = "Xvfb did not start";
            return run;
        }
    }
    const std::vector<std::string> env = home.environment(display);
    std::vector<std::string> argv{MINIMAL_WINDOW_BIN};
    if (program == Program::Korvane || program == Program::KorvaneRepeat)
        argv = {KORVANE_BIN, "--benchmark-startup"};
    else if (program == Program::TextWindow)
        argv.push_back("--text");
    else if (program == Program::HomeTextsWindow)
        argv.push_back("--home-texts");

    const auto start = std::chrono::steady_clock::now();
    const Child child = spawn(argv, env, false);
    if (child.pid == 0) {
        run.error = "could not start " + argv[0];
        return run;
    }
    const std::string text = readUntil(child.out, "first-frame-ms", start + kStartTimeout);
    const auto frame = std::chrono::steady_clock::now();
    const size_t reportedAt = text.find("first-frame-ms");
    const bool reported = reportedAt != std::string::npos;
    if (reported) {
        run.inProcessMs = std::atof(text.c_str() + reportedAt + sizeof "first-frame-ms");
        const size_t cpuAt = text.find("cpu-ms ", reportedAt);
        run.cpuMs = cpuAt == std::string::npos ? 0 : std::atof(text.c_str() + cpuAt + sizeof "cpu-ms");
        const size_t onDemandAt = text.find("on-demand-loaded ", reportedAt);
        if (onDemandAt != std::string::npos) {
            const size_t from = onDemandAt + sizeof "on-demand-loaded";
            run.onDemandLoaded = text.substr(from, text.find_first_of(" \n", from) - from);
        }
    }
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
    else if (run.cpuMs <= 0)
        run.error = argv[0] + " reported no CPU time to its first frame: it did not run";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.error = argv[0] + " " + describeExit(status);
    else if (program == Program::Korvane || program == Program::KorvaneRepeat) {
        // A module the app loads with a feature's first use (its plugins') mapped at the first
        // frame means something a member's start does not need ran before it.
        if (run.onDemandLoaded != "-")
            run.error = argv[0] + " loaded Qt's " + run.onDemandLoaded + " before its first frame";
    }
    return run;
}

/// In the order they run on each screen: the floors first, so each ratio compares runs close in time.
constexpr Program kPrograms[] = {Program::BareWindow, Program::TextWindow, Program::HomeTextsWindow, Program::Korvane,
                                 Program::KorvaneRepeat};

/// Every good start by variant name, for the closing summary.
std::map<std::string, std::vector<Run>> s_runs;

const char *programName(Program program)
{
    switch (program) {
    case Program::BareWindow:
        return "bare_window";
    case Program::TextWindow:
        return "text_window";
    case Program::HomeTextsWindow:
        return "home_texts_window";
    case Program::KorvaneRepeat:
        return "korvane_repeat";
    case Program::Korvane:
        break;
    }
    return "korvane";
}

/// Where a member's session leaves the widget's shared file, in a home.
std::string widgetFile(const Home &home)
{
    return home.dir.path().toStdString() + "/data/korvane-groups/group.com.tessaly.korvane.ini";
}

/// The home a member's real sign-in leaves, made once per run (see the top of this file).
class SignedInHome final
{
public:
    SignedInHome(const SignedInHome &) = delete;
    SignedInHome &operator=(const SignedInHome &) = delete;

    static SignedInHome &instance()
    {
        static SignedInHome home;
        return home;
    }

    /// Why it could not be made; empty when it was.
    const std::string &error() const { return m_error; }

    /// Makes @p home (a new one) a copy of this; false when it could not.
    bool copyTo(const Home &home) const
    {
        const std::string from = m_home->dir.path().toStdString();
        const std::string to = home.dir.path().toStdString();
        return std::system(("rm -rf '" + to + "/data' '" + to + "/config' && cp -a '" + from + "/data' '" + from
                            + "/config' '" + from + "/korvane.ini' '" + to + "/'")
                               .c_str())
               == 0;
    }

private:
    SignedInHome() { m_error = make(); }

    std::string make()
    {
        const std::string &service = DevService::instance(DEVSERVICE_BIN).url();
        if (service.empty())
            return "the dev service did not start";
        const std::string display = VirtualDisplay::instance().name();
        if (display.empty())
            return "Xvfb did not start";
        xsession::XDisplay x(display);
        if (!x.ok())
            return "cannot reach the benchmark's display";
        m_home = std::make_unique<Home>(std::string(), service, false);
        QDir().mkpath(m_home->dir.path() + QStringLiteral("/config"));
        OwnedChild app;
        app.child = spawn({KORVANE_BIN}, m_home->environment(display), true);
        if (app.child.pid == 0)
            return "could not start korvane to sign in";
        int status = 0;
        const auto gone = [&] {
            if (waitpid(app.child.pid, &status, WNOHANG) != app.child.pid)
                return false;
            app.child.pid = 0;
            return true;
        };
        xcb_window_t window = XCB_WINDOW_NONE;
        for (auto deadline = std::chrono::steady_clock::now() + 60s; window == XCB_WINDOW_NONE;) {
            if (const auto windows = x.windows(app.child.pid); !windows.empty())
                window = windows.front();
            else if (gone() || std::chrono::steady_clock::now() > deadline)
                return "korvane showed no login screen to sign in on";
            else
                std::this_thread::sleep_for(200ms);
        }
        std::this_thread::sleep_for(2s); // the login screen comes in over the tab shell
        if (const std::string error = xsession::signIn(x, window, *m_home, gone); !error.empty())
            return error;
        // Home downloads the profile and the day and writes its caches and the widget's file.
        const std::string widget = widgetFile(*m_home);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!xsession::fileHolds(widget, "MyNumberKey") && !gone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(200ms);
        if (!xsession::fileHolds(widget, "MyNumberKey"))
            return "the signed-in session wrote no widget file";
        std::this_thread::sleep_for(benchsmoke::enabled() ? 1s : 5s);
        if (gone())
            return "korvane ended before it was closed after the sign-in";
        kill(app.child.pid, SIGTERM); // as a member's close (or a logout of the desktop) ends it
        waitpid(app.child.pid, &status, 0);
        app.child.pid = 0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "korvane " + describeExit(status) + " when closed after the sign-in";
        return {};
    }

    std::unique_ptr<Home> m_home;
    std::string m_error;
};

std::string variantName(Program program, Screen screen)
{
    return std::string("BM_StartupToFirstFrame/") + programName(program) + (screen == Screen::Xvfb ? "/xvfb" : "/offscreen");
}

void startToFirstFrame(benchmark::State &state, Program program, Screen screen)
{
    auto home = std::make_unique<Home>();
    const bool korvane = program == Program::Korvane || program == Program::KorvaneRepeat;
    const SignedInHome *signedIn = korvane ? &SignedInHome::instance() : nullptr;
    if (signedIn && !signedIn->error().empty()) {
        state.SkipWithError(("the member's home: " + signedIn->error()).c_str());
        return;
    }
    if (signedIn && !signedIn->copyTo(*home)) {
        state.SkipWithError("could not copy the member's home");
        return;
    }
    if (program == Program::KorvaneRepeat) {
        // The first start, untimed: the one measured finds what it left behind.
        const Run first = startOnce(Program::Korvane, screen, *home);
        if (!first.error.empty()) {
            state.SkipWithError(("first start: " + first.error).c_str());
            return;
        }
    }
    for (auto _ : state) {
        const Run run = startOnce(program, screen, *home);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        state.SetIterationTime(run.seconds);
        state.counters["peak_rss_MiB"] = double(run.peakKiB) / 1024.0;
        s_runs[variantName(program, screen)].push_back(run);
    }
}

/// The medians of each variant, each as a ratio to the text window's and to the home-texts
/// window's on the same screen.
void printSummary()
{
    std::printf("\nmedians: start to first frame, peak resident memory; as ratios (time, memory) to the text\n"
                "window (the floor) and to the home-texts window (the home screen's first-frame fonts, no app);\n"
                "then the CPU time of all threads to the first frame and its ratio to the home-texts window's;\n"
                "xvfb: no session bus runs (as on CI), and every program forks the bus's launcher once, in vain\n");
    for (Screen screen : {Screen::Offscreen, Screen::Xvfb}) {
        std::map<Program, std::pair<double, double>> medians; // time in ms, memory in MiB
        std::map<Program, double> inProcess;                  // main() to the first paint, ms
        std::map<Program, double> cpu;                        // CPU time to the first frame, ms
        for (Program program : kPrograms) {
            const std::vector<Run> &runs = s_runs[variantName(program, screen)];
            if (runs.empty())
                continue;
            std::vector<double> ms;
            std::vector<double> mib;
            std::vector<double> fromMain;
            std::vector<double> cpuMs;
            for (const Run &run : runs) {
                ms.push_back(run.seconds * 1000);
                cpuMs.push_back(run.cpuMs);
                fromMain.push_back(run.inProcessMs);
                mib.push_back(double(run.peakKiB) / 1024);
            }
            medians[program] = {median(ms), median(mib)};
            inProcess[program] = median(fromMain);
            cpu[program] = median(cpuMs);
        }
        const auto ratios = [&](const std::pair<double, double> &figures, Program floorProgram) {
            const auto floor = medians.find(floorProgram);
            if (floor == medians.end() || floor->second.first <= 0 || floor->second.second <= 0)
                return std::string(23, ' ');
            char text[64];
            std::snprintf(text, sizeof text, "  %5.2fx time %5.2fx mem", figures.first / floor->second.first,
                          figures.second / floor->second.second);
            return std::string(text);
        };
        const double homeTextsCpu = cpu.count(Program::HomeTextsWindow) ? cpu[Program::HomeTextsWindow] : 0;
        for (const auto &[program, figures] : medians) {
            std::printf("  %-9s %-17s %7.1f ms (%5.1f main to paint)  %6.1f MiB  text:%s  home texts:%s"
                        "  cpu %6.1f ms %5.2fx\n",
                        screen == Screen::Xvfb ? "xvfb" : "offscreen", programName(program), figures.first,
                        inProcess[program], figures.second, ratios(figures, Program::TextWindow).c_str(),
                        ratios(figures, Program::HomeTextsWindow).c_str(), cpu[program],
                        homeTextsCpu > 0 ? cpu[program] / homeTextsCpu : 0.0);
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
                ->Repetitions(benchsmoke::repetitions(25));
        }
    }
    // The starts of all programs are interleaved, not run program by program: the machine's
    // pace drifts over a run (other loads, its clock), and a drift then weighs on each
    // program alike instead of on whichever ran during it.
    std::vector<char *> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    const bool chosen = std::any_of(args.begin(), args.end(), [](const char *a) {
        return std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    });
    if (!chosen)
        args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    args.push_back(nullptr);
    return qtbench::runBenchmarks(count, args.data(), printSummary);
}
