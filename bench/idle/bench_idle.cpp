// The counting app at rest, side by side in one run under an Xvfb of the benchmark's own:
// korvane signed in on the home tab against the dev service (korvane-devservice, started
// once for the run), its phone counter fed by a replayed walk of 60 samples a second, as a
// member runs it, beside the floor: a window that never repaints, woken by a 60 Hz timer
// reading the same walk. Each runs for a fixed time after settling, shown; korvane also
// hidden as a window manager iconifies a window (the app then runs in the background), and
// toured: each tab tapped in turn, then home shown again for 30 s before the time begins.
// The figures are the CPU time over that time, as a share of one core, from /proc, and the
// resident memory at its end; the summary gives each as a ratio to the floor, which shows a
// line of Han text in the app's fonts (the one-line window of the memory ratios).
//
// A program that exits or dies before its sample is taken, shows no window, or whose
// /proc figures cannot be read fails the run, as does a dev service that does not start:
// the program then exits 1.
#include "bench/benchprocess.h"
#include "bench/qtbenchmain.h"
#include "bench/smoke.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace benchprocess;
using namespace std::chrono_literals;

enum class Program { Floor, Korvane };
// Toured: every tab was visited, then home shown again for kHomeAgain before the measure.
enum class Shown { Shown, Hidden, Toured };

/// The app's logical screen, as korvane shows it by default, and its tab bar's height.
constexpr int kScreenWidth = 375;
constexpr int kScreenHeight = 667;
constexpr int kTabBarHeight = 49;
constexpr int kTabs = 4;
constexpr auto kOnEachTab = 4s;
constexpr auto kHomeAgain = 30s;

struct Sample {
    std::string error; // empty when the sample was taken
    bool endedBeforeAWindow = false;
    double cpuPercent = 0;
    double residentMiB = 0;
};

/// Time to start and reach a steady state before the measured time begins.
std::chrono::milliseconds settleTime()
{
    return benchsmoke::enabled() ? 1500ms : 5000ms;
}

std::chrono::milliseconds measuredTime()
{
    return benchsmoke::enabled() ? 1000ms : 60000ms;
}

/// User and system CPU time of @p pid in clock ticks, -1 when it cannot be read.
long long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The command name is in parentheses and may hold blanks: the fields follow the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = -1;
    long long stime = -1;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        else if (i == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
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

/// What is done to a process's windows besides counting them.
enum class WindowAction { None, Iconify, TapTab };

/// The mapped top-level windows of process @p pid on @p display, after @p action on each:
/// made iconic as a window manager does it (WM_STATE Iconic, then unmapped), or tapped
/// (a press and a release of the first button) in the middle of tab @p tab of the tab bar.
/// 0 when none.
int processWindows(const std::string &display, pid_t pid, WindowAction action, int tab = 0)
{
    xcb_connection_t *connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return 0;
    }
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    };
    const xcb_atom_t netWmPid = atom("_NET_WM_PID");
    const xcb_atom_t wmState = atom("WM_STATE");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    int found = 0;
    if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t window = children[i];
            xcb_get_property_reply_t *property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = property && xcb_get_property_value_length(property) == 4
                              && *static_cast<const std::uint32_t *>(xcb_get_property_value(property)) == std::uint32_t(pid);
            free(property);
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!ours || !mapped)
                continue;
            ++found;
            if (action == WindowAction::Iconify) {
                const std::uint32_t iconic[] = {3 /* IconicState */, XCB_WINDOW_NONE};
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, iconic);
                xcb_unmap_window(connection, window);
            } else if (action == WindowAction::TapTab) {
                const auto x = std::int16_t(kScreenWidth * (2 * tab + 1) / (2 * kTabs));
                const auto y = std::int16_t(kScreenHeight - kTabBarHeight / 2);
                for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
                    xcb_button_press_event_t event{};
                    event.response_type = type;
                    event.detail = 1;
                    event.time = XCB_CURRENT_TIME;
                    event.root = root;
                    event.event = window;
                    event.child = XCB_WINDOW_NONE;
                    event.root_x = x;
                    event.root_y = y;
                    event.event_x = x;
                    event.event_y = y;
                    event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
                    event.same_screen = 1;
                    xcb_send_event(connection, 0, window,
                                   type == XCB_BUTTON_PRESS ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE,
                                   reinterpret_cast<const char *>(&event));
                }
            }
        }
        free(tree);
    }
    xcb_flush(connection);
    xcb_disconnect(connection);
    return found;
}

