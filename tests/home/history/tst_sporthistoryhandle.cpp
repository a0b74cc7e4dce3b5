/*
 * Checks how raw day and month replies become bar values and summary texts, without any screen.
 * Each case parses a JSON text, hands it to the shared handle, which keeps the reply's total, and
 * then asks for the texts built from that total. That makes the order matter: the hour or day
 * figures must be read before refreshWeekData or refreshMonthData. The handle is one shared
 * object, so its figures outlive a test, and a case that depends on them first loads its own.
 */
#include "home/history/sporthistoryhandle.h"
#include "shell/client/replyvalue.h"
#include "shell/models/userinfo.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

namespace {

// Text that does not parse becomes a default ReplyValue, so a mistyped row reaches the handle as
// an empty reply and shows up as a failed comparison.
ReplyValue info(const QByteArray &json)
{
    return ReplyValue::parse(json).value_or(ReplyValue());
}

// 10:00 on 10 May 2026 in Shanghai, the device's zone.
const QDateTime kNow(QDate(2026, 5, 10), QTime(10, 0), kShanghai);

// Today as the history's pages name it: its noon.
QDateTime today()
{
    return QDateTime(QDate(2026, 5, 10), QTime(12, 0), kShanghai).toUTC();
}

} // namespace

/// The reply shaper and the summary texts of the sport history.
class TestSportHistoryHandle : public QObject
{
    Q_OBJECT

    SportHistoryHandle &handle() { return SportHistoryHandle::shareSportHistoryHandle(); }

private Q_SLOTS:
    // A key names the end of a half hour, and index i gathers the keys above i × 100 up to (i + 1)
    // × 100. So 0030 and 0100 both land in index 0 (100 + 50 = 150), 2330 and 2400 in index 23,
    // while 0000 lies below the first range and 2430 above the last.
    void hourBuckets_data()
    {
        QTest::addColumn<QByteArray>("hours");
        QTest::addColumn<QList<int>>("expected"); // pairs of (hour index, sum)
        QTest::newRow("0030 and 0100 form hour 0100") << QByteArray(R"({"0030":100,"0100":"50"})") << QList<int>{0, 150};
        QTest::newRow("0000 counts nowhere") << QByteArray(R"({"0000":70})") << QList<int>{};
        QTest::newRow("2330 and 2400 fill 2400") << QByteArray(R"({"2330":5,"2400":6})") << QList<int>{23, 11};
        QTest::newRow("past 2400 counts nowhere") << QByteArray(R"({"2430":9})") << QList<int>{};
        QTest::newRow("a key that is no section") << QByteArray(R"({"abc":9,"":3})") << QList<int>{};
        QTest::newRow("0130 and 0200") << QByteArray(R"({"0130":1,"0200":2})") << QList<int>{1, 3};
        QTest::newRow("not a dictionary") << QByteArray(R"([1,2,3])") << QList<int>{};
    }
    void hourBuckets()
    {
        QFETCH(QByteArray, hours);
        QFETCH(QList<int>, expected);
        const QList<int> values =
            handle().getHoursArrayWithDic(info(R"({"pace":"12","hours":)" + hours + "}"));
        QList<int> wanted(24, 0);
        for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
            wanted[expected[i]] = expected[i + 1];
        QCOMPARE(values, wanted);
        QCOMPARE(handle().pace(), QStringLiteral("12"));
    }

