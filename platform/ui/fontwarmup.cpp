#include "fontwarmup.h"

#include "platform/backgroundwork.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <condition_variable>
#include <mutex>
#include <stop_token>

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

namespace {

/// The early reading of the font configuration, as its thread and the warm-ups see it.
struct EarlyReading
{
    std::mutex lock;
    std::condition_variable_any changed;
    bool begun = false;
    bool done = false;
};

EarlyReading &earlyReading()
{
    // Never destroyed: the reading's thread may still run when the process ends.
    static EarlyReading *const reading = new EarlyReading;
    return *reading;
}

} // namespace

namespace FontWarmUp {

void readConfigurationEarly(const std::function<void()> &first)
{
    static std::once_flag once;
    std::call_once(once, [&first] {
        EarlyReading &reading = earlyReading();
        {
            const std::lock_guard locker(reading.lock);
            reading.begun = true;
        }
        // Detached: the process may end first, on a machine too busy to give it a turn.
        std::thread([first, &reading] {
            pthread_setname_np(pthread_self(), "font config");
            const sched_param idle{};
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle); // else at normal priority
            // A new thread often starts on its parent's processor, ahead of it. Lowered to idle,
            // it would still keep that processor until the scheduler's next tick (about 1.5 ms
            // here, the UI thread waiting in the thread's making): it gives the processor back
            // at once instead.
            sched_yield();
            if (first)
                first();
            FcInit();
            {
                const std::lock_guard locker(reading.lock);
                reading.done = true;
            }
            reading.changed.notify_all();
        }).detach();
    });
}

std::jthread begin()
{
    Q_ASSERT(qGuiApp);
    return std::jthread([](const std::stop_token &ending) {
        // Waited for rather than read again beside it. The UI thread waits for neither: should
        // it need a font first, the database reads what it needs itself.
        EarlyReading &reading = earlyReading();
        {
            std::unique_lock locker(reading.lock);
            if (!reading.changed.wait(locker, ending, [&] { return !reading.begun || reading.done; }))
                return; // its owner went first
        }
        BackgroundWork::probeHere(FontWarmUp::kLabel);
        // Every function of the font database may be called from any thread; the first one
        // lists the fonts (and reads the configuration, when it has not been read).
        (void)QFontDatabase::families();
    });
}

} // namespace FontWarmUp
