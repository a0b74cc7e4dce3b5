/*
 * Drives SevenDayChartView through its public calls and checks the geometry and texts it reports,
 * plus a few drawn pixels. A manual clock is set before each chart is built, because the chart
 * settles its seven dates on construction. A JSON reply or a map then goes in through
 * showRankDetail(), and barRect(), countText() and countRect() are read back column by column.
 * Other cases place the chart in a parent row and check its frame and columns at several screen
 * widths.
 */
#include "competitions/chart/sevendaychartview.h"
#include "support/manualclock.h"
#include "shell/client/replyvalue.h"
#include "support/drawncolours.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>

namespace {

/// The week the chart shows on 2026-12-14: 12-08 (column 0) up to 12-14 (column 6).
ReplyValue reply(const QByteArray &json)
{
    // Text that doesn't parse becomes a default ReplyValue instead of failing here, so a typo in a
    // row's JSON shows up as wrong heights or counts.
    return ReplyValue::parse(json).value_or(ReplyValue());
}

} // namespace

/// The 7-day step chart: which day each column reads, its bar and count, and where they stand.
class TestSevenDayChart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fill_data()
    {
        // Rows must stream their values in the order and with the exact types of these columns,
        // which fill() fetches by name.
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QList<qreal>>("heights");
        QTest::addColumn<QStringList>("counts");
        const QList<qreal> flat(7, 0);
        const QStringList zeros(7, u"0"_qs);
        // The largest accepted count gets the full 40 points and the others their share: 5000 * 40
        // / 10000 = 20. A day without an entry reads as zero, not as a gap.
        QTest::newRow("0, 5000, 10000 and four days missing")
            << QByteArray(R"({"2026-12-08":0,"2026-12-09":5000,"2026-12-10":10000})")
            << QList<qreal>{0, 20, 40, 0, 0, 0, 0}
            << QStringList{u"0"_qs, u"5000"_qs, u"10000"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs};
        // With a largest value of 0 there is nothing to divide by, and each bar must come out at
        // exactly 0.
        QTest::newRow("a week of zeros")
            << QByteArray(R"({"2026-12-08":0,"2026-12-09":0,"2026-12-10":0,"2026-12-11":0,"2026-12-12":0,)"
                          R"("2026-12-13":0,"2026-12-14":0})")
            << flat << zeros;
        // 99999 keeps its digits, while 123456 turns into 12.3 ten thousands. The expected heights
        // are worked out in float because QCOMPARE on qreal allows only a relative difference of
        // about 1e-12, finer than float rounding.
        QTest::newRow("ten thousands from 100000 on")
            << QByteArray(R"({"2026-12-12":99999,"2026-12-13":150000,"2026-12-14":123456})")
            << QList<qreal>{0, 0, 0, 0, qreal(float(99999) * 40.0f / 150000.0f), 40, qreal(float(123456) * 40.0f / 150000.0f)}
            << QStringList{u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"99999"_qs, u"15.0万"_qs, u"12.3万"_qs};
        // 11-30 has no column, yet its 20000 sets the scale, so 5000 stands 5000 * 40 / 20000 = 10
        // points high.
        QTest::newRow("largest value outside the week scales it")
            << QByteArray(R"({"2026-11-30":20000,"2026-12-14":5000})")
            << QList<qreal>{0, 0, 0, 0, 0, 0, 10}
            << QStringList{u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"5000"_qs};
        QTest::newRow("texts read as numbers, negative is none")
            << QByteArray(R"({"2026-12-13":"8000","2026-12-14":-50})")
            << QList<qreal>{0, 0, 0, 0, 0, 40, 0}
            << QStringList{u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"8000"_qs, u"0"_qs};
        // A figure no day holds is none: it neither shows nor flattens the other bars.
        QTest::newRow("no count of a day")
            << QByteArray(R"({"2026-12-08":9223372036854775807,"2026-12-09":"12abc","2026-12-10":1e300,)"
                          R"("2026-12-11":480001,"2026-12-12":"abc","2026-12-13":4000,"2026-12-14":true,)"
                          R"("2026-11-30":1000000000000000})")
            << QList<qreal>{0, 0, 0, 0, 0, 40, 0}
            << QStringList{u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"4000"_qs, u"0"_qs};
        // 480000 is the largest count accepted, as 480001 in the row above is dropped. Half of it
        // gives half the height, 20 points.
        QTest::newRow("a day's most") << QByteArray(R"({"2026-12-13":480000,"2026-12-14":240000})")
                                      << QList<qreal>{0, 0, 0, 0, 0, 40, 20}
                                      << QStringList{u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"48.0万"_qs, u"24.0万"_qs};
        // Valid JSON that isn't an object must still clear the bars left by the first fill, hence
        // the flat week.
        QTest::newRow("info a list") << QByteArray(R"([1,2,3])") << flat << zeros;
        QTest::newRow("info a text") << QByteArray(R"("x")") << flat << zeros;
    }

    void fill()
    {
        QFETCH(QByteArray, info);
        QFETCH(QList<qreal>, heights);
        QFETCH(QStringList, counts);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        SevenDayChartView chart(375);
        // Filled twice: a second reply replaces the first.
        chart.showRankDetail(reply(R"({"2026-12-08":7,"2026-12-14":90})"));
        // The first fill leaves bars in columns 0 and 6. Rows that expect 0 there fail if old
        // figures survive, and the old 90 mustn't take part in the new scale either.
        chart.showRankDetail(reply(info));
        for (int i = 0; i < SevenDayChartView::kColumns; ++i) {
            QCOMPARE(chart.countText(i), counts.at(i));
            QCOMPARE(chart.barRect(i).height(), heights.at(i));
            // Bars stand on one line; counts ride on them.
            QCOMPARE(chart.barRect(i).bottom(), qreal(SevenDayChartView::kBaseline));
            QCOMPARE(chart.countRect(i).top(), 40 - heights.at(i));
        }
    }

    // A map built in code may mix integers and texts. Both are read as numbers, so 5000 stands at
    // half the height of the text 10000.
    void sameFillFromTheAppsOwnMap()
    {
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        SevenDayChartView chart(320);
        chart.showRankDetail(QVariantMap{{u"2026-12-09"_qs, 5000}, {u"2026-12-10"_qs, u"10000"_qs}});
        QCOMPARE(chart.barRect(1).height(), 20.0);
        QCOMPARE(chart.barRect(2).height(), 40.0);
        QCOMPARE(chart.countText(2), u"10000"_qs);
    }

    void daysByTheDevicesZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("firstKey");
        QTest::addColumn<QString>("lastLabel");
        // 00:30 in Shanghai is still the day before in UTC: the device's day counts.
        QTest::newRow("Shanghai just after midnight")
            << QByteArray("Asia/Shanghai") << QDateTime(QDate(2026, 12, 14), QTime(0, 30), QTimeZone("Asia/Shanghai"))
            << u"2026-12-08"_qs << u"12-14"_qs;
        QTest::newRow("New York late evening")
            << QByteArray("America/New_York")
            << QDateTime(QDate(2026, 12, 14), QTime(23, 30), QTimeZone("America/New_York")) << u"2026-12-08"_qs
            << u"12-14"_qs;
        // Six days before 2027-01-03 is 2026-12-28, so the first key crosses month and year. Keys
        // pad month and day with zeros, labels don't: 1-3.
        QTest::newRow("across a month end")
            << QByteArray("Asia/Shanghai") << QDateTime(QDate(2027, 1, 3), QTime(12, 0), QTimeZone("Asia/Shanghai"))
            << u"2026-12-28"_qs << u"1-3"_qs;
    }

    void daysByTheDevicesZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QString, firstKey);
        QFETCH(QString, lastLabel);
        // The environment and the clock are given the same zone, so the day can't be counted by
        // the zone of the machine running the test.
        TestEnv env(zone);
        ScopedManualClock clock(now, QTimeZone(zone));
        SevenDayChartView chart(375);
        QCOMPARE(chart.dayKey(0), firstKey);
        QCOMPARE(chart.dateText(6), lastLabel);
        // The chart keeps the dates it was made with.
        clock->advance(std::chrono::hours(48));
        QCOMPARE(chart.dayKey(0), firstKey);
    }

    void placement_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("375") << 375;
        QTest::newRow("414") << 414;
    }

    void placement()
    {
        QFETCH(int, width);
        ScopedManualClock clock;
        // The row is declared before the chart so that the chart is destroyed first and leaves its
        // parent. The other way round, the row would delete a child that lives on the stack.
        QWidget row;
        row.resize(width, 128);
        SevenDayChartView chart(width);
        chart.placeIn(&row, 57);
        QCOMPARE(chart.parentWidget(), &row);
        QCOMPARE(chart.chartFrame(), QRect(18, 57, width - 40, 66));
        for (int i = 0; i < SevenDayChartView::kColumns; ++i) {
            // Columns are an eighth of the screen width apart, not of the frame's: 40 points at
            // 320 and 46.875 at 375. Bar, count and date share one centre, 31 points into the
            // column.
            const qreal offset = i * width * 0.125;
            QCOMPARE(chart.dateRect(i), QRectF(offset + 15, 52, 32, 14));
            QCOMPARE(chart.barRect(i).center().x(), chart.dateRect(i).center().x());
            QCOMPARE(chart.barRect(i).width(), 24.0);
            QCOMPARE(chart.countRect(i).center().x(), chart.dateRect(i).center().x());
            QCOMPARE(chart.countRect(i).width(), 40.0);
            // Whatever the frame's width, the widget paints every column whole.
            QVERIFY(chart.rect().contains(chart.dateRect(i).toAlignedRect()));
        }
        // At 320 the last date ends at 240 + 15 + 32 = 287, past the frame's 280, so the widget
        // may be wider than its frame but not narrower.
        QVERIFY(chart.width() >= width - 40);
    }

    void lowBarsStayAboveTheirDates_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("414") << 414;
    }

    void lowBarsStayAboveTheirDates()
    {
        QFETCH(int, width);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        SevenDayChartView chart(width);
        // Bars of 0.04, 1, 2, 3, 4 and 5 points beside the week's tallest: each lower than or
        // as low as the picture's rounded top.
        chart.showRankDetail(reply(R"({"2026-12-08":10,"2026-12-09":250,"2026-12-10":500,"2026-12-11":750,)"
                                   R"("2026-12-12":1000,"2026-12-13":1250,"2026-12-14":10000})"));
        // 250 of 10000 gives 250 * 40 / 10000 = 1 point, and 1000 gives 4. These two confirm that
        // the bars really are as low as the pixel check needs.
        QCOMPARE(chart.barRect(1).height(), 1.0);
        QCOMPARE(chart.barRect(4).height(), 4.0);
        // Under the bars' line only the grey dates are drawn, never the teal of a bar.
        const QRect dates(0, SevenDayChartView::kBaseline, chart.width(), chart.height() - SevenDayChartView::kBaseline);
        // A bar top drawn at its full size in spite of a low bar would spill below the baseline
        // and be counted here.
        QCOMPARE(DrawnColours::colouredPixels(&chart, dates), 0);
        // The bars themselves are drawn.
        QVERIFY(DrawnColours::colouredPixels(&chart, QRect(0, 0, chart.width(), SevenDayChartView::kBaseline)) > 0);
    }

    void fillColourMovesIntoARow()
    {
        ScopedManualClock clock;
        QWidget first;
        QWidget second;
        SevenDayChartView chart(375);
        // An invalid colour means that none has been set, the state of a new chart.
        QVERIFY(!chart.barFill().isValid());
        chart.setBarFill(QColor(u"#fff0c4"_qs));
        chart.showRankDetail(reply(R"({"2026-12-14":100})"));
        chart.placeIn(&first, 57);
        // Placing the chart again moves the same widget: the first row must be left without a
        // chart, and the frame must take the new top of 190.
        chart.placeIn(&second, 190);
        QCOMPARE(chart.parentWidget(), &second);
        QCOMPARE(first.findChildren<SevenDayChartView *>().size(), 0);
        QCOMPARE(chart.chartFrame().topLeft(), QPoint(18, 190));
        QVERIFY(!chart.grab().isNull());
    }
};

// The class is declared in a source file, so the moc output has to be included after it for its
// slots to be found and linked.
KORVANE_TEST_MAIN(TestSevenDayChart)
#include "tst_sevendaychart.moc"
