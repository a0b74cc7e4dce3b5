#include "positionsource.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>

PositionSource::PositionSource(QObject *parent)
    : QObject(parent)
{
}

PositionSource::~PositionSource() = default;

namespace {

/// QtPositioning's default source; "services off" when the system has none.
class GeoPositionSource final : public PositionSource
{
public:
    GeoPositionSource()
        : m_source(QGeoPositionInfoSource::createDefaultSource(this))
    {
        if (!m_source)
            return;
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) {
            PositionFix fix;
            fix.coordinate = {info.coordinate().latitude(), info.coordinate().longitude()};
            if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
                fix.horizontalAccuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
            fix.timestamp = info.timestamp();
            Q_EMIT positionUpdated(fix);
        });
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
            Q_EMIT failed(error == QGeoPositionInfoSource::AccessError ? Error::AccessDenied : Error::Other);
        });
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
    QGeoPositionInfoSource *m_source;
};

} // namespace

std::unique_ptr<PositionSource> PositionSource::createDefault()
{
    return std::make_unique<GeoPositionSource>();
}
