#include "stepmanager.h"

#include "activityfigures.h"
#include "platform/clock.h"
#include "platform/notificationcenter.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "steps/device/utildevice.h"

#include <QTimeZone>

#include <cmath>
#include <optional>
#include <utility>

namespace {
constexpr float kVisitorStepLength = 70.0f;
constexpr double kVisitorCaloriesPerStep = 0.031997;
constexpr int kNobody = -1;

int signedInMember()
{
    const auto member = AppDelegate::instance().userInfo();
    return member ? member->userId() : kNobody;
}

/// @p msecs since the epoch as "yyyy-MM-dd HH:mm:ss" in @p zone. A walk's crests come
/// twice a second: the date and the minute are worked out and formatted once a minute of
/// the zone's time, and a crest adds only its seconds.
QString crestTime(qint64 msecs, const QTimeZone &zone)
{
    static const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    constexpr qint64 kMinute = 60'000;
    thread_local std::optional<qint64> cachedMinute; // the UTC minute the prefix is good for
    thread_local QTimeZone cachedZone;
    thread_local QString prefix; // "yyyy-MM-dd HH:mm:"
    const qint64 minute = msecs >= 0 ? msecs / kMinute : -((-msecs + kMinute - 1) / kMinute);
    if (cachedMinute == minute && cachedZone == zone) {
        const int second = int((msecs - minute * kMinute) / 1000);
        return prefix + QChar(u'0' + second / 10) + QChar(u'0' + second % 10);
    }
    const QString text = QDateTime::fromMSecsSinceEpoch(msecs, zone).toString(format);
    // Kept only for a minute that the zone's time passes whole, in step with UTC's.
    const int offset = QDateTime::fromMSecsSinceEpoch(minute * kMinute, zone).offsetFromUtc();
    const bool even = offset % 60 == 0
                      && QDateTime::fromMSecsSinceEpoch(minute * kMinute + kMinute - 1, zone).offsetFromUtc() == offset;
    cachedMinute = even ? std::optional<qint64>(minute) : std::nullopt;
    cachedZone = zone;
    prefix = text.chopped(2);
    return text;
}
} // namespace

StepManager &StepManager::sharedManager()
{
    static StepManager manager;
    return manager;
}

StepManager::StepManager(QObject *parent)
    : QObject(parent)
    , m_stepCounter(new FQStepCounter(60, 10, this))
    , m_todayDate(keyForDate(Clock::current()->now()))
{
    m_stepCounter->setDelegate(this);
    m_todayStep = int(UtilDevice::sharedUtilDevice().getTodayTotalNumber());
}

StepManager::~StepManager() = default;

void StepManager::startCounting()
{
    if (m_startsHeld) {
        m_waitingStartFor = signedInMember();
        return;
    }
    m_stepCounter->start();
}

void StepManager::stopCounting()
{
    m_waitingStartFor.reset();
    m_stepCounter->pause();
    UtilDevice::sharedUtilDevice().savePedometerDataFile();
}

void StepManager::holdStarts()
{
    m_startsHeld = true;
}

void StepManager::releaseStarts()
{
    if (!m_startsHeld)
        return;
    m_startsHeld = false;
    const std::optional<int> waitingFor = std::exchange(m_waitingStartFor, std::nullopt);
    if (waitingFor && *waitingFor == signedInMember())
        m_stepCounter->start();
}

void StepManager::dropHeldStart()
{
    m_startsHeld = false;
    m_waitingStartFor.reset();
}

QString StepManager::keyForDate(const QDateTime &date)
{
    return date.toTimeZone(Clock::current()->timeZone()).toString(QStringLiteral("yyyy-MM-dd"));
}

void StepManager::stepCounterCrestChanged(FQStepCounter *counter, int crestCount)
{
    Q_UNUSED(crestCount)
    addStepCount(std::llround(counter->sampleTime() * 1000));
}

void StepManager::addStepCount()
{
    addStepCount(Clock::current()->monotonicMSecs());
}

