/*
 * Tests how distances turn into text, the corners of an area around a centre, and the life of a
 * location attempt. The attempt tests put a FakeSource into the shared location service through
 * its factory, then push fixes or errors by hand and move a manual clock, so timeouts need no real
 * waiting. The service reports back through its state, a posted notification and an alert handler.
 * Because it is shared, it is reset before and after such a test.
 */
#include "platform/clock.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "shell/location/fqdistancerange.h"
#include "shell/location/fqlocationservice.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

namespace {

/// A location source the test drives.
class FakeSource final : public PositionSource
{
public:
    bool enabled = true;
    // Set by the service's own start and stop calls, so a test can see that updates end once a fix
    // is accepted.
    bool running = false;
    bool servicesEnabled() const override { return enabled; }
    void startUpdates() override { running = true; }
    void stopUpdates() override { running = false; }
    // Stamps the fix by the current clock, so under a manual clock an age of 11000 puts it exactly
    // 11 seconds back.
    void deliver(double lat, double lon, double accuracy, qint64 ageMs = 0)
    {
        Q_EMIT positionUpdated({{lat, lon}, accuracy, Clock::current()->now().addMSecs(-ageMs)});
    }
};

/// A point @p metres north of (30, 120) along the meridian.
Coordinate north(double metres)
{
    // Arc length over radius gives radians, then degrees: 1000 m is about 0.008983 degrees of
    // latitude.
    return {30.0 + metres / 6378137.0 * 180.0 / 3.141592653589793, 120.0};
}

/// Distance texts, the area around a centre and one location attempt.
class TestLocation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void distanceText_data()
    {
        QTest::addColumn<double>("metres");
        QTest::addColumn<QString>("text");
        QTest::newRow("999.4 m") << 999.4 << "999m";
        QTest::newRow("999.6 m rounds in the text, not the threshold") << 999.6 << "1000m";
        // Kilometres keep one decimal here but none at 12345 m.
        QTest::newRow("9999.9 m") << 9999.9 << "10.0km";
        QTest::newRow("12345 m") << 12345.0 << "12km";
        QTest::newRow("12500 m") << 12500.0 << "13km";
    }
    void distanceText()
    {
        QFETCH(double, metres);
        QFETCH(QString, text);
        QCOMPARE(FQDistanceRange::distanceFromCoor({30.0, 120.0}, north(metres)), text);
    }

    void distanceSpecialCases()
    {
        QCOMPARE(FQDistanceRange::distanceFromCoor({0, 0}, {30, 120}), QStringLiteral("unknown"));
        QCOMPARE(FQDistanceRange::distanceFromCoor({30, 120}, {0, 0}), QStringLiteral("unknown"));
        QCOMPARE(FQDistanceRange::distanceFromCoor({30, 120}, {30, 120}), QStringLiteral("error"));
    }

    void areaAroundTheEquator()
    {
        // The 1000 m run from the centre to an edge, not across the area; on the equator they span
        // the same 0.008983 degrees both ways.
        const FQDistanceRange range = FQDistanceRange::initWithCenter({0, 10}, 1000);
        QVERIFY(std::fabs(range.upperLeft.latitude - 0.008983) < 1e-6);
        QVERIFY(std::fabs(range.lowerRight.longitude - 10.008983) < 1e-6);
        QCOMPARE(range.upperLeftLatitude(), QString::asprintf("%lf", range.upperLeft.latitude));
        QCOMPARE(range.distance(), 1000.0);
    }

    void attemptAcceptsOnlyAnAccurateFreshFix()
    {
        TestEnv env;
        ScopedManualClock clock;
        FQLocationService &service = FQLocationService::sharedService();
        service.reset();
        FakeSource *source = nullptr;
        // The factory hands ownership to the service; the test keeps a raw pointer to drive the
        // source.
        service.setSourceFactory([&] {
            auto s = std::make_unique<FakeSource>();
            source = s.get();
            return s;
        });
        QList<QVariant> posted;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("locationServiceDidUpdated"),
                                                        [&](const Notification &n) { posted << n.object; });

        QCOMPARE(service.location().latitude, 39.9074); // nothing ever stored: the default place
        service.updateLocation();
        QCOMPARE(service.state(), qint64(FQLocationService::Locating));
        source->deliver(31, 121, 150);     // not accurate enough
        source->deliver(31, 121, 50, 11000); // too old
        source->deliver(31, 121, -1);      // no accuracy
        QCOMPARE(service.state(), qint64(FQLocationService::Locating));
        source->deliver(31.5, 121.5, 80);
        QCOMPARE(service.state(), qint64(FQLocationService::Located));
        QVERIFY(!source->running);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(service.previousLocation()->latitude, 31.5);

        clock->advance(300s); // the next attempt starts by itself
        QCOMPARE(service.state(), qint64(FQLocationService::Locating));
        clock->advance(10s); // and times out
        QCOMPARE(service.state(), qint64(FQLocationService::TimedOut));
        // The timeout posts as well, so observers hear of an attempt that found nothing.
        QCOMPARE(posted.size(), 2);
        QCOMPARE(service.location().longitude, 121.5); // the stored place
        clock->advance(600s);
        QCOMPARE(posted.size(), 2); // a timeout schedules nothing more
        // The factory refers to locals of this function and the shared service outlives them, so
        // it is taken out before they go.
        service.setSourceFactory(nullptr);
        service.reset();
    }

    void servicesOffAndDenialAlertOnce()
    {
        TestEnv env;
        ScopedManualClock clock;
        FQLocationService &service = FQLocationService::sharedService();
        service.reset();
        FakeSource *source = nullptr;
        bool enabled = false;
        service.setSourceFactory([&] {
            auto s = std::make_unique<FakeSource>();
            // Read when the factory runs, so a source made after the switch below reports services
            // on.
            s->enabled = enabled;
            source = s.get();
            return s;
        });
        int alerts = 0;
        service.setAlertHandler([&](const QString &title, const QString &) {
            // A failed comparison returns from the handler, so an alert with a wrong title is not
            // counted either.
            QCOMPARE(title, QStringLiteral("未开启定位服务"));
            ++alerts;
        });
        service.updateLocation();
        QCOMPARE(service.state(), qint64(FQLocationService::Disabled));
        enabled = true;
        service.updateLocation();
        Q_EMIT source->failed(PositionSource::Error::AccessDenied);
        Q_EMIT source->failed(PositionSource::Error::AccessDenied);
        Q_EMIT source->failed(PositionSource::Error::Other);
        // Services off, two denials and another error together raise one alert.
        QCOMPARE(alerts, 1);
        service.setSourceFactory(nullptr);
        service.setAlertHandler(nullptr);
        service.reset();
    }
};

} // namespace

KORVANE_TEST_MAIN(TestLocation)
#include "tst_location.moc"
