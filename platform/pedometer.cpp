/*
 * Picks a step-counting backend from the configuration and brings each query's answer back to the
 * caller. queryPedometerData() wraps the handler and passes it to the virtual startQuery(), whose
 * reply crosses the main queue before the handler sees it.
 */
#include "pedometer.h"

#include "config.h"
#include "mainqueue.h"
#include "sensors/simulatedpedometer.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcPedometer, "korvane.pedometer")
}

Pedometer::Pedometer(QObject *parent)
    : QObject(parent)
{
}

Pedometer::~Pedometer() = default;

std::unique_ptr<Pedometer> Pedometer::fromConfig(const Config &config)
{
    const QString kind = config.value(QStringLiteral("sensors/pedometer"), QStringLiteral("none"));
    if (kind == QLatin1String("simulated"))
        return std::make_unique<SimulatedPedometer>();
    if (kind != QLatin1String("none"))
        qCWarning(lcPedometer) << "unknown sensors/pedometer" << kind << "- using none";
    return std::make_unique<Pedometer>();
}

void Pedometer::queryPedometerData(const QDateTime &from, const QDateTime &to, QObject *context, Handler handler)
{
    // The answer may come from any thread: it is posted to this object (main thread) and only
    // there checked against the caller's context.
    QPointer<QObject> guard(context);
    // The reply captures this pedometer as a plain pointer, so a backend must not call it once the
    // pedometer is destroyed.
    startQuery(from, to, [this, guard, handler = std::move(handler)](PedometerAnswer answer) {
        MainQueue::async(this, [guard, handler, answer] {
            if (guard)
                handler(answer);
        });
    });
}

void Pedometer::startQuery(const QDateTime &, const QDateTime &, std::function<void(PedometerAnswer)> reply)
{
    // Replies inside the call itself, which is allowed because the queued step in
    // queryPedometerData() still delays the handler.
    reply(PedometerAnswer{0, true});
}

#include "moc_pedometer.cpp"
