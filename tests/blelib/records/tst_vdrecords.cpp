/*
 * Checks the starting values of the pedometer and device records, the sharing of one device record
 * through its pointer, and the path of a sleep record through its key map and the archive. The
 * sleep tests go from encode to decode and compare field by field, including fields that are
 * absent or hold the wrong type.
 */
#include "blelib/records/vddeviceinfo.h"
#include "blelib/records/vdpedometerdata.h"
#include "blelib/records/vdsleeprecord.h"
#include "platform/archive.h"
#include "support/testmain.h"

#include <QObject>
#include <QTest>

class TestVDRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshRecordsAreEmpty()
    {
        const VDPedometerData data;
        QCOMPARE(data.walkSteps(), 0);
        QCOMPARE(data.runSteps(), 0);
        QCOMPARE(data.calories(), 0.0);
        QCOMPARE(data.voltage(), 0);
        QVERIFY(data.date().isNull());

        const VDDeviceInfo info;
        QVERIFY(info.password().isNull());
        QVERIFY(!info.preparePair());
        QCOMPARE(info.deviceType(), 0);
    }

    void sharedDeviceRecordIsCompletedInPlace()
    {
        const VDDeviceInfoPtr chosen = std::make_shared<VDDeviceInfo>();
        // Copies the pointer, not the record, so a password set through either name is seen
        // through both.
        const VDDeviceInfoPtr engineCopy = chosen;
        engineCopy->setPassword(QStringLiteral("D4C3B2A1"));
        QCOMPARE(chosen->password(), QStringLiteral("D4C3B2A1"));
    }

    void sleepRecordArchiveLeavesOutTheBroadcastId()
    {
        VDSleepRecord record;
        record.setAccountId(QStringLiteral("a1"));
        record.setMemberId(QStringLiteral("m1"));
        record.setDeviceId(QStringLiteral("0000000000ff"));
        record.setMeasurementDate(QStringLiteral("2026-12-14 09:00:00"));
        record.setUtc(qint64(536576400));
        record.setSleepLevel(2);
        record.setRemark(QStringLiteral("deep"));
        // Set on purpose: the null check at the end proves that the archive drops this field only
        // if it held a value before.
        record.setBroadcastId(QStringLiteral("0A1B2C3D"));

        // The record becomes a map, the map becomes archive data, and decoding gives an optional
        // variant that must be checked before its map is read.
        const std::optional<QVariant> archived = Archive::decode(Archive::encode(record.encode()));
        QVERIFY(archived);
        const VDSleepRecord back = VDSleepRecord::decode(archived->toMap());
        QCOMPARE(back.accountId(), record.accountId());
        QCOMPARE(back.memberId(), record.memberId());
        QCOMPARE(back.deviceId(), record.deviceId());
        QCOMPARE(back.measurementDate(), record.measurementDate());
        QCOMPARE(back.utc().toLongLong(), 536576400);
        QCOMPARE(back.sleepLevel().toInt(), 2);
        QCOMPARE(back.remark(), record.remark());
        QVERIFY(back.broadcastId().isNull());
    }

    void sleepRecordArchiveWithMissingOrWrongKeys()
    {
        VDSleepRecord record;
        record.setAccountId(QStringLiteral("a1"));
        record.setSleepLevel(3);
        QVariantMap archive = record.encode();
        // Unset fields are left out of the map rather than stored as null, so two setters give two
        // keys. QVariantMap sorts its keys, hence the alphabetical order.
        QCOMPARE(archive.keys(), (QStringList{QStringLiteral("AccountId"), QStringLiteral("SleepLevel")}));
        // One bad value must not spoil the rest: the list and the text "soon" decode to a null
        // remark and an invalid time, while the account id and level 3 still come through.
        archive.insert(QStringLiteral("Remark"), QVariantList{1, 2}); // wrong type
        archive.insert(QStringLiteral("Utc"), QStringLiteral("soon"));
        const VDSleepRecord back = VDSleepRecord::decode(archive);
        QCOMPARE(back.accountId(), QStringLiteral("a1"));
        QVERIFY(back.memberId().isNull());
        QVERIFY(back.remark().isNull());
        QVERIFY(!back.utc().isValid());
        QCOMPARE(back.sleepLevel().toInt(), 3);
    }
};

KORVANE_TEST_APPLESS_MAIN(TestVDRecords)
#include "tst_vdrecords.moc"
