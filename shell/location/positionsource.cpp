#include "positionsource.h"

#include "platform/pluginloader.h"
#include "positionsourceplugin.h"

#include <QLoggingCategory>

PositionSource::PositionSource(QObject *parent)
    : QObject(parent)
{
}

PositionSource::~PositionSource() = default;

namespace {

Q_LOGGING_CATEGORY(lcPositionSource, "korvane.location")

PositionSourcePlugin *positioningPlugin()
{
    static PositionSourcePlugin *const plugin = [] {
        auto *loaded = qobject_cast<PositionSourcePlugin *>(AppPlugins::load(QStringLiteral("korvanepositioning")));
        if (!loaded)
            qCWarning(lcPositionSource) << "no positioning plugin: location services are off";
        return loaded;
    }();
    return plugin;
}

/// The system's default source, through the positioning plugin (QtPositioning); "services
/// off" when the system has none, or the plugin is missing.
class DevicePositionSource final : public PositionSource
{
public:
    DevicePositionSource()
    {
        if (PositionSourcePlugin *plugin = positioningPlugin()) {
            // The source lives no longer than this object, which the callbacks point to.
            m_source = plugin->createDefaultSource([this](const PositionFix &fix) { Q_EMIT positionUpdated(fix); },
                                                   [this](Error error) { Q_EMIT failed(error); });
        }
    }

    bool servicesEnabled() const override { return m_source != nullptr; }
    void startUpdates() override
    {
        if (m_source)
            m_source->startUpdates();
    }
    void stopUpdates() override
    {
        if (m_source)
            m_source->stopUpdates();
    }

private:
    std::unique_ptr<PositionBackend> m_source;
};

} // namespace

std::unique_ptr<PositionSource> PositionSource::createDefault()
{
    return std::make_unique<DevicePositionSource>();
}
