/*
 * Drives the static functions of PedometerRecordFile against a document file, with the clock held
 * at a set moment so that "today" is a known day. Most tests put entries in through merge and then
 * read the property list back with fileContent or its short form summary, so they check what is
 * stored and not only what the class reports. Others write the list directly, to get contents that
 * merge would not produce. One test goes through FQCacheUtil instead and checks the conversion
 * between a measurement and its stored texts. The file is shared state, so init resets the data
 * before each test.
 */
#include "shell/services/pedometerrecordfile.h"

#include "support/testenv.h"
#include "support/testmain.h"

#include "blelib/records/vdpedometerdata.h"
#include "platform/documents.h"
#include "shell/cache/fqcacheutil.h"
#include "support/manualclock.h"
#include "platform/plist/propertylist.h"

#include <QTest>

namespace {

// A null date leaves the key out, while a short text is stored as given, so pass QString() for a
// record without a date. runSteps stays "0", which leaves walkSteps as the number that the tests
// vary.
QVariantMap entry(const QString &date, const QString &walkSteps)
{
    QVariantMap e{{QStringLiteral("walkSteps"), walkSteps}, {QStringLiteral("runSteps"), QStringLiteral("0")}};
    if (!date.isNull())
        e.insert(QStringLiteral("date"), date);
    return e;
}

// Reads the file without the readers under test. An absent file and one that does not parse both
// give an empty list here.
QVariantList fileContent()
{
    const auto data = Documents::read(PedometerRecordFile::fileName());
    if (!data)
        return {};
    const auto root = PropertyList::fromXml(*data);
    return root ? root->toList() : QVariantList{};
}

// "day:steps" of each entry, in file order.
QStringList summary()
{
    QStringList out;
    for (const QVariant &item : fileContent()) {
        const QVariantMap e = item.toMap();
        // The first 10 characters of "2026-12-14 08:00:00" are the day, so with 500 steps the
        // entry reads "2026-12-14:500" and the time is dropped.
        out << e.value(QStringLiteral("date")).toString().left(10) + QLatin1Char(':')
                   + e.value(QStringLiteral("walkSteps")).toString();
    }
    return out;
}

} // namespace

