/*
 * Finds the device's position in separate attempts and announces the end of each through the
 * notification centre. updateLocation() starts a source and a timeout; then either handleFix()
 * accepts a fix or the timeout gives up, and both finish in stopUpdatingLocation(), which posts
 * the best place known. An accepted fix is also stored in the settings, so later runs can fall
 * back on it. Only a success schedules the next attempt.
 */
#include "fqlocationservice.h"

#include "platform/clock.h"
#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "platform/timer.h"

#include <QMessageBox>
#include <QVariantMap>

using namespace std::chrono_literals;

namespace {

const QString kStoredKey = QStringLiteral("quillet.service.location");

// open() returns at once, so the box lives on the heap and deletes itself when closed.
void showMessageBox(const QString &title, const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, message);
    box->setTextFormat(Qt::PlainText);
    box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

FQLocationService &FQLocationService::sharedService()
{
    // Left alive at exit, so it is never destroyed after the application object.
    static auto *service = new FQLocationService;
    return *service;
}

FQLocationService::FQLocationService()
    : m_timeout(new Timer(this))
    , m_nextAttempt(new Timer(this))
{
    connect(m_timeout, &Timer::timeout, this, &FQLocationService::locationUpdatingTimeout);
    connect(m_nextAttempt, &Timer::timeout, this, &FQLocationService::updateLocation);
}

void FQLocationService::setSourceFactory(SourceFactory factory)
{
    m_factory = std::move(factory);
}

void FQLocationService::setAlertHandler(AlertHandler handler)
{
    m_alert = std::move(handler);
}

// The place stored in the settings stays, so location() can still return it after a reset.
void FQLocationService::reset()
{
    m_timeout->stop();
    m_nextAttempt->stop();
    m_manager.reset();
    m_location.reset();
    m_state = Idle;
    m_deniedAlertShown = false;
}

void FQLocationService::updateLocation()
{
    m_manager = m_factory ? m_factory() : PositionSource::createDefault();
    if (!m_manager || !m_manager->servicesEnabled()) {
        // The state is set before the call because that call posts the notification, and listeners
        // should find the outcome in place.
        m_state = Disabled;
        stopUpdatingLocation();
        return;
    }
    m_state = Locating;
    m_location.reset();
    // Connected before startUpdates(), so a fix or an error reported straight away is not missed.
    connect(m_manager.get(), &PositionSource::positionUpdated, this, &FQLocationService::handleFix);
    connect(m_manager.get(), &PositionSource::failed, this, &FQLocationService::handleError);
    m_timeout->start(10s, false);
    m_manager->startUpdates();
}

void FQLocationService::handleFix(const PositionFix &fix)
{
    // A negative accuracy marks an unusable fix. A fix turned down here or below does not end the
    // attempt: the source keeps running until a better one comes or the timeout fires.
    if (m_state != Locating || fix.horizontalAccuracy < 0 || fix.horizontalAccuracy > kDesiredAccuracy)
        return;
    const QDateTime now = Clock::current()->now();
    // Sources may first hand out an old cached fix; one from 12 seconds ago is ignored.
    if (!fix.timestamp.isValid() || fix.timestamp.msecsTo(now) > 10000)
        return;
    m_timeout->stop();
    // Must come before stopUpdatingLocation(), which reads location() for its notification and
    // would otherwise post the older place.
    setLocation(fix.coordinate);
    m_state = Located;
    stopUpdatingLocation();
    m_nextAttempt->start(300s, false);
}

void FQLocationService::handleError(PositionSource::Error error)
{
    // Other errors are passed over and leave the attempt to its timeout. A denial does not end the
    // attempt either; it only shows the alert, once until reset() is called.
    if (error != PositionSource::Error::AccessDenied || m_deniedAlertShown)
        return;
    m_deniedAlertShown = true;
    const QString title = QStringLiteral("未开启定位服务");
    const QString message = QStringLiteral("为了获得更好的服务，请通过 [设置->隐私->定位服务] 来开启定位服务");
    if (m_alert)
        m_alert(title, message);
    else
        showMessageBox(title, message);
}

void FQLocationService::locationUpdatingTimeout()
{
    m_nextAttempt->stop();
    m_state = TimedOut;
    stopUpdatingLocation();
}

// Posts after a failure too, so listeners get some place to work with whatever the outcome.
void FQLocationService::stopUpdatingLocation()
{
    if (m_manager) {
        m_manager->stopUpdates();
        // A fix still on its way from the stopped source no longer reaches this object.
        m_manager->disconnect(this);
    }
    const Coordinate place = location();
    NotificationCenter::defaultCenter().post(
        QStringLiteral("locationServiceDidUpdated"),
        QVariantMap{{QStringLiteral("latitude"), place.latitude}, {QStringLiteral("longitude"), place.longitude}});
}

// Goes from the best to the weakest: the fix of this attempt, the stored one, then a fixed place,
// so there is an answer even on a first run without a fix.
Coordinate FQLocationService::location() const
{
    if (m_location)
        return *m_location;
    if (const auto stored = previousLocation())
        return *stored;
    return defaultLocation();
}

std::optional<Coordinate> FQLocationService::previousLocation() const
{
    const QVariant value = Settings::standard().value(kStoredKey);
    // A key that was never stored gives an empty map and so no place.
    const QVariantMap map = value.toMap();
    if (!map.contains(QStringLiteral("latitude")) || !map.contains(QStringLiteral("longitude")))
        return std::nullopt;
    bool okLat = false;
    bool okLon = false;
    const double lat = map.value(QStringLiteral("latitude")).toDouble(&okLat);
    const double lon = map.value(QStringLiteral("longitude")).toDouble(&okLon);
    // Text that is not a number would convert to 0 and pass for a real coordinate without these
    // flags.
    if (!okLat || !okLon)
        return std::nullopt;
    return Coordinate{lat, lon};
}

Coordinate FQLocationService::defaultLocation()
{
    return {39.9074, 116.3742};
}

void FQLocationService::setLocation(const Coordinate &fix)
{
    m_location = fix;
    Settings::standard().setValue(kStoredKey, QVariantMap{{QStringLiteral("latitude"), fix.latitude},
                                                          {QStringLiteral("longitude"), fix.longitude}});
    // Written out now, so the place is not lost if the app ends abruptly.
    Settings::standard().sync();
}
