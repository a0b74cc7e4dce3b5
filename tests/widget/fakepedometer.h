#pragma once

#include "widget/todaypedometer.h"

#include <QList>

#include <thread>
#include <utility>

/// A scripted coprocessor: it answers each query on a thread of its own, as the phone's
/// does, with the scripted count (nothing: the query fails).
class FakeTodayPedometer final : public TodayPedometer
{
public:
    bool available = false;
    std::optional<qint64> steps;
    QList<std::pair<QDateTime, QDateTime>> queries;

    bool isStepCountingAvailable() const override { return available; }
    void queryPedometerData(const QDateTime &from, const QDateTime &to, Answer answer) override
    {
        queries.append({from, to});
        std::thread([answer = std::move(answer), steps = steps] { answer(steps); }).join();
    }
};
