/*
 * Feeds small JSON replies to the points models and compares the fields they keep. The prize tests
 * are table driven: a _data() function lists replies with the expected result, and the function of
 * the same name runs once per row. The prize model is checked through its fields and through
 * prizeCostText() and canDrawPrize(), which depend on the kept stock and cost. The history and
 * winner models get one reply each, with keys that none of the checked fields take.
 */
#include "me/points/pointsmodels.h"
#include "support/testmain.h"

#include <QTest>

#include <limits>

namespace {

// The text must be valid JSON: the result of parse() is dereferenced without a check, so a typo in
// a test's literal breaks the test itself, not a comparison.
ReplyValue json(const char *text)
{
    return *ReplyValue::parse(QByteArrayView(text));
}

} // namespace

/// The points area's records: texts read leniently from the service's shapes, figures checked.
class TestPointsModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void prizeRecord_data()
    {
        // The reply stays raw bytes here and is parsed in the test, so each row shows the exact
        // JSON type of every value.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("fields"); // stock, id, cost, mid, match, name, photo, price, link, type, desc
        QTest::newRow("num as a number")
            << QByteArray("{\"num\":3,\"apid\":12,\"score\":100,\"mid\":\"5\",\"match_name\":\"春季赛\", \"admin_prize\":{\"price\":\"99.5\",\"desc_link\":\"http://x/p.html\",\"name\":\"水杯\",\"type\":1,\"photo\":\"a.png\",\"prizedesc\":\"好杯\"}}")
            << QStringList{"3", "12", "100", "5", "春季赛", "水杯", "a.png", "99.5", "http://x/p.html", "1", "好杯"};
        // The outer values swap types against the row above, numbers for texts and the reverse,
        // yet must read the same.
        QTest::newRow("num as a text")
            << QByteArray("{\"num\":\"3\",\"apid\":\"12\",\"score\":\"100\",\"mid\":5,\"match_name\":\"春季赛\",\"admin_prize\":{}}")
            << QStringList{"3", "12", "100", "5", "春季赛", "", "", "", "", "", ""};
        QTest::newRow("no admin_prize: the outer fields still come")
            << QByteArray("{\"num\":2,\"apid\":1,\"score\":50,\"mid\":9,\"match_name\":\"m\"}")
            << QStringList{"2", "1", "50", "9", "m", "", "", "", "", "", ""};
        QTest::newRow("admin_prize not an object reads as empty")
            << QByteArray("{\"num\":2,\"apid\":1,\"score\":50,\"mid\":9,\"match_name\":\"m\",\"admin_prize\":[\"name\"]}")
            << QStringList{"2", "1", "50", "9", "m", "", "", "", "", "", ""};
        // A missing stock reads as 0, while a cost that is a list counts as unknown and shows as
        // "--". The null apid gives an empty text.
        QTest::newRow("no num, nulls, a list value")
            << QByteArray("{\"apid\":null,\"score\":[1],\"admin_prize\":null}")
            << QStringList{"0", "", "--", "", "", "", "", "", "", "", ""};
    }
    void prizeRecord()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, fields);
        ScorePrizeModel m;
        // Set before the reading so that rows without a prize name show it is cleared: a model
        // read twice must not keep the earlier name.
        m.name = QStringLiteral("left from before");
        m.setValueWithDic(*ReplyValue::parse(reply));
        // The order here must match the column order given in prizeRecord_data(), since the two
        // lists are compared item by item.
        const QStringList got{QString::number(m.lastPrizeNum), m.prize_id, prizeCostText(m), m.competion_id, m.matchName, m.name,
                              m.photo, m.price, m.desc_link, m.type, m.desc};
        QCOMPARE(got, fields);
    }

    // The stock and the cost are kept only as whole figures from 0 to int's largest: any
    // other stock is sold out, any other cost unknown, and a prize of unknown cost is never
    // drawable, however many points the member has.
    void prizeFigures_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("kept"); // -1: refused
        QTest::newRow("a number") << QByteArray("120") << 120;
        QTest::newRow("a text of one") << QByteArray("\" 120 \"") << 120;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("int's largest") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("negative") << QByteArray("-5") << -1;
        QTest::newRow("10^15") << QByteArray("1000000000000000") << -1;
        QTest::newRow("1e300") << QByteArray("1e300") << -1;
        QTest::newRow("1e+300 as text") << QByteArray("\"1e+300\"") << -1;
        QTest::newRow("abc") << QByteArray("\"abc\"") << -1;
        QTest::newRow("12abc") << QByteArray("\"12abc\"") << -1;
        QTest::newRow("a fraction") << QByteArray("1.5") << -1;
        // The text is 10 << 20, that is 10,485,760, sevens: all digits, but far past int.
        QTest::newRow("a 10 MB text") << "\"" + QByteArray(10 << 20, '7') + "\"" << -1;
        QTest::newRow("a bool") << QByteArray("true") << -1;
        QTest::newRow("an object") << QByteArray("{\"a\":1}") << -1;
    }
    void prizeFigures()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, kept);
        ScorePrizeModel cost;
        cost.setValueWithDic(*ReplyValue::parse("{\"num\":3,\"score\":" + value + "}"));
        // -1 can stand for "no cost" because a negative figure is itself refused, so it cannot be
        // mistaken for a kept one.
        QCOMPARE(cost.score.value_or(-1), kept);
        QCOMPARE(prizeCostText(cost), kept < 0 ? QStringLiteral("--") : QString::number(kept));
        // With int's largest as the points, any known cost is covered, so only an unknown one can
        // stop the draw.
        QCOMPARE(canDrawPrize(cost, std::numeric_limits<int>::max()), kept >= 0);
        // The limit is inclusive: 120 points cover a cost of 120, but not one of 2147483647.
        QCOMPARE(canDrawPrize(cost, 120), kept >= 0 && kept <= 120);

        ScorePrizeModel stock;
        // A cost of 0 against 0 points leaves the stock as the only thing that decides whether the
        // prize can be drawn.
        stock.setValueWithDic(*ReplyValue::parse("{\"num\":" + value + ",\"score\":0}"));
        QCOMPARE(stock.lastPrizeNum, std::max(kept, 0));
        QCOMPARE(canDrawPrize(stock, 0), kept >= 1);
    }

    void historyEntry()
    {
        ScoreHistoryModel m;
        // Numbers arrive as texts here, sign included: the score -50 becomes "-50". The object
        // under "extra" must not upset the reading.
        m.setValuesForKeysWithDictionary(json(
            "{\"id\":7,\"record_time\":1765674300,\"score\":-50,\"award\":\"\",\"desc\":\"抽奖\",\"extra\":{\"a\":1},\"user_id\":3}"));
        QCOMPARE(m.scoreID, QStringLiteral("7"));
        QCOMPARE(m.time, QStringLiteral("1765674300"));
        QCOMPARE(m.score, QStringLiteral("-50"));
        QCOMPARE(m.award, QStringLiteral(""));
        QCOMPARE(m.desc, QStringLiteral("抽奖"));
    }

    void winnerEntry()
    {
        PrizeListModel m;
        m.setValuesForKeysWithDictionary(
            json("{\"id\":31,\"name\":\"李四\",\"date_at\":\"1765674300\",\"icon\":\"u/7.png\",\"prizeName\":\"水杯\",\"other\":1}"));
        QCOMPARE(m.listID, QStringLiteral("31"));
        QCOMPARE(m.name, QStringLiteral("李四"));
        // Unlike the history entry's time, this one is an optional number, read here from a text.
        QCOMPARE(m.time.value_or(-1), qint64(1765674300));
        QCOMPARE(m.photoUrl, QStringLiteral("u/7.png")); // the cell adds the image base
        QCOMPARE(m.prizeName, QStringLiteral("水杯"));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included below
// it.
KORVANE_TEST_APPLESS_MAIN(TestPointsModels)
#include "tst_pointsmodels.moc"
