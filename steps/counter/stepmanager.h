#pragma once

#include "fqstepcounter.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

/// The phone step counter: turns the crest counter's crests into steps once a run of ten
/// has been seen, books them into the step period store under the phone's source tag,
/// keeps today's count and notices the change of day ("notification_step_change",
/// "notification_date_change"). Also the live activity figures of today's count.
class StepManager final : public QObject, public FQStepCounterDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StepManager)
public:
    /// The phone counter's step source tag.
    static QString sourceTag() { return QStringLiteral("ZRT-370D9C01BAD9"); }
    /// A run needs this many crests, each at most kRunGapSeconds after the one before.
    static constexpr int kRunLength = 10;
    static constexpr double kRunGapSeconds = 2.0;

    static StepManager &sharedManager();
    /// A manager of its own (tests, the benchmark); the app uses sharedManager().
    explicit StepManager(QObject *parent = nullptr);
    ~StepManager() override;

    /// Starts the crest counter, or, while starts are held, asks for it to start at their release.
    void startCounting();
    /// Stops the crest counter and writes the store file. A start waiting for the release is dropped.
    void stopCounting();
    /// The launch holds the start until its first frame is out: starting connects the sensor
    /// to its backend, which opens the system bus on a thread of its own, and the first frame
    /// needs none of it.
    void holdStarts();
    /// Ends the hold. A start asked for meanwhile runs now, unless the member signed in when it
    /// was asked has gone (a start for nobody runs only while nobody is signed in).
    void releaseStarts();
    /// Ends the hold and forgets a start waiting for it (the launch that held it is over).
    void dropHeldStart();
    bool startsHeld() const { return m_startsHeld; }
    bool isCounting() const { return m_stepCounter->isCounting(); }
    FQStepCounter &stepCounter() { return *m_stepCounter; }

    /// Books one crest found now.
    void addStepCount();
    /// Books one crest found at @p crestMSecs on the steady time line (the sensor's sample
    /// time): a batch of readings handled at once still keeps its crests' gaps.
    void addStepCount(qint64 crestMSecs);
    /// When the device's day has changed since the last booking or notice: writes the store,
    /// takes today's count from it and posts "notification_date_change". The phone counter's
    /// first step of a day does the same.
    void noticeDayChange();
    /// "yyyy-MM-dd" of @p date in the device's zone.
    static QString keyForDate(const QDateTime &date);

    int todayStep() const { return m_todayStep; }
    /// Sets today's count; nobody is notified.
    void setTodayStep(int steps) { m_todayStep = steps; }
    int tempStep() const { return m_tempStep; }
    QString todayDate() const { return m_todayDate; }

    /// Live figures of todayStep(): the member's step length (70 cm without a member), the
    /// distance in cm, the calories (0.031997 kcal a step without a member) and the active
    /// time in seconds and as "%d时%d分" (0 without a member, whose step length it takes directly).
    float stepSize() const;
    float totalLength() const;
    float burnCalarie() const;
    double activeSeconds() const;
    QString formatedTotalTime() const;

    void stepCounterCrestChanged(FQStepCounter *counter, int crestCount) override;

private:
    /// Books the run's first ten crests, each on its own day.
    void bookRunStart(const QString &bookingTime);

    int m_todayStep = 0;
    int m_tempStep = 0;
    bool m_startsHeld = false;
    /// A start asked for while held: the id of the member signed in then (-1 for nobody).
    std::optional<int> m_waitingStartFor;
    FQStepCounter *m_stepCounter;
    QString m_todayDate;
    /// The steady time (ms) of the last crest: a run's gaps are durations, so a clock set
    /// forward or back in the middle of a walk breaks no run.
    std::optional<qint64> m_lastCrestMSecs;
    /// The moments ("yyyy-MM-dd HH:mm:ss") of the crests of a run not booked yet (fewer than ten).
    QStringList m_runCrests;
};
