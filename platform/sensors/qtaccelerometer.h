#pragma once

#include "accelerometer.h"

#include <QByteArray>

class QAccelerometer;

/// The accelerometer through QtSensors: asks for the update rate, converts m/s² to g and
/// thins a faster feed to the asked rate by the readings' time stamps.
class QtAccelerometer final : public Accelerometer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtAccelerometer)
public:
    /// Standard gravity: QtSensors reads m/s², the counter works in g.
    static constexpr double kGravity = 9.80665;

    /// @p backend names a QtSensors backend; empty takes the platform's default.
    explicit QtAccelerometer(const QByteArray &backend = {}, QObject *parent = nullptr);
    ~QtAccelerometer() override;

    bool isAvailable() const override;
    void start() override;
    void stop() override;
    bool isActive() const override;

private:
    void onReading();

    QAccelerometer *m_sensor = nullptr;
    qint64 m_firstStamp = -1; // µs, the time line's origin for thinning
    qint64 m_lastSlot = -1;
};
