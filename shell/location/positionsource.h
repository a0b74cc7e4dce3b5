#pragma once

#include "shell/location/fqdistancerange.h"

#include <QDateTime>
#include <QObject>

#include <memory>

/// One position report of a location source.
struct PositionFix {
    Coordinate coordinate;
    /// Metres; negative when the source gives no accuracy.
    double horizontalAccuracy = -1;
    QDateTime timestamp;
};

/// The device's location source as the location service uses it; a fake in tests.
class PositionSource : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PositionSource)
public:
    enum class Error { AccessDenied, Other };

    explicit PositionSource(QObject *parent = nullptr);
    ~PositionSource() override;

    /// Whether location services are switched on at all.
    virtual bool servicesEnabled() const = 0;
    virtual void startUpdates() = 0;
    virtual void stopUpdates() = 0;

    /// The production source: the system's default QtPositioning source, through the
    /// positioning plugin, which this loads (none may exist here; without the plugin, or a
    /// source, location services read as off).
    static std::unique_ptr<PositionSource> createDefault();

Q_SIGNALS:
    void positionUpdated(const PositionFix &fix);
    void failed(PositionSource::Error error);
};
