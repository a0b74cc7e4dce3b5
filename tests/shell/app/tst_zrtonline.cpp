/*
 * Checks ZRTOnline's version comparison, the two switches it reads from AnalyticsKit parameters,
 * and the lookup from device model to marketing name. Each data function feeds the test of the
 * same name. The two switch tests put a local kit in place as the shared instance, because
 * ZRTOnline's functions take no kit as an argument and find their parameter through it.
 */
#include "platform/kits/analyticskit.h"
#include "shell/app/devicenametable.h"
#include "shell/app/zrtonline.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QTest>

class TestZRTOnline : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("1.9.9 is the last old version") << "1.9.9" << "1.9.9" << 0;
        QTest::newRow("2.0.0 is newer") << "2.0.0" << "1.9.9" << 1;
        // Without the dots "2.1" reads as 21 and looked older than 1.9.9.
        QTest::newRow("2.1 is newer than 1.9.9") << "2.1" << "1.9.9" << 1;
        // Segments compare as numbers, so 10 is above 9. Compared as text, "1.10" would sort
        // before "1.9".
        QTest::newRow("1.10 is newer than 1.9") << "1.10" << "1.9" << 1;
        QTest::newRow("missing segments count as 0") << "2" << "2.0.0" << 0;
        QTest::newRow("leading digits of a segment") << "2.0.1beta" << "2.0.1" << 0;
        QTest::newRow("empty is oldest") << "" << "0.0.1" << -1;
        QTest::newRow("garbage reads as 0") << "abc" << "0" << 0;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(ZRTOnline::compareVersions(a, b), expected);
        // Swapping the arguments has to flip the sign, so each row covers both orders: 1 becomes
        // -1, and 0 stays 0.
        QCOMPARE(ZRTOnline::compareVersions(b, a), -expected);
    }

    void reviewSwitch_data()
    {
        QTest::addColumn<QString>("reviewing");
        QTest::addColumn<bool>("inReview");
        QTest::newRow("no parameter") << QString() << false;
        QTest::newRow("newer version under review") << "2.1.0" << true;
        QTest::newRow("this version") << "2.0.9" << false;
        QTest::newRow("older version") << "1.9.9" << false;
        QTest::newRow("2.0.10 is newer than 2.0.9") << "2.0.10" << true;
    }
    void reviewSwitch()
    {
        QFETCH(QString, reviewing);
        QFETCH(bool, inReview);
        // The rows are chosen around this version: 2.1.0 and 2.0.10 lie above it and mean a
        // review, while 2.0.9 itself and 1.9.9 don't.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0.9"));
        AnalyticsKit kit;
        AnalyticsKit::setInstance(&kit);
        // The null string of the first row leaves the parameter unset, which is a different case
        // from setting it to an empty text.
        if (!reviewing.isNull())
            kit.setConfigParam(QStringLiteral("IS_Reviewing_Version"), reviewing);
        QCOMPARE(ZRTOnline::AppISInReview(), inReview);
        AnalyticsKit::setInstance(nullptr);
    }

    void checkSwitch_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("inCheck");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        // With the next row this pins down how the value is read: a test of the first character
        // would accept "11", and a test of the whole text would refuse "1x". Reading the leading
        // digits as a number fits both.
        QTest::newRow("11") << "11" << false;
        QTest::newRow("1 with text after") << "1x" << true;
    }
    void checkSwitch()
    {
        QFETCH(QString, value);
        QFETCH(bool, inCheck);
        AnalyticsKit kit;
        AnalyticsKit::setInstance(&kit);
        // Set in each row, unlike in reviewSwitch(), so the "none" row hands over a null string
        // instead of leaving the parameter out.
        kit.setConfigParam(QStringLiteral("IS_Checking_Version"), value);
        QCOMPARE(ZRTOnline::AppIsInCheck(), inCheck);
        AnalyticsKit::setInstance(nullptr);
    }

    void deviceNameTable_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("name");
        QTest::newRow("first row") << "iPhone1,1" << "iPhone 2G (A1203)";
        QTest::newRow("two models, one name") << "iPhone3,2" << "iPhone 4 (A1332)";
        QTest::newRow("last iPad") << "iPad4,6" << "iPad Mini 2G (A1491)";
        QTest::newRow("x86_64") << "x86_64" << "iPhone Simulator";
        QTest::newRow("unlisted stays") << "aarch64" << "aarch64";
        // "iPhone1,1" is in the table and is a prefix of this model, so a lookup by prefix would
        // wrongly give it the first row's name.
        QTest::newRow("no prefix match") << "iPhone1,10" << "iPhone1,10";
    }
    void deviceNameTable()
    {
        QFETCH(QString, model);
        QFETCH(QString, name);
        QCOMPARE(marketingName(model), name);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestZRTOnline)
#include "tst_zrtonline.moc"