/// Runs @p program on the benchmark's display, settles, hides it when asked, and samples it.
Sample sampleOnce(Program program, Shown shown)
{
    Sample sample;
    const std::string display = VirtualDisplay::instance().name();
    if (display.empty()) {
        sample.error = "Xvfb did not start";
        return sample;
    }
    const std::string &service = DevService::instance(DEVSERVICE_BIN).url();
    if (service.empty()) {
        sample.error = "the dev service did not start";
        return sample;
    }
    // The counter plays the walk again and again, as `scripts/run` does.
    const Home home("[sensors]\naccelerometer=replay\nreplayFile=" WALK_FILE "\nreplayLoop=true\n", service);
    const std::vector<std::string> argv = program == Program::Korvane
                                              ? std::vector<std::string>{KORVANE_BIN}
                                              : std::vector<std::string>{IDLE_FLOOR_BIN, WALK_FILE};
    const Child child = spawn(argv, home.environment(display), true);
    if (child.pid == 0) {
        sample.error = "could not start " + argv[0];
        return sample;
    }
    close(child.out);
    int status = 0;
    bool reaped = false;
    // Once reaped, a process stays exited: waitpid would not report it again.
    const auto exited = [&] { return reaped || (reaped = waitpid(child.pid, &status, WNOHANG) == child.pid); };

    // A loaded machine may take a while to show the window: it is waited for, then settles.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (processWindows(display, child.pid, WindowAction::None) == 0 && std::chrono::steady_clock::now() < deadline
           && !exited())
        std::this_thread::sleep_for(200ms);
    sample.endedBeforeAWindow = exited();
    std::this_thread::sleep_for(settleTime());
    if (processWindows(display, child.pid, shown == Shown::Hidden ? WindowAction::Iconify : WindowAction::None) == 0)
        sample.error = argv[0] + " shows no window";
    else if (shown == Shown::Hidden)
        std::this_thread::sleep_for(settleTime() / 5); // the move to the background settles too
    if (shown == Shown::Toured && sample.error.empty()) {
        // Each tab in turn, as a member looks round, then home again for a while: what the
        // screens out of sight hold is then what is measured.
        for (int tab = 1; tab <= kTabs; ++tab) {
            processWindows(display, child.pid, WindowAction::TapTab, tab % kTabs);
            std::this_thread::sleep_for(benchsmoke::enabled() ? 500ms : (tab < kTabs ? kOnEachTab : kHomeAgain));
        }
    }
    const long long before = cpuTicks(child.pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(measuredTime());
    const long long after = cpuTicks(child.pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.residentMiB = residentMiB(child.pid);

    if (exited()) {
        sample.error = argv[0] + " " + describeExit(status) + " while it was measured";
        return sample;
    }
    kill(child.pid, SIGTERM);
    waitpid(child.pid, &status, 0);
    if (!sample.error.empty())
        return sample;
    if (before < 0 || after < before || sample.residentMiB < 0) {
        sample.error = "no sample of " + argv[0] + " in /proc";
        return sample;
    }
    sample.cpuPercent = 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) / seconds;
    return sample;
}

const char *programName(Program program)
{
    return program == Program::Korvane ? "korvane" : "floor";
}

std::string variantName(Program program, Shown shown)
{
    const char *const shownNames[] = {"/shown", "/hidden", "/toured"};
    return std::string("BM_AtRest/") + programName(program) + shownNames[int(shown)];
}

/// Every sample by variant name, for the closing summary.
std::map<std::string, std::vector<Sample>> s_samples;

void atRest(benchmark::State &state, Program program, Shown shown)
{
    for (auto _ : state) {
        Sample sample = sampleOnce(program, shown);
        // Now and then a start on the shared virtual display cannot open its connection
        // and ends at once: that start is tried once more; a second such end is a failure.
        if (sample.endedBeforeAWindow) {
            std::fprintf(stderr, "at rest: %s; starting it once more\n", sample.error.c_str());
            sample = sampleOnce(program, shown);
        }
        if (!sample.error.empty()) {
            state.SkipWithError(sample.error.c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(measuredTime()).count());
        state.counters["cpu_percent"] = sample.cpuPercent;
        state.counters["rss_MiB"] = sample.residentMiB;
        s_samples[variantName(program, shown)].push_back(sample);
    }
}

double mean(const std::vector<Sample> &samples, double Sample::*figure)
{
    double sum = 0;
    for (const Sample &s : samples)
        sum += s.*figure;
    return samples.empty() ? 0 : sum / double(samples.size());
}

/// The means of each variant beside the floor's, shown.
void printSummary()
{
    const std::vector<Sample> &floor = s_samples[variantName(Program::Floor, Shown::Shown)];
    const double floorCpu = mean(floor, &Sample::cpuPercent);
    const double floorMiB = mean(floor, &Sample::residentMiB);
    std::printf("\nat rest: CPU (share of one core) and resident memory, as a ratio to the floor, shown\n");
    for (const auto &[name, samples] : s_samples) {
        const double cpu = mean(samples, &Sample::cpuPercent);
        const double mib = mean(samples, &Sample::residentMiB);
        std::printf("  %-28s %6.2f %%  %6.1f MiB", name.c_str(), cpu, mib);
        if (floorCpu > 0 && floorMiB > 0)
            std::printf("  %.2fx CPU  %.2fx memory", cpu / floorCpu, mib / floorMiB);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The floor first, so each ratio compares runs close in time.
    const std::pair<Program, Shown> variants[] = {
        {Program::Floor, Shown::Shown}, {Program::Korvane, Shown::Shown}, {Program::Korvane, Shown::Hidden},
        {Program::Korvane, Shown::Toured}};
    for (const auto &[program, shown] : variants) {
        benchmark::RegisterBenchmark(variantName(program, shown).c_str(), atRest, program, shown)
            ->UseManualTime()
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    }
    return qtbench::runBenchmarks(argc, argv, printSummary);
}