    // A key shorter than ten characters names no day; in a full one the ninth and tenth give it.
    // Just 01 to 31 count, so 2026-05-00 and 2026-05-32 fill no bar. The year and month are not
    // compared: 2026-06-01 overwrites the 3000 of 2026-05-01 with 2999.
    void dayKeysByTheirNinthCharacter()
    {
        const ReplyValue month = info(R"({"pace":11000,"days":{"2026-05-01":3000,"2026-05-31":"8000",
                                      "2026-05-3":7,"2026-05-00":5,"2026-05-32":6,"05-01":4,"short":1,
                                      "2026-06-01":2999}})");
        const QList<int> days = handle().getDaysArrayWithDic(month);
        QCOMPARE(days.size(), 31);
        QCOMPARE(days.first(), 2999); // the last key of that day wins
        QCOMPARE(days.last(), 8000);
        QCOMPARE(std::count(days.cbegin(), days.cend(), 0), 29);
        QCOMPARE(handle().getBiggestDayStepWithDic(month), 8000);
        QCOMPARE(handle().pace(), QStringLiteral("11000"));
        // Missing or not a dictionary: zeros.
        QCOMPARE(handle().getDaysArrayWithDic(info(R"({"days":"x"})")), QList<int>(31, 0));
        QCOMPARE(handle().getBiggestHourStepWithDic(info(R"({"hours":{"0100":-5}})")), 0);
    }

    // Figures the service should never send: each is read as a count within its range or
    // shown in the empty form, with one log line for the reply, never as a number of its own.
    void hostileDayFigures_data()
    {
        QTest::addColumn<QByteArray>("figures"); // the reply's "info"
        QTest::addColumn<QString>("steps");      // the summary's and the page's total
        QTest::addColumn<QList<int>>("hours");   // pairs of (hour index, sum)
        QTest::addColumn<bool>("logged");
        const QByteArray hugeText = '"' + QByteArray(7000000, '9') + '"';
        QTest::newRow("a negative text") << QByteArray(R"({"pace":"-12345"})") << "--" << QList<int>{} << true;
        QTest::newRow("a negative number") << QByteArray(R"({"pace":-5})") << "--" << QList<int>{} << true;
        QTest::newRow("1e20") << QByteArray(R"({"pace":1e20})") << "--" << QList<int>{} << true;
        QTest::newRow("10^15") << QByteArray(R"({"pace":1000000000000000})") << "--" << QList<int>{} << true;
        QTest::newRow("not whole") << QByteArray(R"({"pace":12.5})") << "--" << QList<int>{} << true;
        // 480000 is the largest count a day accepts, so 480001 is refused, while the row "a whole
        // day" passes at the bound itself.
        QTest::newRow("one past a day") << QByteArray(R"({"pace":"480001"})") << "--" << QList<int>{} << true;
        QTest::newRow("a word") << QByteArray(R"({"pace":"abc"})") << "--" << QList<int>{} << true;
        QTest::newRow("a text with blanks around") << QByteArray(R"({"pace":" 7 "})") << "7" << QList<int>{} << false;
        QTest::newRow("7,000,000 digits") << "{\"pace\":" + hugeText + ",\"ds\":" + hugeText + "}" << "--"
                                          << QList<int>{} << true;
        QTest::newRow("a whole day") << QByteArray(R"({"pace":480000})") << "480000" << QList<int>{} << false;
        QTest::newRow("a whole number written 7.0") << QByteArray(R"({"pace":7.0})") << "7" << QList<int>{} << false;
        // Of these keys 0030 and 0100 alone name half hours, giving 1 + 2 = 3 in the first hour.
        // 0115 and 0201 have four digits but fall on no half hour, and 00300 has one digit too
        // many.
        QTest::newRow("keys that are no half hour")
            << QByteArray(R"({"pace":"3","hours":{"12:00":5,"1e3":6,"0201":7,"0115":8,"00300":9,"0030":1,"0100":2}})")
            << "3" << QList<int>{0, 3} << true;
        // Each bad count is dropped by itself: hour 0 keeps the 1 of 0100, hour 1 loses both of
        // its counts, and hour 2 keeps 480000, the bound.
        QTest::newRow("counts out of range")
            << QByteArray(R"({"pace":"3","hours":{"0030":4294967295,"0100":1,"0130":-5,"0200":"x","0230":480000}})")
            << "3" << QList<int>{0, 1, 2, 480000} << true;
        // The bound holds for each half hour and not for their sum, so an hour can reach 480000 +
        // 480000 = 960000 without a log line.
        QTest::newRow("two full half hours") << QByteArray(R"({"pace":"1","hours":{"2330":480000,"2400":480000}})")
                                             << "1" << QList<int>{23, 960000} << false;
    }
    void hostileDayFigures()
    {
        QFETCH(QByteArray, figures);
        QFETCH(QString, steps);
        QFETCH(QList<int>, hours);
        QFETCH(bool, logged);
        const QRegularExpression line(QStringLiteral("out of range"));
        // The ignored message stands for one line and must arrive, or the test fails;
        // failOnWarning turns a second one into a failure. Rows that expect no line have just the
        // latter, so a single line fails them.
        if (logged)
            QTest::ignoreMessage(QtWarningMsg, line);
        QTest::failOnWarning(line);
        // shownDay reduces the reply to what is kept for display. hoursOfShown then reads that
        // reduced form and sets the handle's total, which refreshWeekData uses below.
        const QVariantMap shown = SportHistoryHandle::shownDay(info("{\"info\":" + figures + "}"));
        // Nothing huge is kept, the source's text included.
        QVERIFY(QJsonDocument(QJsonObject::fromVariantMap(shown)).toJson().size() < 1024);
        UserInfo member;
        member.setHeight(170);
        member.setSex(1);
        member.setWeight(60);
        const QList<int> values = handle().hoursOfShown(shown.value(QStringLiteral("info")).toMap());
        QList<int> wanted(24, 0);
        for (qsizetype i = 0; i + 1 < hours.size(); i += 2)
            wanted[hours[i]] = hours[i + 1];
        QCOMPARE(values, wanted);
        const SportHistoryDayTexts texts = handle().refreshWeekData(0, today(), kNow, kShanghai, &member);
        QCOMPARE(texts.steps, steps);
        QCOMPARE(texts.pageSteps, steps == QStringLiteral("--") ? steps : steps + QStringLiteral("步"));
        if (steps == QStringLiteral("--")) {
            QCOMPARE(texts.calorie, QStringLiteral("0千卡"));
            QCOMPARE(texts.kilometre, QStringLiteral("0.0公里"));
        }
    }

    void hostileMonthFigures_data()
    {
        QTest::addColumn<QByteArray>("figures");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("first"); // the 1st's bar
        QTest::addColumn<bool>("logged");
        // A refused month total shows an empty text, where a day's shows dashes, and the bars are
        // kept: the 1st still has 5. The accepted 14880000 is 31 × 480000, a month of full days.
        QTest::newRow("13 digits") << QByteArray(R"({"pace":"9999999999999","days":{"2026-05-01":5}})") << "" << 5 << true;
        QTest::newRow("31 whole days") << QByteArray(R"({"pace":14880000,"days":{"2026-05-01":480000}})") << "14880000"
                                       << 480000 << false;
        QTest::newRow("a day past its bound") << QByteArray(R"({"pace":10,"days":{"2026-05-01":480001}})") << "10" << 0
                                              << true;
        QTest::newRow("a negative day") << QByteArray(R"({"pace":10,"days":{"2026-05-01":"-3"}})") << "10" << 0 << true;
        QTest::newRow("a day of 1e20") << QByteArray(R"({"pace":10,"days":{"2026-05-01":1e20}})") << "10" << 0 << true;
    }
    void hostileMonthFigures()
    {
        QFETCH(QByteArray, figures);
        QFETCH(int, first);
        QFETCH(bool, logged);
        const QRegularExpression line(QStringLiteral("out of range"));
        if (logged)
            QTest::ignoreMessage(QtWarningMsg, line);
        QTest::failOnWarning(line);
        const QVariantMap shown = SportHistoryHandle::shownMonth(info("{\"info\":" + figures + "}"));
        const QList<int> days = handle().daysOfShown(shown.value(QStringLiteral("info")).toMap());
        QCOMPARE(days.first(), first);
        // Forty days back is 31 March, so the month is a past one; with no member there is no
        // goal, height or weight to work with.
        const SportHistoryMonthTexts texts = handle().refreshMonthData(SportHistoryHandle::biggest(days), 31,
                                                                       today().addDays(-40), kNow, kShanghai, nullptr);
        QTEST(texts.steps, "steps");
    }

    void missingPaceReadsAsZero()
    {
        // A missing or null "pace" reads as 0, but an empty text stays empty; averages() and
        // dayFigures() show what becomes of that difference.
        handle().getHoursArrayWithDic(info(R"({"hours":{}})"));
        QCOMPARE(handle().pace(), QStringLiteral("0"));
        handle().getDaysArrayWithDic(info(R"({"pace":null})"));
        QCOMPARE(handle().pace(), QStringLiteral("0"));
        handle().getDaysArrayWithDic(info(R"({"pace":""})"));
        QCOMPARE(handle().pace(), QString(""));
    }

    void axisText_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("text");
        // From 10000 on the text counts ten thousands with one decimal, rounded: 15400 is 1.54 and
        // gives 1.5w, 15500 is 1.55 and gives 1.6w. Smaller values stay plain digits, and a
        // negative one becomes 0.
        QTest::newRow("negative") << -1 << "0";
        QTest::newRow("9999") << 9999 << "9999";
        QTest::newRow("10000") << 10000 << "1.0w";
        QTest::newRow("15400") << 15400 << "1.5w";
        QTest::newRow("15500") << 15500 << "1.6w";
        QTest::newRow("15600") << 15600 << "1.6w";
        QTest::newRow("19960") << 19960 << "2.0w";
        QTest::newRow("25000") << 25000 << "2.5w";
    }
    void axisText()
    {
        QFETCH(int, steps);
        QFETCH(QString, text);
        QCOMPARE(SportHistoryHandle::exchangeStepsTextWith(steps), text);
    }

    void timeText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // Seconds are cut, not rounded: 3599 is 59 minutes and 59 seconds and shows 59分. 7265 is 2
        // × 3600 + 65, hence 2时1分. Cutting towards zero also makes -59 show 0分, and -60, a full
        // minute below, gives the dashes.
        QTest::newRow("30 s") << 30 << "0分";
        QTest::newRow("3599 s") << 3599 << "59分";
        QTest::newRow("3600 s") << 3600 << "1时0分";
        QTest::newRow("7265 s") << 7265 << "2时1分";
        QTest::newRow("-59 s") << -59 << "0分";
        QTest::newRow("-60 s") << -60 << "--";
    }
    void timeText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(SportHistoryHandle::formatedTotalTimeWithTimes(seconds), text);
    }

    void goalLine_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("goal");
        QTest::addColumn<QString>("top");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("lineTop");
        QTest::addColumn<int>("midTop");
        QTest::addColumn<QString>("mid");
        // The line's top is 140 - goal × 90 / scale, the scale being the largest day capped at
        // 36000. Here that is 140 - 10000 × 90 / 36000 = 115, with the label 5 above it.
        QTest::newRow("50,000 against 10,000") << 50000 << 10000 << "3.6w" << true << 115 << 110 << "1.0w";
        QTest::newRow("goal above the largest day") << 4000 << 8000 << "4000" << false << 0 << 0 << "8000";
        // The goal is held against the capped scale, so the line is hidden for 40000 though 45000
        // steps exceed it.
        QTest::newRow("goal above the cap") << 45000 << 40000 << "3.6w" << false << 0 << 0 << "4.0w";
        QTest::newRow("line at 68, label 5 above") << 5000 << 4000 << "5000" << true << 68 << 63 << "4000";
        // 4000 of 4000 puts the line at 140 - 90 = 50. There the label goes 10 below the line's
        // top, to 60, where the usual 5 above would give 45.
        QTest::newRow("line near the top") << 4000 << 4000 << "4000" << true << 50 << 60 << "4000";
        QTest::newRow("no steps, no goal") << 0 << 0 << "0" << false << 0 << 0 << "0";
        QTest::newRow("steps, goal 0") << 3000 << 0 << "3000" << false << 0 << 0 << "0";
        // The goal's own text keeps the minus sign, unlike exchangeStepsTextWith, which gives 0
        // for a negative count.
        QTest::newRow("negative goal") << 0 << -5 << "0" << false << 0 << 0 << "-5";
    }
    void goalLine()
    {
        QFETCH(int, largest);
        QFETCH(int, goal);
        UserInfo member;
        member.setGoal(goal);
        handle().getDaysArrayWithDic(info(R"({"pace":1000})"));
        const SportHistoryMonthTexts texts = handle().refreshMonthData(largest, 31, today().addDays(-40), kNow,
                                                                       kShanghai, &member);
        QTEST(texts.top, "top");
        QTEST(texts.lineVisible, "visible");
        if (texts.lineVisible) {
            QTEST(texts.lineTop, "lineTop");
            QTEST(texts.midTop, "midTop");
        }
        QTEST(texts.mid, "mid");
    }

    void averages_data()
    {
        QTest::addColumn<QDateTime>("month");
        QTest::addColumn<QByteArray>("pace");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("steps");
        // The tenth day of May: the current month averages over ten days.
        QTest::newRow("current month") << today() << QByteArray("50000") << 31 << "5000步" << "50000";
        // 45000 over the 30 days passed in gives 1500, although the date falls on 31 March: the
        // number of days comes from the caller.
        QTest::newRow("past 30-day month") << today().addDays(-40) << QByteArray("45000") << 30 << "1500步"
                                           << "45000";
        QTest::newRow("empty pace") << today().addDays(-40) << QByteArray("\"\"") << 30 << "0步" << "";
        // The future is told by distance and not by calendar month. 27 days on is 6 June and reads
        // as zero, while 5 June, also after May, still averages over its full month.
        QTest::newRow("27 days ahead is the future") << today().addDays(27) << QByteArray("45000") << 30
                                                     << "0步" << "0";
        QTest::newRow("26 days ahead is not") << today().addDays(26) << QByteArray("45000") << 30 << "1500步"
                                              << "45000";
    }
    void averages()
    {
        QFETCH(QDateTime, month);
        QFETCH(QByteArray, pace);
        QFETCH(int, days);
        handle().getDaysArrayWithDic(info(R"({"pace":)" + pace + "}"));
        const SportHistoryMonthTexts texts = handle().refreshMonthData(0, days, month, kNow, kShanghai, nullptr);
        QTEST(texts.average, "average");
        QTEST(texts.steps, "steps");
    }

    void dayFigures()
    {
        UserInfo member;
        member.setHeight(170); // 70 cm a step
        member.setSex(1);
        member.setWeight(60.9f); // taken as 60 kg
        handle().getHoursArrayWithDic(info(R"({"pace":"10000","hours":{"0100":25000}})"));
        SportHistoryDayTexts texts = handle().refreshWeekData(25000, today(), kNow, kShanghai, &member);
        QCOMPARE(texts.steps, QStringLiteral("10000"));
        QCOMPARE(texts.pageSteps, QStringLiteral("10000步"));
        QCOMPARE(texts.calorie, QStringLiteral("274千卡")); // 70 × 60 × 6.53e-6 × 10000 = 274.26
        QCOMPARE(texts.time, QStringLiteral("1时41分"));    // 70 × 2000 × 2.9 / 66.67 = 6089.7 s
        QCOMPARE(texts.kilometre, QStringLiteral("7.0公里"));
        QCOMPARE(texts.top, QStringLiteral("2.5w"));
        // Half the largest hour, written in full: 12500 is not shortened to w as the top is.
        QCOMPARE(texts.mid, QStringLiteral("12500"));
        QCOMPARE(handle().kilometre(), QStringLiteral("7.000000"));

        // A day after today: zeros.
        texts = handle().refreshWeekData(0, today().addDays(1), kNow, kShanghai, &member);
        // The handle still holds the total 10000 at this point, so these zeros come from the date
        // alone.
        QCOMPARE(texts.steps, QStringLiteral("0"));
        QCOMPARE(texts.calorie, QStringLiteral("0千卡"));
        QCOMPARE(texts.time, QStringLiteral("0分"));
        QCOMPARE(texts.kilometre, QStringLiteral("0.0公里"));
        QCOMPARE(texts.pageSteps, QStringLiteral("0步"));

        // An empty total shows "--".
        handle().getHoursArrayWithDic(info(R"({"pace":""})"));
        texts = handle().refreshWeekData(0, today(), kNow, kShanghai, &member);
        QCOMPARE(texts.steps, QStringLiteral("--"));
        QCOMPARE(texts.pageSteps, QStringLiteral("--"));
    }

    void refusedPageShowsZeros()
    {
        UserInfo member;
        member.setHeight(170);
        member.setSex(1);
        member.setWeight(60);
        handle().getHoursArrayWithDic(info(R"({"pace":"8000"})"));
        handle().refreshWeekData(0, today(), kNow, kShanghai, &member);
        // The handle is shared, so without this step the next refresh would show 8000 again. After
        // it the total is 0 and not the dashes of an empty one.
        handle().resetFigures();
        const SportHistoryDayTexts texts = handle().refreshWeekData(0, today(), kNow, kShanghai, &member);
        QCOMPARE(texts.steps, QStringLiteral("0"));
        QCOMPARE(texts.calorie, QStringLiteral("0千卡"));
        QCOMPARE(texts.kilometre, QStringLiteral("0.0公里"));
    }
};

KORVANE_TEST_GUILESS_MAIN(TestSportHistoryHandle)
#include "tst_sporthistoryhandle.moc"
