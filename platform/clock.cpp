#include "clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <utility>

#include <sys/timerfd.h>
#include <unistd.h>

namespace {
// Never destroyed: timers of objects that outlive main() (static singletons) forget
// themselves on it as they go.
SystemClock &systemClock()
{
    static SystemClock *const clock = new SystemClock;
    return *clock;
}
// Read from any thread that asks for the time; set by tests on the main thread.
std::atomic<Clock *> s_current = nullptr;
} // namespace

Clock::~Clock() = default;

qint64 Clock::nowMSecsSinceEpoch() const
{
    return now().toMSecsSinceEpoch();
}

double Clock::nowSeconds() const
{
    return nowMSecsSinceEpoch() / 1000.0;
}

QDateTime Clock::startOfToday() const
{
    return now().toTimeZone(timeZone()).date().startOfDay(timeZone());
}

qint64 Clock::wallClockMSecs() const
{
    const QDateTime local = now().toTimeZone(timeZone());
    return local.toMSecsSinceEpoch() + qint64(local.offsetFromUtc()) * 1000;
}

Clock *Clock::current()
{
    Clock *const clock = s_current.load(std::memory_order_acquire);
    return clock ? clock : &systemClock();
}

void Clock::setCurrent(Clock *clock)
{
    Clock *const before = current();
    s_current.store(clock, std::memory_order_release);
    if (current() != before)
        before->handOver(current());
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QTimeZone SystemClock::timeZone() const
{
    // Each look-up of the system's zone reads its files: a counted step asks for the zone
    // several times, so it is looked up once a minute, as wallClockMSecs() does its offset.
    thread_local qint64 cachedMinute = std::numeric_limits<qint64>::min();
    thread_local QTimeZone cachedZone;
    const qint64 minute = QDateTime::currentMSecsSinceEpoch() / 60000;
    if (minute != cachedMinute) {
        cachedZone = QTimeZone::systemTimeZone();
        cachedMinute = minute;
    }
    return cachedZone;
}

qint64 SystemClock::nowMSecsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::wallClockMSecs() const
{
    thread_local qint64 cachedMinute = std::numeric_limits<qint64>::min();
    thread_local qint64 cachedOffsetMs = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    const qint64 minute = utc / 60000;
    if (minute != cachedMinute) {
        cachedOffsetMs = qint64(QDateTime::fromMSecsSinceEpoch(minute * 60000, Qt::LocalTime).offsetFromUtc()) * 1000;
        cachedMinute = minute;
    }
    return utc + cachedOffsetMs;
}

qint64 SystemClock::monotonicMSecs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SystemClock::listenForClockSets()
{
    if (m_clockSetFile == -1) {
        // Heard on the application's event loop, and for its life.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return false;
        m_clockSetFile = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_clockSetFile < 0) {
            m_clockSetFile = -2;
            return false;
        }
        auto *notifier = new QSocketNotifier(qintptr(m_clockSetFile), QSocketNotifier::Read, app);
        QObject::connect(notifier, &QObject::destroyed, [this] {
            ::close(m_clockSetFile);
            m_clockSetFile = -1;
        });
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] {
            // The read fails with ECANCELED when the clock was set; the file is armed again.
            quint64 expirations = 0;
            static_cast<void>(::read(m_clockSetFile, &expirations, sizeof expirations));
            if (listenForClockSets())
                wallClockWasSet();
        });
    }
    if (m_clockSetFile < 0)
        return false;
    // Due at the end of time, so it never expires: it only waits for a set of the clock.
    itimerspec never{};
    never.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    return timerfd_settime(m_clockSetFile, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

void SystemClock::wallClockWasSet()
{
    QList<ClockTimer *> timeOfDay;
    for (auto it = m_armed.cbegin(); it != m_armed.cend(); ++it) {
        if (it.value().arming.timeOfDay && it.value().arming.due != ClockTimer::kParked)
            timeOfDay.append(it.key());
    }
    // A timer told may forget others: each is told only while it is still armed here.
    for (ClockTimer *timer : std::as_const(timeOfDay)) {
        const auto found = m_armed.constFind(timer);
        if (found != m_armed.cend() && found->arming.timeOfDay && found->arming.due != ClockTimer::kParked)
            timer->wallClockSet();
    }
}

void SystemClock::arm(ClockTimer *timer, const ClockTimer::Arming &arming)
{
    if (arming.timeOfDay && m_clockSetFile == -1)
        listenForClockSets();
    Armed &armed = m_armed[timer];
    armed.arming = arming;
    if (!armed.qtimer) {
        armed.qtimer = new QTimer(timer->context());
        armed.qtimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(armed.qtimer, &QTimer::timeout, armed.qtimer, [this, timer] { expire(timer); });
    }
    start(timer, armed);
}

void SystemClock::expire(ClockTimer *timer)
{
    const auto found = m_armed.find(timer);
    if (found == m_armed.end())
        return;
    ClockTimer *outer = std::exchange(m_expiring, timer);
    // A QTimer reaches only about 24.8 days, and a time-of-day timer looks at the wall
    // clock each minute: a later due time is reached in steps. A repeating QTimer keeps
    // its timer's period itself, on the monotonic clock.
    if (found->qtimer->isSingleShot() && found->arming.due > monotonicMSecs()) {
        if (found->arming.timeOfDay)
            timer->wallClockSet(); // it may have been set: the time is worked out again
        else
            start(timer, *found);
    } else {
        if (found->qtimer->isSingleShot())
            found->arming.due = ClockTimer::kParked;
        timer->reached(); // may forget the timer
    }
    m_expiring = outer;
}

void SystemClock::start(ClockTimer *timer, Armed &armed)
{
    QTimer *qtimer = armed.qtimer;
    const ClockTimer::Arming &arming = armed.arming;
    if (arming.due == ClockTimer::kParked) {
        qtimer->stop();
        return;
    }
    qint64 ms = std::max<qint64>(0, arming.due - monotonicMSecs());
    if (arming.timeOfDay)
        ms = std::min<qint64>(ms, std::chrono::milliseconds(kWallClockLook).count());
    const qint64 period = arming.period.count();
    // A repeating timer due one period from now runs on a repeating QTimer. Re-armed for its
    // next period from its own timeout, that QTimer is left running: stopping a QTimer and
    // starting it again gives its timer up to the event loop and registers it anew, at every
    // period of a timer that may run sixty times a second.
    const bool periodic = period > 0 && std::abs(ms - period) <= 1;
    // A timer with slack is fired by the first wait of its thread after its due time (see
    // fireDueWithSlack()); its QTimer only keeps the latest moment it may fire at.
    if (period == 0 && !arming.timeOfDay && arming.slack.count() > 0 && watchForWaits(timer))
        ms += arming.slack.count();
    if (periodic && m_expiring == timer && qtimer->isActive() && !qtimer->isSingleShot() && qtimer->interval() == period)
        return;
    qtimer->setSingleShot(!periodic);
    qtimer->start(static_cast<int>(std::min<qint64>(periodic ? period : ms, std::numeric_limits<int>::max())));
}

bool SystemClock::watchForWaits(ClockTimer *timer)
{
    // Timers of the main thread only: the clock's own state is kept there.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || timer->context()->thread() != app->thread())
        return false;
    if (!m_beforeWaits) {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(app->thread());
        if (!dispatcher)
            return false;
        m_beforeWaits = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, app,
                                         [this] { fireDueWithSlack(); });
    }
    if (!m_withSlack.contains(timer))
        m_withSlack.append(timer);
    return true;
}

