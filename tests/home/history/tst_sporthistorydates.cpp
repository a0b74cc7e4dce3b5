/*
 * Pins down how moments in UTC become calendar days and months in a given time zone, and how a
 * list of step values becomes bars. The date checks build a moment in UTC, pass it with a zone to
 * the date functions, and compare the resulting titles, keys or dates with literal values. "Now"
 * is always a fixed argument, so results do not depend on the day the tests run. Windows are lists
 * of moments, oldest first, and the moving functions take one of their moments or the whole list
 * to give the neighbouring window. The chart checks set sizes and values, call strokeChart() and
 * then read rectangles or rendered pixels.
 */
#include "home/history/historybarchart.h"
#include "home/history/sporthistorydates.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>
#include <QTimeZone>

namespace Dates = SportHistoryDates;

namespace {

// Zones off UTC+8: every text reads the moment in the device's zone.
const QTimeZone kBerlin("Europe/Berlin");
// Has clock changes in spring and autumn, which Shanghai's current time lacks, so a day here can
// last 23 or 25 hours.
const QTimeZone kNewYork("America/New_York");

// The default hour, noon UTC, falls on the same calendar date in all three zones used here (20:00
// in Shanghai, morning in New York), so a test that leaves it out is not about the date line.
QDateTime utc(int y, int m, int d, int h = 12)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc());
}

// A moment whose device-zone reading (Shanghai) is day @p d at noon.
QDateTime shanghaiNoon(int y, int m, int d)
{
    // Handed over as UTC (04:00 of the same date), so the function under test has to apply the
    // zone it is given. Results are likewise converted with toTimeZone before their date is read.
    return QDateTime(QDate(y, m, d), QTime(12, 0), kShanghai).toUTC();
}

} // namespace