void StepManager::addStepCount(qint64 crestMSecs)
{
    Clock *clock = Clock::current();
    // Read in the device's zone straight away: a local time would consult the zone file.
    const QString at = crestTime(clock->nowMSecsSinceEpoch(), clock->timeZone());
    // A crest before the last one: the sensor's time line began again, and so does the run.
    const qint64 gap = m_lastCrestMSecs ? crestMSecs - *m_lastCrestMSecs : -1;
    const bool opensRun = gap < 0 || gap > qint64(kRunGapSeconds * 1000);
    m_lastCrestMSecs = crestMSecs;
    if (opensRun) {
        m_tempStep = 1; // opens a new run, which books nothing until it has ten crests
        m_runCrests = {at};
        return;
    }
    if (++m_tempStep < kRunLength) {
        m_runCrests.append(at);
        return;
    }

    NotificationCenter &center = NotificationCenter::defaultCenter();
    UtilDevice &store = UtilDevice::sharedUtilDevice();
    // The day key of now: the date part of the time just written in the same zone.
    const QString day = at.left(10);
    const bool newDay = day != m_todayDate;
    if (newDay) {
        // A midnight passed since the last booking: the old day is written first.
        store.savePedometerDataFile();
        m_todayDate = day;
    }
    if (m_tempStep == kRunLength) {
        m_runCrests.append(at);
        bookRunStart(at);
        store.savePedometerDataFile();
    } else {
        store.addStepPeriodWithStartTime(at, at, 1, sourceTag());
    }
    m_todayStep = int(store.getTodayTotalNumber());
    if (m_todayStep % 100 == 0)
        store.savePedometerDataFile();
    center.post(QStringLiteral("notification_step_change"));
    if (newDay)
        center.post(QStringLiteral("notification_date_change"));
}

void StepManager::noticeDayChange()
{
    const QString day = keyForDate(Clock::current()->now());
    if (day == m_todayDate)
        return;
    UtilDevice &store = UtilDevice::sharedUtilDevice();
    store.savePedometerDataFile();
    m_todayDate = day;
    m_todayStep = int(store.getTodayTotalNumber());
    NotificationCenter::defaultCenter().post(QStringLiteral("notification_date_change"));
}

void StepManager::bookRunStart(const QString &bookingTime)
{
    // Ten crests span less than 20 s, so at most one midnight lies among them: the crests
    // before it go to the day before, at the last of them; the others are booked at once.
    UtilDevice &store = UtilDevice::sharedUtilDevice();
    const QString today = bookingTime.left(10);
    qsizetype before = 0;
    while (before < m_runCrests.size() && !m_runCrests.at(before).startsWith(today))
        ++before;
    if (before > 0)
        store.addStepPeriodWithStartTime(m_runCrests.at(before - 1), m_runCrests.at(before - 1), before, sourceTag());
    store.addStepPeriodWithStartTime(bookingTime, bookingTime, m_runCrests.size() - before, sourceTag());
    m_runCrests.clear();
}

float StepManager::stepSize() const
{
    const auto member = AppDelegate::instance().userInfo();
    return member ? float(member->stepSize()) : kVisitorStepLength;
}

float StepManager::totalLength() const
{
    return float(ActivityFigures::compute(m_todayStep, stepSize(), 0).distanceCm);
}

float StepManager::burnCalarie() const
{
    const auto member = AppDelegate::instance().userInfo();
    if (!member)
        return float(m_todayStep * kVisitorCaloriesPerStep);
    // The live figure keeps the weight as it is; the day pages truncate it.
    return float(ActivityFigures::compute(m_todayStep, stepSize(), member->weight()).calories);
}

double StepManager::activeSeconds() const
{
    const auto member = AppDelegate::instance().userInfo();
    const float length = member ? float(member->stepSize()) : 0.0f;
    return ActivityFigures::compute(m_todayStep, length, 0).activeSeconds;
}

QString StepManager::formatedTotalTime() const
{
    return ActivityFigures::formatActiveTime(activeSeconds());
}

#include "moc_stepmanager.cpp"