void SystemClock::fireDueWithSlack()
{
    const qint64 now = monotonicMSecs();
    const QList<ClockTimer *> watched = m_withSlack; // firing one may arm or forget others
    for (ClockTimer *timer : watched) {
        const auto found = m_armed.find(timer);
        const bool waits = found != m_armed.end() && found->arming.due != ClockTimer::kParked
                           && found->arming.slack.count() > 0 && found->arming.period.count() == 0
                           && !found->arming.timeOfDay;
        if (waits && found->arming.due > now)
            continue;
        m_withSlack.removeOne(timer);
        if (waits) {
            found->qtimer->stop();
            expire(timer);
        }
    }
    if (m_withSlack.isEmpty())
        QObject::disconnect(std::exchange(m_beforeWaits, {}));
}

void SystemClock::disarm(ClockTimer *timer)
{
    const auto found = m_armed.find(timer);
    if (found == m_armed.end())
        return;
    found->arming.due = ClockTimer::kParked;
    found->qtimer->stop();
}

void SystemClock::forget(ClockTimer *timer)
{
    const Armed armed = m_armed.take(timer);
    m_withSlack.removeOne(timer);
    // Its own timeout may be running: the QTimer goes once that has returned, or with the
    // timer it belongs to.
    if (armed.qtimer) {
        armed.qtimer->stop();
        armed.qtimer->deleteLater();
    }
}

void SystemClock::handOver(Clock *next)
{
    const qint64 now = monotonicMSecs();
    const QHash<ClockTimer *, Armed> armed = std::exchange(m_armed, {});
    m_withSlack.clear();
    QObject::disconnect(std::exchange(m_beforeWaits, {}));
    for (auto it = armed.cbegin(); it != armed.cend(); ++it) {
        it.value().qtimer->stop();
        it.value().qtimer->deleteLater();
        ClockTimer::Arming arming = it.value().arming;
        if (arming.due != ClockTimer::kParked)
            arming.due = next->monotonicMSecs() + std::max<qint64>(0, arming.due - now);
        next->arm(it.key(), arming);
        it.key()->movedTo(next, arming.due);
    }
}
