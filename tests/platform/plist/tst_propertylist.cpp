/*
 * Checks PropertyList in both directions: nested values written by toXml() and read by fromXml()
 * must come back equal, and input that either side does not accept must give an empty result. The
 * refusals are a table of malformed documents, each of which fromXml() has to answer with no
 * value.
 */
#include "platform/plist/propertylist.h"
#include "support/testmain.h"

#include <QTest>

class TestPropertyList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip()
    {
        // Covers nesting, an empty map, and strings that look like a date or a number or hold
        // markup characters, which must survive escaping.
        const QVariantList value{
            QVariantMap{{QStringLiteral("date"), QStringLiteral("2026-12-14 08:00:00")},
                        {QStringLiteral("walkSteps"), QStringLiteral("1234")},
                        {QStringLiteral("text"), QStringLiteral("中文 <&> \"'")}},
            QVariantList{qint64(-7), 2.5, true, false},
            QVariantMap{},
        };
        const QByteArray xml = PropertyList::toXml(value);
        QVERIFY(xml.contains("<plist version=\"1.0\">"));
        const auto back = PropertyList::fromXml(xml);
        // Comes before the dereference, since a failed QVERIFY leaves the test.
        QVERIFY(back);
        QCOMPARE(*back, QVariant(value));
    }

    void refusesWhatItDoesNotKeep()
    {
        // One unsupported value inside a list empties the whole output, not just its own entry.
        QVERIFY(PropertyList::toXml(QVariantList{QDateTime::currentDateTime()}).isEmpty());
    }

    void badDocumentsReadAsAbsent_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("{\"a\":1}");
        QTest::newRow("truncated") << QByteArray("<plist version=\"1.0\"><array><string>a</str");
        QTest::newRow("no plist root") << QByteArray("<array/>");
        QTest::newRow("unknown element") << QByteArray("<plist><array><date>x</date></array></plist>");
        QTest::newRow("dict value without key") << QByteArray("<plist><dict><string>a</string></dict></plist>");
        QTest::newRow("key without value") << QByteArray("<plist><dict><key>a</key></dict></plist>");
        QTest::newRow("bad integer") << QByteArray("<plist><integer>12x</integer></plist>");
        QTest::newRow("two roots") << QByteArray("<plist><true/><false/></plist>");
        QByteArray deep = "<plist>";
        for (int i = 0; i < 200; ++i)
            deep += "<array>";
        QTest::newRow("too deep") << deep;
        // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1,000, d
        // 10,000 and e 100,000, so ten of e would make a million characters from a few hundred
        // bytes.
        QTest::newRow("entity bomb") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
            "<plist><string>&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;</string></plist>");
    }
    void badDocumentsReadAsAbsent()
    {
        QFETCH(QByteArray, xml);
        QVERIFY(!PropertyList::fromXml(xml));
    }
};

KORVANE_TEST_APPLESS_MAIN(TestPropertyList)
#include "tst_propertylist.moc"
