#include "stepmanager.h"

#include "activityfigures.h"
#include "platform/clock.h"
#include "platform/notificationcenter.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "steps/device/utildevice.h"

namespace {
constexpr float kVisitorStepLength = 70.0f;
constexpr double kVisitorCaloriesPerStep = 0.031997;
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
    m_stepCounter->start();
}

void StepManager::stopCounting()
{
    m_stepCounter->pause();
    UtilDevice::sharedUtilDevice().savePedometerDataFile();
}

QString StepManager::keyForDate(const QDateTime &date)
{
    return date.toTimeZone(Clock::current()->timeZone()).toString(QStringLiteral("yyyy-MM-dd"));
}

void StepManager::stepCounterCrestChanged(FQStepCounter *counter, int crestCount)
{
    Q_UNUSED(counter)
    Q_UNUSED(crestCount)
    addStepCount();
}

void StepManager::addStepCount()
{
    Clock *clock = Clock::current();
    const QDateTime now = clock->now().toTimeZone(clock->timeZone());
    const double seconds = clock->nowSeconds();
    const double gap = seconds - m_lastTime;
    m_lastTime = seconds;
    if (gap > kRunGapSeconds) {
        m_tempStep = 1; // opens a new run, which books nothing until it has ten crests
        return;
    }
    if (++m_tempStep < kRunLength)
        return;

    NotificationCenter &center = NotificationCenter::defaultCenter();
    UtilDevice &store = UtilDevice::sharedUtilDevice();
    const QString day = keyForDate(now);
    if (day != m_todayDate) {
        // The first crest of a new day resets the count without being booked.
        store.savePedometerDataFile();
        m_todayDate = day;
        m_todayStep = 1;
        center.post(QStringLiteral("notification_step_change"));
        center.post(QStringLiteral("notification_date_change"));
        return;
    }
    const QString at = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (m_tempStep == kRunLength) {
        store.addStepPeriodWithStartTime(at, at, kRunLength, sourceTag());
        store.savePedometerDataFile();
    } else {
        store.addStepPeriodWithStartTime(at, at, 1, sourceTag());
    }
    m_todayStep = int(store.getTodayTotalNumber());
    if (m_todayStep % 100 == 0)
        store.savePedometerDataFile();
    center.post(QStringLiteral("notification_step_change"));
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

QString StepManager::formatedTotalTime() const
{
    const auto member = AppDelegate::instance().userInfo();
    const float length = member ? float(member->stepSize()) : 0.0f;
    return ActivityFigures::formatActiveTime(ActivityFigures::compute(m_todayStep, length, 0).activeSeconds);
}

#include "moc_stepmanager.cpp"
