#pragma once

#include <QDateTime>

#include <functional>
#include <optional>

/// The phone's motion coprocessor as the widget asks it: whether it counts steps, and
/// the steps between two moments. The answer may come on another thread; it holds the
/// count, or nothing when the query failed.
class TodayPedometer
{
public:
    using Answer = std::function<void(std::optional<qint64> steps)>;

    virtual ~TodayPedometer() = default;
    virtual bool isStepCountingAvailable() const = 0;
    virtual void queryPedometerData(const QDateTime &from, const QDateTime &to, Answer answer) = 0;
};

/// Linux has no motion coprocessor: step counting is never available.
class NoTodayPedometer final : public TodayPedometer
{
public:
    bool isStepCountingAvailable() const override { return false; }
    void queryPedometerData(const QDateTime &, const QDateTime &, Answer answer) override { answer(std::nullopt); }
};