/// The sport history's windows, keys and titles, and the bar chart's geometry.
class TestSportHistoryDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void weekWindowAt20UtcOn9May()
    {
        // 20:00 UTC is 04:00 on the 10th in Shanghai but 22:00 on the 9th in Berlin, so the week's
        // last day shows which zone was used.
        const QDateTime now = utc(2026, 5, 9, 20);
        const QList<QDateTime> week = Dates::weekEnding(Dates::dayOf(now, kShanghai), kShanghai);
        QCOMPARE(Dates::dayButtonTitles(week, kShanghai), (QStringList{"04", "05", "06", "07", "08", "09", "10"}));
        QCOMPARE(Dates::dayKey(week.first(), kShanghai), QStringLiteral("2026-05-04"));
        QCOMPARE(Dates::dayKey(week.last(), kShanghai), QStringLiteral("2026-05-10"));
        QCOMPARE(Dates::monthKey(week.last(), kShanghai), QStringLiteral("2026-05"));
        QVERIFY(Dates::isNewestWeek(week, now, kShanghai));
        // A negative count moves back: the week of 4 to 10 May becomes 27 April to 3 May, which
        // also crosses a month end.
        const QList<QDateTime> before = Dates::moved(week, -Dates::kWeekDays, kShanghai);
        QVERIFY(!Dates::isNewestWeek(before, now, kShanghai));
        QCOMPARE(Dates::dayButtonTitles(before, kShanghai), (QStringList{"27", "28", "29", "30", "01", "02", "03"}));
        QCOMPARE(Dates::dayKey(before.first(), kShanghai), QStringLiteral("2026-04-27"));
        // The same moment in Berlin is still the 9th.
        QCOMPARE(Dates::dayKey(Dates::weekEnding(Dates::dayOf(now, kBerlin), kBerlin).last(), kBerlin),
                 QStringLiteral("2026-05-09"));
    }

    void weekOverAMonthEnd()
    {
        const QList<QDateTime> week = Dates::weekEnding(utc(2026, 8, 4), kShanghai);
        QCOMPARE(Dates::dayButtonTitles(week, kShanghai), (QStringList{"29", "30", "31", "01", "02", "03", "04"}));
    }

    // Moved by whole weeks across the clock changes of spring and autumn, every day stays a day
    // of its own: none twice, none left out.
    void weeksKeepTheirDaysAcrossClockChanges()
    {
        // The week runs from 14 to 20 November. Going back 40 windows reaches the one starting on
        // 14 February 2026, passing the clock changes of 1 November and 8 March.
        QList<QDateTime> week = Dates::weekEnding(Dates::dayOf(utc(2026, 11, 20), kNewYork), kNewYork);
        // Plain QDate arithmetic knows no hours, so it gives the right days independently. Steps
        // of a fixed 24 hours could drift over a date boundary and repeat or skip a day.
        QDate expected(2026, 11, 14);
        for (int w = 0; w < 40; ++w) {
            const QStringList titles = Dates::dayButtonTitles(week, kNewYork);
            for (int d = 0; d < Dates::kWeekDays; ++d)
                QCOMPARE(titles[d], expected.addDays(d).toString(QStringLiteral("dd")));
            QCOMPARE(Dates::dayKey(week.first(), kNewYork), expected.toString(Qt::ISODate));
            week = Dates::moved(week, -Dates::kWeekDays, kNewYork);
            expected = expected.addDays(-Dates::kWeekDays);
        }
    }

    void previousMonth_data()
    {
        // A day the earlier month lacks becomes that month's last day, 31 May giving 30 April. A
        // day that exists stays as it is: 30 April gives 30 March, not the 31st.
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("31 May") << shanghaiNoon(2026, 5, 31) << QDate(2026, 4, 30);
        QTest::newRow("31 March") << shanghaiNoon(2026, 3, 31) << QDate(2026, 2, 28);
        QTest::newRow("31 March, leap year") << shanghaiNoon(2028, 3, 31) << QDate(2028, 2, 29);
        QTest::newRow("15 January") << shanghaiNoon(2026, 1, 15) << QDate(2025, 12, 15);
        QTest::newRow("30 April") << shanghaiNoon(2026, 4, 30) << QDate(2026, 3, 30);
    }
    void previousMonth()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDate, to);
        QCOMPARE(Dates::previousMonth(from, kShanghai).toTimeZone(kShanghai).date(), to);
    }

    void nextMonth_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("31 March") << shanghaiNoon(2026, 3, 31) << QDate(2026, 4, 30);
        // February must not be skipped: 30 days added to 30 January would land on 1 March.
        QTest::newRow("30 January") << shanghaiNoon(2026, 1, 30) << QDate(2026, 2, 28);
        QTest::newRow("31 July") << shanghaiNoon(2026, 7, 31) << QDate(2026, 8, 31);
        QTest::newRow("1 February, leap year") << shanghaiNoon(2028, 2, 1) << QDate(2028, 3, 1);
        QTest::newRow("December") << shanghaiNoon(2026, 12, 10) << QDate(2027, 1, 10);
    }
    void nextMonth()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDate, to);
        QCOMPARE(Dates::nextMonth(from, kShanghai).toTimeZone(kShanghai).date(), to);
    }

    void windowsNeverShowAMonthTwice_data()
    {
        QTest::addColumn<QDateTime>("moment");
        // Starting days that some neighbouring month lacks, where careless month steps could
        // overflow and show one month twice.
        QTest::newRow("from 31 August") << shanghaiNoon(2027, 8, 31);
        QTest::newRow("from 29 February") << shanghaiNoon(2028, 2, 29);
        QTest::newRow("from 30 January") << shanghaiNoon(2028, 1, 30);
        QTest::newRow("from 1 February, leap year") << shanghaiNoon(2028, 2, 1);
    }
    void windowsNeverShowAMonthTwice()
    {
        QFETCH(QDateTime, moment);
        for (const QList<QDateTime> &window :
             {Dates::monthsEndingWith(moment, kShanghai), Dates::monthsAfter(moment, kShanghai)}) {
            const QStringList titles = Dates::monthButtonTitles(window, kShanghai);
            QCOMPARE(titles.size(), 6);
            // A set drops duplicates, so six entries mean six different months.
            QCOMPARE(QSet<QString>(titles.cbegin(), titles.cend()).size(), 6);
            // Neighbours must also be consecutive. addMonths(-1) shortens the day where needed, so
            // it stays in the month before, and comparing month numbers alone also works from
            // January back to December.
            for (int i = 1; i < window.size(); ++i)
                QCOMPARE(window[i].toTimeZone(kShanghai).date().addMonths(-1).month(),
                         window[i - 1].toTimeZone(kShanghai).date().month());
        }
        // Back six months and forward six again lands on the same window.
        const QList<QDateTime> window = Dates::monthsEndingWith(moment, kShanghai);
        // From 31 August 2027 the window is March to August and the one before it ends in
        // February. Only titles are compared, as the day may have been shortened on the way.
        const QList<QDateTime> back = Dates::monthsEndingWith(Dates::previousMonth(window.first(), kShanghai), kShanghai);
        QCOMPARE(Dates::monthButtonTitles(Dates::monthsAfter(back.last(), kShanghai), kShanghai),
                 Dates::monthButtonTitles(window, kShanghai));
    }

    void monthWindowTitles()
    {
        const QList<QDateTime> window = Dates::monthsEndingWith(shanghaiNoon(2026, 3, 31), kShanghai);
        QCOMPARE(Dates::monthButtonTitles(window, kShanghai), (QStringList{"10", "11", "12", "01", "02", "03"}));
    }

    void monthLengths_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<int>("days");
        QTest::newRow("January") << shanghaiNoon(2026, 1, 5) << 31;
        QTest::newRow("February") << shanghaiNoon(2026, 2, 5) << 28;
        QTest::newRow("February, leap year") << shanghaiNoon(2028, 2, 5) << 29;
        QTest::newRow("April") << shanghaiNoon(2026, 4, 5) << 30;
        QTest::newRow("December") << shanghaiNoon(2026, 12, 5) << 31;
    }
    void monthLengths()
    {
        QFETCH(QDateTime, moment);
        QTEST(Dates::monthDays(moment, kShanghai), "days");
    }

    void titles_data()
    {
        // The year appears only when the moment's year differs from that of now, both read in the
        // zone.
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("month");
        const QDateTime now = utc(2026, 5, 9, 4);
        QTest::newRow("this year") << now << kShanghai << "05月09日" << "05月";
        QTest::newRow("last year") << utc(2025, 12, 31, 4) << kShanghai << "2025年12月31日" << "2025年12月";
        // 17:00 UTC is already 01:00 on 1 May in Shanghai.
        QTest::newRow("Shanghai's next month") << utc(2026, 4, 30, 17) << kShanghai << "05月01日" << "05月";
        // 22:00 on 30 April in Berlin, while a fixed UTC+8 reading would give 1 May.
        QTest::newRow("Berlin, UTC+8 in the next month") << utc(2026, 4, 30, 20) << kBerlin << "04月30日" << "04月";
    }
    void titles()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QTimeZone, zone);
        // Must stay the same moment as in titles_data(), whose expected texts depend on its year.
        const QDateTime now = utc(2026, 5, 9, 4);
        QTEST(Dates::dayTitle(moment, now, zone), "day");
        QTEST(Dates::monthTitle(moment, now, zone), "month");
    }

    void newestMonthsAndNowMonth()
    {
        const QDateTime now = utc(2026, 5, 9, 4);
        // December 2025 to May 2026, so the first month differs from now's and the window before
        // it ends in November.
        const QList<QDateTime> window = Dates::monthsEndingWith(Dates::dayOf(now, kShanghai), kShanghai);
        QVERIFY(Dates::isNewestMonths(window, now, kShanghai));
        QVERIFY(!Dates::isNewestMonths(Dates::monthsEndingWith(Dates::previousMonth(window.first(), kShanghai),
                                                               kShanghai),
                                       now, kShanghai));
        QVERIFY(Dates::isNowMonth(window.last(), now, kShanghai));
        QVERIFY(!Dates::isNowMonth(window.first(), now, kShanghai));
        QCOMPARE(Dates::dayInNowMonth(now, kShanghai), 9);
        // 17:00 UTC is 01:00 on the 10th in Shanghai and 19:00 on the 9th in Berlin.
        QCOMPARE(Dates::dayInNowMonth(utc(2026, 5, 9, 17), kShanghai), 10);
        QCOMPARE(Dates::dayInNowMonth(utc(2026, 5, 9, 17), kBerlin), 9);
    }

    void barGeometryOn375()
    {
        HistoryBarChart chart;
        // The scale is 1.171875, giving bars of 9.375 and gaps of 2.34375, so each bar starts
        // 11.71875 after the one before.
        const qreal scale = 375 / 320.0;
        chart.setBarWidth(8 * scale);
        chart.setBarGap(2 * scale);
        chart.resize(300, 90);
        chart.setValues({0, 10, 5, -3});
        chart.strokeChart();
        QCOMPARE(chart.barWidth(), 9.375);
        QCOMPARE(chart.barGap(), 2.34375);
        // Bar 23 has a place although only four values are set: a track's position follows from
        // its index, width and gap.
        QCOMPARE(chart.trackRect(23).left() + chart.barWidth() / 2, 23 * 11.71875 + 4.6875);
        QCOMPARE(chart.trackRect(1), QRectF(11.71875, 0, 9.375, 90));
        // Fills rise from the bottom to value ÷ largest.
        QCOMPARE(chart.fillRect(1), QRectF(11.71875, 0, 9.375, 90));
        // 5 of the largest value 10 fills half of the 90 height, 45, and so starts at y 45. Zero
        // and negative values give no fill.
        QCOMPARE(chart.fillRect(2), QRectF(2 * 11.71875, 45, 9.375, 45));
        QCOMPARE(chart.fillRect(0).height(), 0.0);
        QCOMPARE(chart.fillRect(3).height(), 0.0);
        // Below 5 the fills are drawn against 5.
        chart.setValues({1, 0});
        chart.strokeChart();
        // 1 ÷ 5 × 90 = 18. Against the largest value itself the bar would be full.
        QCOMPARE(chart.fillRect(0).height(), 18.0);
        QCOMPARE(chart.drawnValues(), (QList<int>{1, 0}));
    }

    void trackColours()
    {
        HistoryBarChart chart;
        chart.resize(40, 20);
        // Bars cover x 0 to 8 and 10 to 18, so the pixels at x 4 and x 12 lie inside the first and
        // second bar.
        chart.setBarWidth(8);
        chart.setBarGap(2);
        chart.setValues({0, 10});
        chart.strokeChart();
        QImage image(chart.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The grown state: what the chart shows once its 1 s growth is over.
        QTRY_VERIFY_WITH_TIMEOUT((image.fill(Qt::transparent), chart.render(&image),
                                  image.pixelColor(12, 0) == QColor(Qt::white)),
                                 3000);
        // A zero value gives its whole track the empty colour, checked halfway down and at the
        // bottom.
        QCOMPARE(image.pixelColor(4, 10), HistoryBarChart::kEmptyTrackColor);
        QCOMPARE(image.pixelColor(4, 19), HistoryBarChart::kEmptyTrackColor);
        chart.setValues({3, 10});
        chart.strokeChart();
        // Each try clears and renders again, since the image is only a snapshot of the growth. 3
        // of 10 fills 6 of the 20 rows, so the bottom row turns white while the top row keeps
        // showing the track.
        QTRY_VERIFY_WITH_TIMEOUT((image.fill(Qt::transparent), chart.render(&image),
                                  image.pixelColor(4, 19) == QColor(Qt::white)),
                                 3000);
        QCOMPARE(image.pixelColor(4, 0), HistoryBarChart::kTrackColor);
    }
};

KORVANE_TEST_MAIN(TestSportHistoryDates)
#include "tst_sporthistorydates.moc"
