#pragma once

#include "replaceableinstance.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class Config;

/// One answer of the motion coprocessor: the steps between two moments, or a refusal
/// (typically because motion access was denied).
struct PedometerAnswer
{
    qint64 numberOfSteps = 0;
    bool failed = false;
};

/// The phone's motion coprocessor. Linux has none: the default reports step counting
/// unavailable and refuses every query; the simulated backend and the tests' fake say otherwise.
///
/// A backend answers on a thread of its choosing; queryPedometerData() hands every answer
/// to the main thread first, so handlers never run on another thread nor inside the call.
class Pedometer : public QObject, public ReplaceableInstance<Pedometer>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Pedometer)
public:
    using Handler = std::function<void(const PedometerAnswer &answer)>;

    explicit Pedometer(QObject *parent = nullptr);
    ~Pedometer() override;

    /// The backend named by the configuration's [sensors] "pedometer": "none" (the default)
    /// or "simulated".
    static std::unique_ptr<Pedometer> fromConfig(const Config &config);

    virtual bool isStepCountingAvailable() const { return m_available; }
    void setStepCountingAvailable(bool available) { m_available = available; }

    /// Asks for the steps between @p from and @p to; @p handler runs later on the main thread,
    /// unless @p context is gone by then.
    void queryPedometerData(const QDateTime &from, const QDateTime &to, QObject *context, Handler handler);

protected:
    /// Starts one query; @p reply may be called once, from any thread.
    virtual void startQuery(const QDateTime &from, const QDateTime &to, std::function<void(PedometerAnswer)> reply);

private:
    bool m_available = false;
};

/// Whether the phone has a motion coprocessor that counts steps: the current pedometer's say.
inline bool hasCoprocessor()
{
    return Pedometer::instance().isStepCountingAvailable();
}
