#pragma once

// What the whole-process benchmarks share: spawning a program with its output on a pipe,
// an Xvfb of the benchmark's own, and a home folder with a signed-in member.

#include "platform/datapaths.h"
#include "platform/settings.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace benchprocess {

using namespace std::chrono_literals;

/// A spawned process: its pid and the read end of a pipe on its standard output.
struct Child {
    pid_t pid = 0;
    int out = -1;
};

/// Spawns @p argv with @p env, its standard output on a pipe and its standard error
/// dropped when @p quiet; pid 0 when it could not start.
inline Child spawn(std::vector<std::string> argv, std::vector<std::string> env, bool quiet, int keepOpen = -1)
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
inline std::string readUntil(int fd, const std::string &marker, std::chrono::steady_clock::time_point deadline)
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
inline std::vector<std::string> environmentWithout(std::initializer_list<const char *> drop)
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

/// A child that lives as long as this: ended (SIGTERM) and reaped when this goes.
struct OwnedChild {
    Child child;

    OwnedChild() = default;
    OwnedChild(const OwnedChild &) = delete;
    OwnedChild &operator=(const OwnedChild &) = delete;
    ~OwnedChild()
    {
        if (child.pid > 0) {
            kill(child.pid, SIGTERM);
            waitpid(child.pid, nullptr, 0);
            close(child.out);
        }
    }
};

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

private:
    VirtualDisplay()
    {
        // Xvfb picks a free display number and writes it to the descriptor it is given.
        int number[2];
        if (pipe2(number, O_CLOEXEC) != 0)
            return;
        // Its standard output stays open while it runs: a closed one would end it at its
        // first line there. An X server resets when its last client leaves, and a program that
        // connects during the reset cannot open the display and aborts in QApplication's start:
        // with one program measured after another, it stays up without resetting.
        m_server.child = spawn({"Xvfb", "-displayfd", std::to_string(number[1]), "-nolisten", "tcp", "-noreset", "-screen", "0",
                          "1280x1024x24"},
                         environmentWithout({}), true, number[1]);
        close(number[1]);
        if (m_server.child.pid == 0) {
            close(number[0]);
            return;
        }
        const std::string text = readUntil(number[0], "", std::chrono::steady_clock::now() + 10s);
        close(number[0]);
        if (!text.empty() && text.back() == '\n')
            m_name = ':' + text.substr(0, text.size() - 1);
    }

    OwnedChild m_server;
    std::string m_name;
};

/// The dev service (korvane-devservice) on a free loopback port, started on first use and
/// stopped when the program ends; its sample member is the one Home signs in.
class DevService final
{
public:
    DevService(const DevService &) = delete;
    DevService &operator=(const DevService &) = delete;

    /// The field-cipher key the service and a Home configured for it share.
    static constexpr const char *kFieldKey = "BENCH000BENCH000BENCH000BENCH000";

    /// @p program: the service's executable.
    static DevService &instance(const std::string &program)
    {
        static DevService service(program);
        return service;
    }

    /// "http://127.0.0.1:PORT", or empty when the service could not start.
    const std::string &url() const { return m_url; }

private:
    explicit DevService(const std::string &program)
    {
        m_service.child = spawn({program, "--field-key", kFieldKey}, environmentWithout({}), true);
        if (m_service.child.pid == 0)
            return;
        const std::string marker = "listening on ";
        const std::string text = readUntil(m_service.child.out, marker, std::chrono::steady_clock::now() + 30s);
        const size_t at = text.find(marker);
        if (at == std::string::npos)
            return;
        const size_t end = text.find('\n', at);
        m_url = text.substr(at + marker.size(), end - at - marker.size());
    }

    OwnedChild m_service;
    std::string m_url;
};

/// A data and configuration folder of its own, with a member signed in through the settings
/// (korvane starts on the tab shell) or nobody (it starts on the login screen), and no
/// earlier cache.
struct Home {
    QTemporaryDir dir;
    std::string config;

    /// @p extraConfig: more lines of the configuration file (sections of its own);
    /// @p service: the service's address (none: port 9 on loopback, where requests fail at
    /// once and nothing leaves the machine), whose field-cipher key is DevService's;
    /// @p signedIn: a member is signed in (else nobody is, and the consent is not taken).
    explicit Home(const std::string &extraConfig = {}, const std::string &service = {}, bool signedIn = true)
    {
        // The same folder korvane derives from XDG_DATA_HOME below.
        DataPaths::setRoot(dir.path() + QStringLiteral("/data/korvane"));
        if (signedIn) {
            auto member = std::make_shared<UserInfo>();
            member->setUserId(10001);
            member->setVcode(QStringLiteral("bench-token"));
            AppDelegate::instance().setUserInfo(member);
            // The member took the data consent at an earlier start: no alert covers home.
            Settings::standard().setBool(QStringLiteral("isObtainUserPrivacy"), true);
        }
        // It answered the dev service's update offer today: no version alert covers home
        // (nor swallows the taps on the tab bar) for a day.
        Settings::standard().setDate(QStringLiteral("updateTime"), QDateTime::currentDateTime());
        Settings::standard().sync();
        Settings::reset();
        DataPaths::setRoot({});

        config = (dir.path() + QStringLiteral("/korvane.ini")).toStdString();
        QFile file(QString::fromStdString(config));
        if (file.open(QIODevice::WriteOnly)) {
            const std::string host = service.empty() ? "http://127.0.0.1:9" : service;
            file.write(("[service]\nwebHost=" + host + "\nsecondHost=" + host + "\n[cipher]\nfieldKey="
                        + DevService::kFieldKey + "\n")
                           .c_str());
            file.write(extraConfig.c_str());
        }
    }

    /// The environment of korvane started on @p display (empty: offscreen) in this home.
    std::vector<std::string> environment(const std::string &display) const
    {
        std::vector<std::string> env = environmentWithout({"QT_QPA_PLATFORM", "KORVANE_CONFIG", "XDG_DATA_HOME",
                                                           "XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY",
                                                           "XAUTHORITY"});
        if (display.empty()) {
            env.push_back("QT_QPA_PLATFORM=offscreen");
        } else {
            env.push_back("QT_QPA_PLATFORM=xcb");
            env.push_back("DISPLAY=" + display);
        }
        const std::string root = dir.path().toStdString();
        env.push_back("KORVANE_CONFIG=" + config);
        env.push_back("XDG_DATA_HOME=" + root + "/data");
        env.push_back("XDG_CONFIG_HOME=" + root + "/config");
        return env;
    }
};

/// The median of @p values, 0 when there are none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

inline std::string describeExit(int status)
{
    if (WIFSIGNALED(status))
        return std::string("was killed by signal ") + std::to_string(WTERMSIG(status)) + " ("
               + sigabbrev_np(WTERMSIG(status)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

} // namespace benchprocess
