#pragma once

#include "platform/pedometer.h"

#include <QList>

/// A scriptable coprocessor: it records each query and answers only when the test says so.
class FakePedometer final : public Pedometer
{
public:
    struct Query
    {
        QDateTime from;
        QDateTime to;
        std::function<void(PedometerAnswer)> reply;
    };

    FakePedometer() { setStepCountingAvailable(true); }

    /// Queries not answered yet, oldest first.
    QList<Query> pending;
    /// Every query asked, answered or not.
    QList<QPair<QDateTime, QDateTime>> asked;

    /// Answers the oldest open query (from a thread of its own would change nothing: the
    /// base class hands the answer to the main queue either way).
    void answer(qint64 steps) { take().reply(PedometerAnswer{steps, false}); }
    void fail() { take().reply(PedometerAnswer{0, true}); }

protected:
    void startQuery(const QDateTime &from, const QDateTime &to, std::function<void(PedometerAnswer)> reply) override
    {
        asked.append({from, to});
        pending.append(Query{from, to, std::move(reply)});
    }

private:
    Query take() { return pending.takeFirst(); }
};
