#pragma once

#include "positionsource.h"

#include <QtPlugin>

#include <functional>
#include <memory>

/// The system's location source as the positioning plugin gives it. The plugin holds
/// QtPositioning, which the app then loads only when a location is first asked for.
/// Everything here is inline or pure, so the plugin needs none of the app's own code.
class PositionBackend
{
public:
    virtual ~PositionBackend() = default;
    virtual void startUpdates() = 0;
    virtual void stopUpdates() = 0;
};

class PositionSourcePlugin
{
public:
    using Deliver = std::function<void(const PositionFix &)>;
    using Fail = std::function<void(PositionSource::Error)>;

    virtual ~PositionSourcePlugin() = default;
    /// The system's default source; its fixes go to @p deliver and its errors to @p fail, on
    /// the main thread. Null when the system has no source.
    virtual std::unique_ptr<PositionBackend> createDefaultSource(Deliver deliver, Fail fail) = 0;
};

#define KorvanePositionSourcePlugin_iid "com.tessaly.korvane.PositionSourcePlugin/1"
Q_DECLARE_INTERFACE(PositionSourcePlugin, KorvanePositionSourcePlugin_iid)
