/*
 * Checks small shell helpers: the application's name and version, calendar steps and date labels,
 * scaling and cropping of images, and the insets of a button's title and image. The date tests put
 * a ScopedManualClock in place first, because the results depend on the device's time zone and,
 * for the relative labels, on the current moment. The image tests draw coloured bands and then
 * look at which colours are left, which shows where a picture was cut and not just its size.
 */
#include "shell/foundation/bundleextensions.h"
#include "shell/foundation/buttonextensions.h"
#include "shell/foundation/dateextensions.h"
#include "shell/foundation/imageextensions.h"

#include "support/manualclock.h"
#include "support/testmain.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <limits>

namespace {

// Three vertical bands: red | green | blue, the middle one half the width.
QImage bands(int width, int height)
{
    // A new QImage has undefined pixels, so the bands have to cover it. At width 400 red fills
    // columns 0 to 99, green 100 to 299 and blue 300 to 399. The widths used here divide by four,
    // so the bands meet without a gap.
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 4, height, Qt::red);
    p.fillRect(width / 4, 0, width / 2, height, Qt::green);
    p.fillRect(width * 3 / 4, 0, width - width * 3 / 4, height, Qt::blue);
    return image;
}

} // namespace

class TestExtensions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bundleValuesComeFromTheApplication()
    {
        QCoreApplication::setApplicationName(QStringLiteral("korvane"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2.3.1"));
        QCOMPARE(appName(), QStringLiteral("korvane"));
        QCOMPARE(appBuild(), QStringLiteral("2.3.1")); // no build number: the version
        // With a build number set, the version string is the version, a dot and the build. Before
        // that, appBuild() falls back to the version itself.
        qApp->setProperty("buildNumber", QStringLiteral("57"));
        QCOMPARE(appVersionString(), QStringLiteral("2.3.1.57"));
        // Setting an invalid variant removes the dynamic property, so later tests in this process
        // do not see a build number.
        qApp->setProperty("buildNumber", QVariant());
    }

    void calendarSteps_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("sixMonths");
        QTest::addColumn<QDateTime>("oneYear");
        const QTimeZone sh("Asia/Shanghai");
        QTest::newRow("plain")
            << QDateTime(QDate(2026, 12, 14), QTime(9, 0), sh)
            << QDateTime(QDate(2026, 6, 14), QTime(9, 0), sh)
            << QDateTime(QDate(2025, 12, 14), QTime(9, 0), sh);
        // Six months before 31 August would be 31 February, so the day drops to the 28th. A year
        // back the 31st exists and is kept.
        QTest::newRow("month end clamps")
            << QDateTime(QDate(2026, 8, 31), QTime(0, 30), sh)
            << QDateTime(QDate(2026, 2, 28), QTime(0, 30), sh)
            << QDateTime(QDate(2025, 8, 31), QTime(0, 30), sh);
        // The leap day survives the step of six months, since August has a 29th, but a year back
        // it has to become 28 February.
        QTest::newRow("leap day")
            << QDateTime(QDate(2028, 2, 29), QTime(12, 0), sh)
            << QDateTime(QDate(2027, 8, 29), QTime(12, 0), sh)
            << QDateTime(QDate(2027, 2, 28), QTime(12, 0), sh);
        // 00:30 in Shanghai is still the previous day in UTC: the calendar is the device's.
        QTest::newRow("utc moment, device day")
            << QDateTime(QDate(2026, 2, 28), QTime(16, 30), QTimeZone::utc())
            << QDateTime(QDate(2025, 9, 1), QTime(0, 30), sh)
            << QDateTime(QDate(2025, 3, 1), QTime(0, 30), sh);
    }
    void calendarSteps()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, sixMonths);
        QFETCH(QDateTime, oneYear);
        ScopedManualClock clock;
        // QDateTime compares moments, whatever zone they are expressed in, so the conversion does
        // not affect the verdict; it puts both sides of a failure message in the same zone. For
        // the last row, 16:30 UTC on 28 February is 00:30 on 1 March in Shanghai, and the step
        // starts from that day.
        QCOMPARE(sixMonthsAgo(date).toTimeZone(QTimeZone("Asia/Shanghai")), sixMonths);
        QCOMPARE(oneYearAgo(date).toTimeZone(QTimeZone("Asia/Shanghai")), oneYear);
    }

    void formattedDate_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch in shanghai") << QByteArray("Asia/Shanghai") << 0.0 << "1970-01-01 08:00:00";
        QTest::newRow("epoch in new york") << QByteArray("America/New_York") << 0.0 << "1969-12-31 19:00:00";
        // The fraction is dropped and not rounded: rounding .999 up would show 18:13:21.
        QTest::newRow("fraction dropped") << QByteArray("Asia/Shanghai") << 1781000000.999 << "2026-06-09 18:13:20";
        // Half a second before 1970 belongs to the second that began at 23:59:59. Cutting -0.5
        // towards zero would give midnight of 1 January instead.
        QTest::newRow("before 1970 rounds down") << QByteArray("UTC") << -0.5 << "1969-12-31 23:59:59";
        // NaN, infinity and 1e300 fit no integer, and converting such a double to one is undefined
        // in C++. They have to be caught first and give an empty text.
        QTest::newRow("nan") << QByteArray("UTC") << std::numeric_limits<double>::quiet_NaN() << "";
        QTest::newRow("infinite") << QByteArray("UTC") << std::numeric_limits<double>::infinity() << "";
        QTest::newRow("far future") << QByteArray("UTC") << 1e300 << "";
    }
    void formattedDate()
    {
        QFETCH(QByteArray, zone);
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // The current time is good enough here because the label depends on the zone alone; the
        // expected texts are fixed.
        ScopedManualClock clock(QDateTime::currentDateTimeUtc(), QTimeZone(zone));
        QCOMPARE(formatedDateStringWithTimeInterval(seconds), text);
    }

    void relativeTimeLabels_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("shortForm");
        // Now is 2026-12-14 09:00 on the device's wall clock.
        const QTimeZone sh("Asia/Shanghai");
        const QTimeZone ny("America/New_York");
        QTest::newRow("five past eight today") << QByteArray("Asia/Shanghai")
            << QDateTime(QDate(2026, 12, 14), QTime(8, 5), sh) << "08:05" << "08:05";
        QTest::newRow("midnight today") << QByteArray("Asia/Shanghai")
            << QDateTime(QDate(2026, 12, 14), QTime(0, 0), sh) << "00:00" << "00:00";
        // This moment is nine hours and one minute ago, yet it shows as a date: the calendar day
        // decides, not the hours that have passed.
        QTest::newRow("late yesterday") << QByteArray("Asia/Shanghai")
            << QDateTime(QDate(2026, 12, 13), QTime(23, 59), sh) << "12-13" << "12-13";
        QTest::newRow("3 january this year") << QByteArray("Asia/Shanghai")
            << QDateTime(QDate(2026, 1, 3), QTime(12, 0), sh) << "01-03" << "01-03";
        // The full label adds the year once it differs from the current one, and the short label
        // leaves it out.
        QTest::newRow("an earlier year") << QByteArray("Asia/Shanghai")
            << QDateTime(QDate(2025, 12, 31), QTime(23, 0), sh) << "2025-12-31" << "12-31";
        QTest::newRow("today in new york, tomorrow in shanghai") << QByteArray("America/New_York")
            << QDateTime(QDate(2026, 12, 14), QTime(20, 0), ny) << "20:00" << "20:00";
        // It is already 09:00 on 1 January 2026 in Shanghai at this moment. The year must come
        // from the device's zone, where it is still 2025.
        QTest::newRow("new year's eve in new york") << QByteArray("America/New_York")
            << QDateTime(QDate(2025, 12, 31), QTime(20, 0), ny) << "2025-12-31" << "12-31";
    }
    void relativeTimeLabels()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, moment);
        QFETCH(QString, full);
        QFETCH(QString, shortForm);
        const QTimeZone device(zone);
        // Now is 09:00 in the row's own zone, so the two zones stand for two different moments.
        // The labels receive plain seconds and can learn the zone from the clock alone.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), device), device);
        QCOMPARE(relativeTimeLabel(moment.toSecsSinceEpoch()), full);
        QCOMPARE(dayOrTimeLabel(moment.toSecsSinceEpoch()), shortForm);
    }

    void fillAndCrop()
    {
        // 400 x 200 into 100 x 100: scaled to 200 x 100, 50 cut on each side, so only
        // the green middle band remains.
        const QImage out = imageByScalingAndCroppingForSize(bands(400, 200), QSize(100, 100));
        QCOMPARE(out.size(), QSize(100, 100));
        // In the scaled picture green covers columns 50 to 149, exactly the part that is kept. The
        // outermost columns touch the neighbouring bands and could be blended by smoothing, so the
        // check stays one pixel inside.
        QCOMPARE(out.pixelColor(1, 50), QColor(Qt::green));
        QCOMPARE(out.pixelColor(98, 50), QColor(Qt::green));
    }

    void fillAndCropKeepsExactSizeAndEmptyCases()
    {
        const QImage image = bands(100, 100);
        // An equal cache key means the same image data came back, not a fresh copy. That holds for
        // a picture already of the right size and for a target with no area.
        QCOMPARE(imageByScalingAndCroppingForSize(image, QSize(100, 100)).cacheKey(), image.cacheKey());
        QCOMPARE(imageByScalingAndCroppingForSize(image, QSize(0, 10)).cacheKey(), image.cacheKey());
        QVERIFY(imageByScalingAndCroppingForSize(QImage(), QSize(10, 10)).isNull());
    }

    void defaultSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<float>("limit");
        QTest::addColumn<QSize>("result");
        // 360 is twice the limit of 180, so both sides are halved and the proportions stay.
        QTest::newRow("tall picture") << QSize(300, 360) << 180.f << QSize(150, 180);
        // A height of 100 is within the limit, so nothing is scaled; the width alone is cut to
        // 170.
        QTest::newRow("wide picture cropped") << QSize(400, 100) << 180.f << QSize(170, 100);
        QTest::newRow("small stays") << QSize(100, 80) << 180.f << QSize(100, 80);
        QTest::newRow("limit 0 means 180") << QSize(300, 360) << 0.f << QSize(150, 180);
        QTest::newRow("own limit") << QSize(200, 400) << 100.f << QSize(50, 100);
    }
    void defaultSize()
    {
        QFETCH(QSize, source);
        QFETCH(float, limit);
        QFETCH(QSize, result);
        QImage image(source, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QCOMPARE(imageByScalingToDefaultSizeAccordingToHeight(image, limit).size(), result);
    }

    void wideDefaultSizeCropsTheMiddle()
    {
        // 400 x 100 fits the height; 170 of 400 kept from the middle: green only.
        const QImage out = imageByScalingToDefaultSize(bands(400, 100));
        QCOMPARE(out.size(), QSize(170, 100));
        // The cut takes (400 - 170) / 2 = 115 columns from each side and keeps 115 to 284, well
        // inside the green band, so here the outermost columns can be checked.
        QCOMPARE(out.pixelColor(0, 50), QColor(Qt::green));
        QCOMPARE(out.pixelColor(169, 50), QColor(Qt::green));
    }

    void buttonInsets()
    {
        QPushButton button(QStringLiteral("关注"));
        // The width is measured with the button's own font, so the expected insets hold on a
        // machine with other fonts.
        const qreal w = QFontMetricsF(button.font()).horizontalAdvance(button.text());
        const ButtonEdgeInsets centre = titleImageAlignCenterWithSpacing(button, 5);
        // Margins are given as left, top, right, bottom. The right inset is the negative of the
        // left one, which moves the image by the spacing plus the title's width without changing
        // the total.
        QCOMPARE(centre.image, QMarginsF(5 + w, 0, -(5 + w), 0));
        QVERIFY(!centre.title);
        const ButtonEdgeInsets right = titleImageAlignRightWithSpacing(button, 5);
        QCOMPARE(right.image, QMarginsF(0, 0, 13 - w, 0));
        // The title has to be set in this layout, unlike in the centred one, or reading it here
        // would be invalid.
        QCOMPARE(*right.title, QMarginsF(0, 0, 5 + 0 + 13, 0)); // no image: width 0
    }
};

// QPushButton and its font metrics need a running widget application, so this test does not use
// the guiless main of the other two.
KORVANE_TEST_MAIN(TestExtensions)
#include "tst_extensions.moc"