class TestPedometerRecordFile : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    // 2026-12-14 09:00 in Shanghai.
    ScopedManualClock m_clock;

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init before each data row as well, so each row of mergeTable starts
        // without the entries of the row before.
        m_env.resetData();
        // readGivesTodaysLastEntryOnly moves the clock to the next day, so the time has to be set
        // anew for the tests after it.
        m_clock->setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
    }

    void mergeTable_data()
    {
        QTest::addColumn<QStringList>("writes"); // "date|walkSteps"
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("absent file takes one entry")
            << QStringList{"2026-12-14 08:00:00|500"} << QStringList{"2026-12-14:500"};
        // Both times share the day 2026-12-14, so they compete for one entry, and 300 does not
        // beat 500.
        QTest::newRow("same day, fewer steps later: the larger stays")
            << QStringList{"2026-12-14 08:00:00|500", "2026-12-14 09:00:00|300"} << QStringList{"2026-12-14:500"};
        QTest::newRow("same day, more steps later: replaced")
            << QStringList{"2026-12-14 08:00:00|300", "2026-12-14 09:00:00|500"} << QStringList{"2026-12-14:500"};
        QTest::newRow("equal steps keep the first")
            << QStringList{"2026-12-14 08:00:00|300", "2026-12-14 09:00:00|300"} << QStringList{"2026-12-14:300"};
        // The list is not sorted by date. This order matters to todaysEntry, which looks at the
        // last entry alone.
        QTest::newRow("new day appended after earlier days, order of arrival")
            << QStringList{"2026-12-14 08:00:00|300", "2026-12-12 08:00:00|100", "2026-12-13 08:00:00|200"}
            << QStringList{"2026-12-14:300", "2026-12-12:100", "2026-12-13:200"};
        // The 900 takes the place of the 50 of its own day. The 13th keeps its 100 and its
        // position, although 900 is larger.
        QTest::newRow("other days never change")
            << QStringList{"2026-12-13 08:00:00|100", "2026-12-14 08:00:00|50", "2026-12-14 09:00:00|900"}
            << QStringList{"2026-12-13:100", "2026-12-14:900"};
        // Read as unsigned, -5 would become a huge number and wrongly win over 3.
        QTest::newRow("steps compared as signed numbers")
            << QStringList{"2026-12-14 08:00:00|-5", "2026-12-14 09:00:00|3"} << QStringList{"2026-12-14:3"};
        // As texts "9" sorts after "10", so a text comparison would keep the 9.
        QTest::newRow("steps compared as numbers, not texts")
            << QStringList{"2026-12-14 08:00:00|9", "2026-12-14 09:00:00|10"} << QStringList{"2026-12-14:10"};
        QTest::newRow("a record without a date is skipped")
            << QStringList{"2026-12-14 08:00:00|300", "<null>|900"} << QStringList{"2026-12-14:300"};
        // "2026-12-1" has 9 characters, one short of a full day, so its 900 steps never reach the
        // file.
        QTest::newRow("a date under 10 characters is skipped")
            << QStringList{"2026-12-1|900", "2026-12-14 08:00:00|300"} << QStringList{"2026-12-14:300"};
    }
    void mergeTable()
    {
        QFETCH(QStringList, writes);
        QFETCH(QStringList, expected);
        for (const QString &w : writes) {
            const QString raw = w.section(QLatin1Char('|'), 0, 0);
            const QString date = raw == QLatin1String("<null>") ? QString() : raw;
            // The result tells whether the record could be used, not whether the file changed: 300
            // steps after 500 on the same day still give true. A null date has size 0, so "<null>"
            // expects false.
            QCOMPARE(PedometerRecordFile::merge(entry(date, w.section(QLatin1Char('|'), 1))), date.size() >= 10);
        }
        QCOMPARE(summary(), expected);
    }

    void entryKeepsItsTextsAndOptionalDeviceId()
    {
        QVariantMap e = entry(QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("42"));
        e.insert(QStringLiteral("calories"), QStringLiteral("1.500000"));
        QVERIFY(PedometerRecordFile::merge(e));
        const auto back = PedometerRecordFile::todaysEntry();
        QVERIFY(back);
        // Comparing the whole map shows that "1.500000" is not reformatted and that no key is
        // added on the way through the file.
        QCOMPARE(*back, e);
        QVERIFY(!back->contains(QStringLiteral("deviceId")));
    }

    void readGivesTodaysLastEntryOnly()
    {
        QVERIFY(!PedometerRecordFile::todaysEntry());
        PedometerRecordFile::merge(entry(QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("10")));
        PedometerRecordFile::merge(entry(QStringLiteral("2026-12-13 08:00:00"), QStringLiteral("20")));
        // The last entry is of yesterday: nothing, though an earlier one is of today.
        QVERIFY(!PedometerRecordFile::todaysEntry());
        // Past midnight (in the device's zone) today's entry becomes yesterday's.
        m_env.resetData();
        // The clock stands at 09:00, so this entry lies ahead of it. It still counts as today's,
        // because the day is compared and not the time.
        PedometerRecordFile::merge(entry(QStringLiteral("2026-12-14 23:00:00"), QStringLiteral("30")));
        QCOMPARE(PedometerRecordFile::todaysEntry()->value(QStringLiteral("walkSteps")).toString(), QStringLiteral("30"));
        // Only the clock moves, the file stays the same. 00:01 on the 15th in Shanghai is 16:01
        // UTC on the 14th, so a reader that took the day in UTC would still find the entry.
        m_clock->setNow(QDateTime(QDate(2026, 12, 15), QTime(0, 1), QTimeZone("Asia/Shanghai")));
        QVERIFY(!PedometerRecordFile::todaysEntry());
    }

    void dayListAndMap()
    {
        QVERIFY(PedometerRecordFile::getDateArray().isEmpty());
        QVERIFY(PedometerRecordFile::getBlueToothData().isEmpty());
        // A file written by another hand may repeat a day: the later entry wins in the map.
        const QVariantList list{entry(QStringLiteral("2026-12-13 08:00:00"), QStringLiteral("1")),
                                entry(QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("2")),
                                entry(QStringLiteral("2026-12-13 09:00:00"), QStringLiteral("3")),
                                entry(QStringLiteral("short"), QStringLiteral("4")), QStringLiteral("not a dict")};
        // Written directly, because merge would fold the two entries of the 13th into one and
        // refuse the date "short".
        QVERIFY(Documents::write(PedometerRecordFile::fileName(), PropertyList::toXml(list)));
        // The day list keeps file order and repeats. It leaves out the date of 5 characters and
        // the item that is not a map.
        QCOMPARE(PedometerRecordFile::getDateArray(), (QStringList{"2026-12-13", "2026-12-14", "2026-12-13"}));
        QCOMPARE(PedometerRecordFile::getBlueToothData(),
                 (QVariantMap{{"2026-12-13", QStringLiteral("3")}, {"2026-12-14", QStringLiteral("2")}}));
    }

    void clearKeepsTodaysLastEntry()
    {
        const QVariantList list{entry(QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("1")),
                                entry(QStringLiteral("2026-12-13 08:00:00"), QStringLiteral("2")),
                                entry(QStringLiteral("2026-12-14 10:00:00"), QStringLiteral("3")),
                                entry(QStringLiteral("2026-12-12 08:00:00"), QStringLiteral("4"))};
        QVERIFY(Documents::write(PedometerRecordFile::fileName(), PropertyList::toXml(list)));
        PedometerRecordFile::clearBlueToothData();
        // Today's later entry survives although an entry of the 12th follows it. todaysEntry would
        // have found nothing in this list, as it does not look past the last entry.
        QCOMPARE(summary(), QStringList{"2026-12-14:3"});

        const QVariantList old{entry(QStringLiteral("2026-12-13 08:00:00"), QStringLiteral("2"))};
        const QByteArray oldXml = PropertyList::toXml(old);
        QVERIFY(Documents::write(PedometerRecordFile::fileName(), oldXml));
        PedometerRecordFile::clearBlueToothData();
        // Without an entry of today the file stays byte for byte as it was; it is not emptied.
        QCOMPARE(*Documents::read(PedometerRecordFile::fileName()), oldXml);
    }

    void corruptFileCountsAsEmpty()
    {
        // The text breaks off inside a key, so it does not parse. The readers then give nothing,
        // and merge starts a new list in place of the broken text.
        QVERIFY(Documents::write(PedometerRecordFile::fileName(), "<plist><array><dict><key>da"));
        QVERIFY(!PedometerRecordFile::todaysEntry());
        QVERIFY(PedometerRecordFile::getDateArray().isEmpty());
        PedometerRecordFile::clearBlueToothData();
        QVERIFY(PedometerRecordFile::merge(entry(QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("7"))));
        QCOMPARE(summary(), QStringList{"2026-12-14:7"});
    }

    void recordsThroughTheCache()
    {
        // Has to come before the cache calls below, which rely on this file name being written and
        // read in the entry format.
        PedometerRecordFile::installInCache();
        VDPedometerData record;
        record.setDate(QStringLiteral("2026-12-14 08:30:00"));
        record.setUserNo(2);
        record.setWalkSteps(4321);
        record.setRunSteps(12);
        record.setExamount(2.25);
        record.setCalories(1.5);
        record.setExerciseTime(30);
        record.setDistance(2800);
        record.setBattery(5);
        record.setSleepStatus(1);
        record.setIntensityLevel(3);
        // The voltage and the broadcast id are set so that the comparison below can show that
        // neither is stored.
        record.setVoltage(3);
        record.setBroadcastId(QStringLiteral("A1B2C3D4"));
        QVERIFY(FQCacheUtil::writeObject(QVariant::fromValue(record), PedometerRecordFile::fileName()));

        const QVariantMap stored = fileContent().constFirst().toMap();
        // Whole numbers become plain decimal texts and doubles get six decimals, so 2.25 is stored
        // as "2.250000". No device id was set, so its key is absent.
        QCOMPARE(stored, (QVariantMap{{"date", "2026-12-14 08:30:00"}, {"userNo", "2"}, {"walkSteps", "4321"},
                                      {"runSteps", "12"}, {"examount", "2.250000"}, {"calories", "1.500000"},
                                      {"exerciseTime", "30"}, {"distance", "2800"}, {"battery", "5"},
                                      {"sleepStatus", "1"}, {"intensityLevel", "3"}}));

        const QVariant back = FQCacheUtil::objectFromFile(PedometerRecordFile::fileName());
        QVERIFY(back.metaType() == QMetaType::fromType<VDPedometerData>());
        const VDPedometerData read = back.value<VDPedometerData>();
        QVERIFY(read.deviceId().isNull());
        QCOMPARE(read.walkSteps(), 4321);
        QCOMPARE(read.calories(), 1.5);
        QCOMPARE(read.examount(), 2.25);
        QCOMPARE(read.intensityLevel(), 3);
        QCOMPARE(read.voltage(), 0); // not kept

        record.setDeviceId(QStringLiteral("dev-1"));
        // The date is unchanged, so the new record must have more steps to replace the stored one.
        // With 4321 or fewer the old entry would stay, and the device id would not reach the file.
        record.setWalkSteps(5000);
        QVERIFY(FQCacheUtil::writeObject(QVariant::fromValue(record), PedometerRecordFile::fileName()));
        QCOMPARE(FQCacheUtil::objectFromFile(PedometerRecordFile::fileName()).value<VDPedometerData>().deviceId(),
                 QStringLiteral("dev-1"));
        // Anything but a measurement is not written.
        QVERIFY(!FQCacheUtil::writeObject(QVariantMap{{"date", "2026-12-14"}}, PedometerRecordFile::fileName()));
    }

    void todayHelpers()
    {
        // Only the day part counts: a time later than the clock's 09:00 is still today, and a date
        // without a time is enough. A null text is not today.
        QVERIFY(PedometerRecordFile::isSameTodayWith(QStringLiteral("2026-12-14 23:59:59")));
        QVERIFY(PedometerRecordFile::isSameTodayWith(QStringLiteral("2026-12-14")));
        QVERIFY(!PedometerRecordFile::isSameTodayWith(QStringLiteral("2026-12-13 23:59:59")));
        QVERIFY(!PedometerRecordFile::isSameTodayWith(QString()));
        QCOMPARE(PedometerRecordFile::getDateStringWith(QStringLiteral("2026-12-14 08:00:00")), QStringLiteral("2026-12-14"));
    }
};

KORVANE_TEST_GUILESS_MAIN(TestPedometerRecordFile)
#include "tst_pedometerrecordfile.moc"
