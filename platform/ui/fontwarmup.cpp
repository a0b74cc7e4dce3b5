#include "fontwarmup.h"

#include "platform/backgroundwork.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <condition_variable>
#include <mutex>

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

namespace {

/// The early reading of the font configuration, as its thread and the warm-ups see it.
struct EarlyReading
{
    std::mutex lock;
    std::condition_variable changed;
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

/// Set when the warm-up's owner goes: its thread then stops waiting for the early reading.
struct FontWarmUp::Ending
{
    bool now = false; // under earlyReading().lock
};

void FontWarmUp::readConfigurationEarly(const std::function<void()> &first)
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

FontWarmUp::FontWarmUp()
    : m_ending(std::make_shared<Ending>())
{
    Q_ASSERT(qGuiApp);
    m_thread = OwnedThread([ending = m_ending] {
        // Waited for rather than read again beside it. The UI thread waits for neither: should
        // it need a font first, the database reads what it needs itself.
        EarlyReading &reading = earlyReading();
        {
            std::unique_lock locker(reading.lock);
            reading.changed.wait(locker, [&] { return !reading.begun || reading.done || ending->now; });
            if (ending->now)
                return;
        }
        BackgroundWork::probeHere(QLatin1StringView("font database"));
        // Every function of the font database may be called from any thread; the first one
        // lists the fonts (and reads the configuration, when it has not been read).
        (void)QFontDatabase::families();
    });
}

FontWarmUp::~FontWarmUp()
{
    {
        const std::lock_guard locker(earlyReading().lock);
        m_ending->now = true;
    }
    earlyReading().changed.notify_all();
    wait();
}

void FontWarmUp::wait()
{
    m_thread.wait();
}
