#include "me/points/pointsmodels.h"
#include "support/testmain.h"

#include <QTest>

namespace {

ReplyValue json(const char *text)
{
    return *ReplyValue::parse(QByteArrayView(text));
}

} // namespace

/// The points area's records: every field text, read leniently from the service's shapes.
class TestPointsModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void prizeRecord_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("fields"); // stock, id, cost, mid, match, name, photo, price, link, type, desc
        QTest::newRow("num as a number")
            << QByteArray("{\"num\":3,\"apid\":12,\"score\":100,\"mid\":\"5\",\"match_name\":\"春季赛\", \"admin_prize\":{\"price\":\"99.5\",\"desc_link\":\"http://x/p.html\",\"name\":\"水杯\",\"type\":1,\"photo\":\"a.png\",\"prizedesc\":\"好杯\"}}")
            << QStringList{"3", "12", "100", "5", "春季赛", "水杯", "a.png", "99.5", "http://x/p.html", "1", "好杯"};
        QTest::newRow("num as a text")
            << QByteArray("{\"num\":\"3\",\"apid\":\"12\",\"score\":\"100\",\"mid\":5,\"match_name\":\"春季赛\",\"admin_prize\":{}}")
            << QStringList{"3", "12", "100", "5", "春季赛", "", "", "", "", "", ""};
        QTest::newRow("no admin_prize: the outer fields still come")
            << QByteArray("{\"num\":2,\"apid\":1,\"score\":50,\"mid\":9,\"match_name\":\"m\"}")
            << QStringList{"2", "1", "50", "9", "m", "", "", "", "", "", ""};
        QTest::newRow("admin_prize not an object reads as empty")
            << QByteArray("{\"num\":2,\"apid\":1,\"score\":50,\"mid\":9,\"match_name\":\"m\",\"admin_prize\":[\"name\"]}")
            << QStringList{"2", "1", "50", "9", "m", "", "", "", "", "", ""};
        QTest::newRow("no num, nulls, a list value")
            << QByteArray("{\"apid\":null,\"score\":[1],\"admin_prize\":null}")
            << QStringList{"", "", "", "", "", "", "", "", "", "", ""};
    }
    void prizeRecord()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, fields);
        ScorePrizeModel m;
        m.name = QStringLiteral("left from before");
        m.setValueWithDic(*ReplyValue::parse(reply));
        const QStringList got{m.lastPrizeNum, m.prize_id, m.score, m.competion_id, m.matchName, m.name,
                              m.photo, m.price, m.desc_link, m.type, m.desc};
        QCOMPARE(got, fields);
        // A missing stock counts as 0: sold out wherever it is compared.
        QCOMPARE(integerValueOf(m.lastPrizeNum), fields.first().toInt());
    }

    void historyEntry()
    {
        ScoreHistoryModel m;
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
        QCOMPARE(m.time, QStringLiteral("1765674300"));
        QCOMPARE(m.photoUrl, QStringLiteral("u/7.png")); // the cell adds the image base
        QCOMPARE(m.prizeName, QStringLiteral("水杯"));
    }
};

KORVANE_TEST_APPLESS_MAIN(TestPointsModels)
#include "tst_pointsmodels.moc"
