/*
 * Chooses the accelerometer implementation from the configuration: a replay of a recorded file, or
 * the device's sensor for everything else. The caller owns the result, which is not started here.
 */
#include "accelerometer.h"

#include "platform/config.h"
#include "deviceaccelerometer.h"
#include "replayaccelerometer.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcAccelerometer, "korvane.accelerometer")
}

Accelerometer::Accelerometer(QObject *parent)
    : QObject(parent)
{
}

Accelerometer::~Accelerometer() = default;

std::unique_ptr<Accelerometer> Accelerometer::fromConfig(const Config &config)
{
    const QString kind = config.value(QStringLiteral("sensors/accelerometer"), QStringLiteral("qtsensors"));
    if (kind == QLatin1String("replay")) {
        // Lowercased first, so "TRUE" loops as "true" and "1" do; any other value, or none, plays
        // once.
        const QString loop = config.value(QStringLiteral("sensors/replayLoop")).toLower();
        return std::make_unique<ReplayAccelerometer>(config.value(QStringLiteral("sensors/replayFile")),
                                                     loop == QLatin1String("true") || loop == QLatin1String("1"));
    }
    // An unknown name is only logged; the device's sensor is still returned, never null.
    if (kind != QLatin1String("qtsensors"))
        qCWarning(lcAccelerometer) << "unknown sensors/accelerometer" << kind << "- using qtsensors";
    return std::make_unique<DeviceAccelerometer>();
}

#include "moc_accelerometer.cpp"
