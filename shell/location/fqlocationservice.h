#pragma once

#include "shell/location/fqdistancerange.h"
#include "shell/location/positionsource.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class Timer;

/// A process-wide one-shot location fix with a 10 s limit; the last fix is kept in
/// the standard settings ("quillet.service.location") and a fixed place stands in
/// when there is none. Every attempt ends with "locationServiceDidUpdated".
class FQLocationService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQLocationService)
public:
    enum State : qint64 { Disabled = -1, Idle = 0, Locating = 1, Located = 2, TimedOut = 3 };

    using SourceFactory = std::function<std::unique_ptr<PositionSource>()>;
    using AlertHandler = std::function<void(const QString &title, const QString &message)>;

    static FQLocationService &sharedService();

    /// Tests: the factory that makes each attempt's source (nullptr restores the system's).
    void setSourceFactory(SourceFactory factory);
    /// Tests: how the denial alert is shown (nullptr restores the message box).
    void setAlertHandler(AlertHandler handler);
    /// Tests: forgets the kept fix, the state and the alert-shown flag.
    void reset();

    bool needReverseGeocode() const { return m_needReverseGeocode; }
    void setNeedReverseGeocode(bool on) { m_needReverseGeocode = on; }
    qint64 state() const { return m_state; }
    PositionSource *locationManager() const { return m_manager.get(); }

    /// Starts one attempt (the previous one's source is replaced).
    void updateLocation();
    /// The best known place: the kept fix, else the stored one, else the default place.
    Coordinate location() const;
    std::optional<Coordinate> previousLocation() const;
    static Coordinate defaultLocation();
    /// Keeps @p fix as the current place and stores it.
    void setLocation(const Coordinate &fix);

    static constexpr double kDesiredAccuracy = 100.0;

private:
    FQLocationService();
    void handleFix(const PositionFix &fix);
    void handleError(PositionSource::Error error);
    void locationUpdatingTimeout();
    void stopUpdatingLocation();

    SourceFactory m_factory;
    AlertHandler m_alert;
    std::unique_ptr<PositionSource> m_manager;
    std::optional<Coordinate> m_location;
    Timer *m_timeout;
    Timer *m_nextAttempt;
    qint64 m_state = Idle;
    bool m_needReverseGeocode = false;
    bool m_deniedAlertShown = false;
};
