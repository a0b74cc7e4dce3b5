#pragma once

#include <QObject>

/// The phone step counter: holds today's phone step count.
class StepManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StepManager)
public:
    static StepManager &sharedManager();

    int todayStep() const { return m_todayStep; }
    /// Sets today's count; nobody is notified.
    void setTodayStep(int steps) { m_todayStep = steps; }

private:
    StepManager() = default;
    ~StepManager() override = default;

    int m_todayStep = 0;
};
