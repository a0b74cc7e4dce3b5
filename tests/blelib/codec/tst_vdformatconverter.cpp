/*
 * Pins the helpers that turn device data into text and numbers: model names, the device clock, hex
 * texts, serial numbers, UUIDs and record dictionaries. The device clock counts seconds from
 * 2010-01-01 00:00, and the tests that depend on the present time install a manual clock before
 * they call the converter. Many helpers answer bad input with 0, a null string or an empty
 * container instead of an error, so the edge rows fix which of these a caller gets. Where two
 * helpers are inverses, a value is taken through both.
 */
#include "blelib/codec/vdformatconverter.h"
#include "blelib/log/blelogcapture.h"
#include "blelib/profiles/vddeviceprofiles.h"
#include "blelib/records/vddeviceinfo.h"
#include "blelib/records/vdweightdata.h"
#include "support/manualclock.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QObject>
#include <QTest>

class TestVDFormatConverter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The product code is the five characters after the first one, so 1401A0xyz is looked up as
    // 401A0. The regional names appear when both the language is zh-Hans and the zone is Shanghai
    // or Taipei; the rows that change one of the two get the general table.
    void modelName_data()
    {
        QTest::addColumn<QString>("broadcastName");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("model");
        const QByteArray shanghai("Asia/Shanghai");
        const QString hans = QStringLiteral("zh-Hans");
        QTest::newRow("regional table in a Chinese zone") << QStringLiteral("1401A0xyz") << hans << shanghai
                                                          << QStringLiteral("计步器 R401");
        QTest::newRow("regional table in Taipei") << QStringLiteral("0802A0") + QStringLiteral("0") << hans
                                                  << QByteArray("Asia/Taipei") << QStringLiteral("血压计 R802");
        QTest::newRow("general table for another language") << QStringLiteral("1802A0x") << QStringLiteral("en")
                                                            << shanghai << QStringLiteral("Monitor G802");
        QTest::newRow("general table in a European zone") << QStringLiteral("1802A0x") << hans
                                                          << QByteArray("Europe/Berlin") << QStringLiteral("Monitor G802");
        // The blank belongs to the five-character code. Trimming it would break the lookup of this
        // product.
        QTest::newRow("code with its trailing blank") << QStringLiteral("1202B x") << QStringLiteral("en") << shanghai
                                                      << QStringLiteral("Fat Scale G202");
        QTest::newRow("shared names of one product") << QStringLiteral("110145x") << QStringLiteral("en") << shanghai
                                                     << QStringLiteral("Monitor G1014");
        // An unlisted code is not an error: the name becomes VD followed by the five characters,
        // here 99999.
        QTest::newRow("unknown code") << QStringLiteral("199999x") << hans << shanghai << QStringLiteral("VD99999");
        QTest::newRow("202B followed by another character") << QStringLiteral("1202BXx") << QStringLiteral("en")
                                                            << shanghai << QStringLiteral("VD202BX");
        // Seven characters is the shortest name accepted. With six, a full code is present and the
        // result is still null.
        QTest::newRow("exactly 7 characters") << QStringLiteral("1406A0z") << QStringLiteral("en") << shanghai
                                              << QStringLiteral("Pedometer G406");
        QTest::newRow("6 characters: no model") << QStringLiteral("1406A0") << QStringLiteral("en") << shanghai
                                                << QString();
        QTest::newRow("no name") << QString() << hans << shanghai << QString();
    }
    void modelName()
    {
        QFETCH(QString, broadcastName);
        QFETCH(QString, language);
        QFETCH(QByteArray, zone);
        QFETCH(QString, model);
        const QString found = VDFormatConverter::getModelNumberFromBroadcastName(broadcastName, language, zone);
        QCOMPARE(found, model);
        // QCOMPARE treats a null and an empty QString as equal, so nullness needs its own check.
        QCOMPARE(found.isNull(), model.isNull());
    }

    void deviceClockIsTheWallClockWhateverTheZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Asia/Shanghai") << QByteArray("Asia/Shanghai");
        QTest::newRow("America/New_York (UTC-5)") << QByteArray("America/New_York");
        QTest::newRow("Europe/London in summer time") << QByteArray("Europe/London");
    }
    void deviceClockIsTheWallClockWhateverTheZone()
    {
        QFETCH(QByteArray, zone);
        TestEnv env(zone);
        const QTimeZone tz(zone);
        // The clock is set to local midnight plus 65 seconds in the row's own zone. A count based
        // on real UTC would be off by the zone's offset.
        ScopedManualClock clock(QDateTime(QDate(2010, 1, 1), QTime(0, 1, 5), tz), tz);
        QCOMPARE(VDFormatConverter::currentUTC(), quint64(65)); // worked example
        // A summer date makes daylight saving matter in New York and London: the clock face must
        // be counted, not the time that has really passed since 2010.
        clock->setNow(QDateTime(QDate(2026, 7, 1), QTime(8, 30, 0), tz));
        const quint64 utc = VDFormatConverter::currentUTC();
        // 6025 days and 30600 seconds make 520590600, the same number in each of the three zones.
        QCOMPARE(utc, quint64(QDate(2010, 1, 1).daysTo(QDate(2026, 7, 1))) * 86400 + 8 * 3600 + 30 * 60);
        QCOMPARE(VDFormatConverter::dateFromUTC(utc), QStringLiteral("2026-07-01 08:30:00"));
        // One second before the epoch would be -1, which wraps to a huge value in quint64, so the
        // result is held at 0.
        clock->setNow(QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59), tz));
        QCOMPARE(VDFormatConverter::currentUTC(), quint64(0)); // before the epoch
        QCOMPARE(VDFormatConverter::utcOfWallClock(QDateTime()), quint64(0)); // no day number to count from
    }

    void dateFromUTC_data()
    {
        QTest::addColumn<quint64>("utc");
        QTest::addColumn<QString>("text");
        QTest::newRow("worked example: 65 s") << quint64(65) << QStringLiteral("2010-01-01 00:01:05");
        QTest::newRow("epoch") << quint64(0) << QStringLiteral("2010-01-01 00:00:00");
        // Day 789 is 730 days for 2010 and 2011, 31 for January and 28 more to reach 29 February;
        // 43200 seconds are 12 hours.
        QTest::newRow("leap day 2012") << quint64(789 * 86400 + 43200) << QStringLiteral("2012-02-29 12:00:00");
        QTest::newRow("largest 32-bit value") << quint64(0xFFFFFFFF) << QStringLiteral("2146-02-07 06:28:15");
        // This many seconds is beyond what QDateTime can hold, since it counts milliseconds in 64
        // bits. The converter therefore cannot lean on it for the whole range.
        QTest::newRow("largest 64-bit value has a date") << quint64(~0ull) << QStringLiteral("584554051263-11-09 07:00:15");
    }
    void dateFromUTC()
    {
        QFETCH(quint64, utc);
        QFETCH(QString, text);
        QCOMPARE(VDFormatConverter::dateFromUTC(utc), text);
        // The comparison is limited to 32-bit values because the 64-bit row is outside Qt's range.
        if (utc <= 0xFFFFFFFF) {
            // Cross-check with Qt's calendar in the device clock's own zone.
            const QTimeZone shanghai("Asia/Shanghai");
            // addSecs counts elapsed time, which matches the clock face here because Shanghai has
            // kept one offset throughout the years since 2010.
            QCOMPARE(QDateTime(QDate(2010, 1, 1), QTime(0, 0), shanghai).addSecs(qint64(utc)).toString(u"yyyy-MM-dd HH:mm:ss"),
                     text);
        }
    }

    void littleEndianHexText_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("text");
        // The lowest byte is printed first, so 0xA1B2C3D4 starts with D4. The digits inside each
        // pair keep their order.
        QTest::newRow("worked example: bytes A1 B2 C3 D4") << quint32(0xA1B2C3D4) << QStringLiteral("D4C3B2A1");
        // The text has a fixed width of eight digits; the reverse reader depends on this, as it
        // returns 0 for shorter text.
        QTest::newRow("worked example: 0x1A") << quint32(0x1A) << QStringLiteral("1A000000");
        QTest::newRow("worked example: 0") << quint32(0) << QStringLiteral("00000000");
        QTest::newRow("worked example: largest") << quint32(0xFFFFFFFF) << QStringLiteral("FFFFFFFF");
        QTest::newRow("worked example: bytes 01 02 03 04") << quint32(0x01020304) << QStringLiteral("04030201");
    }
    void littleEndianHexText()
    {
        QFETCH(quint32, value);
        QFETCH(QString, text);
        QCOMPARE(VDFormatConverter::uint32toHexString(value), text);
        QCOMPARE(VDFormatConverter::hexStringUnsignedInteger(text), quint64(value));
        // The writer produces upper case, while the reader accepts either case.
        QCOMPARE(VDFormatConverter::hexStringUnsignedInteger(text.toLower()), quint64(value));
    }

    void hexTextEdges()
    {
        QCOMPARE(VDFormatConverter::hexStringUnsignedInteger(QStringLiteral("D4C3B2A")), quint64(0)); // too short
        QCOMPARE(VDFormatConverter::hexStringUnsignedInteger(QString()), quint64(0));
        // Reading stops at the first non-hex digit of the reversed pairs "A1 B2 ZZ D4".
        QCOMPARE(VDFormatConverter::hexStringUnsignedInteger(QStringLiteral("D4ZZB2A1")), quint64(0xA1B2));
        // Digits after the first eight are ignored, so the trailing FF changes nothing.
        QCOMPARE(VDFormatConverter::hexStringUnsignedInteger(QStringLiteral("D4C3B2A1FF")), quint64(0xA1B2C3D4));
    }

    // The twelve hex digits are split into two halves of six, and each half is printed as eight
    // decimal digits with leading zeros. Eight are enough because the largest half, FFFFFF, is
    // 16777215.
    void serialNumber_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("serial");
        QTest::newRow("worked example: 0000000000FF") << QStringLiteral("0000000000FF") << QStringLiteral("0000000000000255");
        // FFFFFF becomes 16777215 and 000001 becomes 00000001; the final AB plays no part.
        QTest::newRow("characters after the twelfth ignored") << QStringLiteral("FFFFFF000001AB")
                                                               << QStringLiteral("1677721500000001");
        QTest::newRow("lower case") << QStringLiteral("00000a00000b") << QStringLiteral("0000001000000011");
        // Eleven characters are one too few, and the result is an empty text rather than a serial
        // number built from a partial id.
        QTest::newRow("short id") << QStringLiteral("0000000000F") << QString();
        QTest::newRow("empty id") << QString() << QString();
    }
    void serialNumber()
    {
        QFETCH(QString, deviceId);
        QFETCH(QString, serial);
        QCOMPARE(VDFormatConverter::translateDeviceIdToSN(deviceId), serial);
    }

    void stringToInt32()
    {
        QCOMPARE(VDFormatConverter::stringToInt32(QStringLiteral("00ff")), quint32(255)); // worked example
        // The invalid g counts as a zero digit and still moves the 1 up, giving 0x10.
        // hexStringUnsignedInteger differs: it stops at such a character.
        QCOMPARE(VDFormatConverter::stringToInt32(QStringLiteral("1g")), quint32(16));    // worked example
        // Nine digits overflow 32 bits, and the first one is lost.
        QCOMPARE(VDFormatConverter::stringToInt32(QStringLiteral("123456789")), quint32(0x23456789));
        QCOMPARE(VDFormatConverter::stringToInt32(QString()), quint32(0));
    }

    void uuidNumbers()
    {
        // A 16-bit UUID expands to 00007801 followed by the Bluetooth base, so its number sits in
        // the second pair of bytes and the first pair is zero.
        QCOMPARE(VDFormatConverter::uintValueWithCBUUID(VDDeviceProfiles::serviceObject(0x7801)), quint16(0x7801));
        QCOMPARE(VDFormatConverter::uintValueWithCBUUID(VDDeviceProfiles::serviceObject(0x8A81)), quint16(0x8A81));
        // A 128-bit UUID gives its first two bytes, not its 16-bit short part.
        QCOMPARE(VDFormatConverter::uintValueWithCBUUID(QUuid(QStringLiteral("{12345678-9abc-def0-1234-56789abcdef0}"))),
                 quint16(0x1234));
        // The tail matches the Bluetooth base, but the first pair is not zero, so 0x1234 is
        // returned and not 0x7801.
        QCOMPARE(VDFormatConverter::uintValueWithCBUUID(QUuid(QStringLiteral("{12347801-0000-1000-8000-00805f9b34fb}"))),
                 quint16(0x1234)); // a 32-bit UUID on the base
    }

    // An id is accepted with exactly eight hex digits in any case. Among the rejected rows, the
    // empty id alone leaves a log line.
    void broadcastIdCheck_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("logged");
        QTest::newRow("worked example: mixed case") << QStringLiteral("a1B2c3D4") << true << false;
        QTest::newRow("worked example: 7 digits") << QStringLiteral("a1B2c3D") << false << false;
        QTest::newRow("worked example: 9 digits") << QStringLiteral("a1B2c3D4e") << false << false;
        QTest::newRow("worked example: not hex") << QStringLiteral("a1B2c3G4") << false << false;
        QTest::newRow("empty is logged") << QString() << false << true;
    }
    void broadcastIdCheck()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        QFETCH(bool, logged);
        // The capture has to exist before the call, or the line would be missed.
        BleLogCapture capture;
        QCOMPARE(VDFormatConverter::checkCustomBroadcastID(id), accepted);
        // The whole list is compared, so an unexpected line for a malformed id fails as well.
        QCOMPARE(capture.lines(), logged ? QStringList{QStringLiteral("message = Error,an invalid broadcast id format...")}
                                         : QStringList());
    }

    void propertyDictionaryNeverCarriesThePassword()
    {
        VDDeviceInfo info;
        // The password and the broadcast id are different texts, so finding the password in the
        // description below could not be a chance match with the id.
        info.setPassword(QStringLiteral("D4C3B2A1"));
        info.setBroadcastId(QStringLiteral("0A1B2C3D"));
        info.setDeviceType(4);
        const QVariantMap fields = VDFormatConverter::dictionaryWithProperty(&info);
        QVERIFY(!fields.contains(QStringLiteral("password")));
        // A field added to or removed from the dictionary changes this count, which forces a look
        // at whether it may be exposed.
        QCOMPARE(fields.size(), 17);
        QCOMPARE(fields.value(QStringLiteral("broadcastId")).toString(), QStringLiteral("0A1B2C3D"));
        // A field that was not set appears as the text null, so its key is still present.
        QCOMPARE(fields.value(QStringLiteral("deviceId")).toString(), QStringLiteral("null"));
        QCOMPARE(fields.value(QStringLiteral("deviceType")).toInt(), 4);
        // Searching the finished text also catches the password if it slips in under another key.
        QVERIFY(!VDFormatConverter::descriptionOf(fields).contains(QStringLiteral("D4C3B2A1")));
        // The cast gives the null pointer a record type; the result is an empty map and not a map
        // of null texts.
        QVERIFY(VDFormatConverter::dictionaryWithProperty(static_cast<const VDDeviceInfo *>(nullptr)).isEmpty());
        const VDDeviceInfoPtr shared = std::make_shared<VDDeviceInfo>(info);
        // The shared pointer holds a copy of the same record, so both ways of passing it must
        // yield equal maps.
        QCOMPARE(VDFormatConverter::dictionaryWithProperty(shared), fields);
    }

    void weightDescriptionIsItsDictionary()
    {
        VDWeightData weight;
        weight.setWeight(70);
        weight.setDeviceSelectedUnit(QStringLiteral("Kg"));
        const QString text = weight.description();
        QVERIFY(text.startsWith(QLatin1Char('{')));
        // Each checked line has four spaces, the key, the value and a semicolon. A whole weight
        // prints as 70, without decimals.
        QVERIFY(text.contains(QStringLiteral("    weight = 70;\n")));
        QVERIFY(text.contains(QStringLiteral("    deviceSelectedUnit = Kg;\n")));
        QVERIFY(text.contains(QStringLiteral("    date = null;\n")));
    }

    void legacyLookups()
    {
        // The parentheses around the list are needed because the commas inside the braces would
        // otherwise split the macro's arguments.
        QCOMPARE(VDFormatConverter::getServicesUuidByDeviceType(8), (QList<quint16>{0x7809, 0x7889, 0x78E9}));
        QVERIFY(VDFormatConverter::getServicesUuidByDeviceType(9).isEmpty());
        QCOMPARE(VDFormatConverter::getServiceListByProtocolType(QStringLiteral("A3_1")), (QList<quint16>{0x7899, 0x78D2}));
        // 0x180A alone does not identify a protocol, as the next check shows, so the search has to
        // go on to 0x78D2.
        QCOMPARE(VDFormatConverter::getProtocolTypeFromServices(
                     {VDDeviceProfiles::serviceObject(0x180A), VDDeviceProfiles::serviceObject(0x78D2)}),
                 QStringLiteral("A3_1"));
        QVERIFY(VDFormatConverter::getProtocolTypeFromServices({VDDeviceProfiles::serviceObject(0x180A)}).isNull());
        QCOMPARE(VDFormatConverter::getDeviceTypeFromServices({VDDeviceProfiles::serviceObject(0x78a2)}), 2);
        // No services gives type 0.
        QCOMPARE(VDFormatConverter::getDeviceTypeFromServices({}), 0);
        // The number is written in decimal: 0x7801 is 30721. A service outside the table gives a
        // fixed word instead.
        QCOMPARE(VDFormatConverter::conversionServiceUUIDToString(VDDeviceProfiles::serviceObject(0x7801)),
                 QStringLiteral("30721"));
        QCOMPARE(VDFormatConverter::conversionServiceUUIDToString(VDDeviceProfiles::serviceObject(0x7892)),
                 QStringLiteral("Unknown"));
        QCOMPARE(VDFormatConverter::deviceTypeWithInteger(4), QStringLiteral("计步器"));
        // Type 2 has no name here, although getDeviceTypeFromServices can return it.
        QVERIFY(VDFormatConverter::deviceTypeWithInteger(2).isNull());
        QCOMPARE(VDFormatConverter::uuidLogogramValue(QStringLiteral("00007801-0000-1000-8000-00805f9b34fb")),
                 QStringLiteral("7801"));
        // Text that is already short comes back unchanged, so the call can be repeated without
        // harm.
        QCOMPARE(VDFormatConverter::uuidLogogramValue(QStringLiteral("7801")), QStringLiteral("7801"));
    }

    void utcFromDateUsesTheOffsetOfTheDateItself()
    {
        // Seconds since 2010-01-01 00:00 in the device's zone, less the daylight-saving
        // offset in force at the date read, whatever the season of "now".
        TestEnv env("Europe/Berlin");
        const QTimeZone berlin("Europe/Berlin");
        // This is the count of the clock face, 520590600, with no daylight saving taken off.
        const qint64 summerWall = qint64(QDate(2010, 1, 1).daysTo(QDate(2026, 7, 1))) * 86400 + 8 * 3600 + 30 * 60;
        const qint64 winterWall = qint64(QDate(2010, 1, 1).daysTo(QDate(2026, 12, 14))) * 86400 + 9 * 3600;
        // One run has the present in winter and one in summer. Using the present offset in place
        // of the date's own would fail one of the two.
        for (const QDate today : {QDate(2026, 12, 14), QDate(2026, 7, 1)}) {
            // The clock lives for one pass of the loop, so the first is gone before the second is
            // installed.
            ScopedManualClock clock(QDateTime(today, QTime(9, 0), berlin), berlin);
            // The summer date: one hour less elapsed than the wall clock shows, and its own hour of saving.
            QCOMPARE(VDFormatConverter::utcFromDate(QStringLiteral("2026-07-01 08:30:00")), summerWall - 7200);
            // Berlin has the same offset in December as on 2010-01-01, so nothing is taken off.
            QCOMPARE(VDFormatConverter::utcFromDate(QStringLiteral("2026-12-14 09:00:00")), winterWall);
        }
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), berlin), berlin);
        // 65 seconds after the epoch is also a winter time, so the text and the number convert
        // both ways without a correction.
        QCOMPARE(VDFormatConverter::utcFromDate(QStringLiteral("2010-01-01 00:01:05")), qint64(65));
        QCOMPARE(VDFormatConverter::utcToDateString(65), QStringLiteral("2010-01-01 00:01:05"));
        // Unreadable text gives 0, which a caller cannot tell from the epoch itself.
        QCOMPARE(VDFormatConverter::utcFromDate(QStringLiteral("not a date")), qint64(0));
    }
};

KORVANE_TEST_GUILESS_MAIN(TestVDFormatConverter)
#include "tst_vdformatconverter.moc"
