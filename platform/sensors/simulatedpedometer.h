#pragma once

#include "platform/pedometer.h"

#include <QThreadPool>

/// A coprocessor for machines without one: a member who walks 10 steps a minute from 07:00
/// to 22:00 of the device's day and rests otherwise. Answers are computed on a worker thread.
class SimulatedPedometer final : public Pedometer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimulatedPedometer)
public:
    explicit SimulatedPedometer(QObject *parent = nullptr);
    ~SimulatedPedometer() override;

    bool isStepCountingAvailable() const override { return true; }
    /// The steps walked from the midnight of @p moment's day up to @p moment.
    static qint64 stepsOfDayUntil(const QDateTime &moment);

protected:
    void startQuery(const QDateTime &from, const QDateTime &to, std::function<void(PedometerAnswer)> reply) override;

private:
    QThreadPool m_pool;
};
