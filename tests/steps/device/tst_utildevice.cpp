/*
 * Exercises the shared step device link from the outside: the pairing record, the cloud logins,
 * the step store with its file and upload text, the crash log and the start of the BLE library.
 * The subject is one shared instance, so its store, its BLE manager and the app delegate's member
 * and accepted text pass from test to test unless a test clears them. A step test sets up an
 * environment and a clock, brings the store to a known state, acts, then compares file, totals and
 * upload text. A further initPedometerData stands for the next app start, because it reads the
 * file back.
 */
#include "blelib/connector/vdbleconnector.h"
#include "blelib/manager/vdbledevicemanager.h"
#include "platform/ble/qtcentral.h"
#include "platform/ble/simcentral.h"
#include "platform/ble/simpedometerband.h"
#include "platform/config.h"
#include "platform/device.h"
#include "platform/documents.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "shell/app/appdelegate.h"
#include "shell/client/replyvalue.h"
#include "shell/models/userinfo.h"
#include "steps/cloud/jibuqimangager.h"
#include "steps/cloud/misfitmanager.h"
#include "steps/cloud/xiaomimanager.h"
#include "steps/device/simulatedband.h"
#include "steps/device/utildevice.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

/// The shared device link at 20:00 on 2026-12-14 in Shanghai, its store empty in memory.
struct PhoneEvening
{
    // The service days in the reply test carry this same tag, so the phone's records go on from
    // them instead of meeting another source's day.
    static inline const QString kPhone = QStringLiteral("ZRT-370D9C01BAD9");
    // The device outlives this object and may still hold an earlier test's steps, hence the reset
    // on entry and not just on the way out.
    PhoneEvening() { device.setPedometerData({}); }
    /// A phone record of @p steps at @p time ("HH:mm:ss") today.
    void count(const QString &time, qint64 steps)
    {
        // Start and end are the same instant, so a record has no length and lands whole in one
        // half hour. Calls have to go forward in time, as the store drops a record older than the
        // day's last period.
        const QString at = QStringLiteral("2026-12-14 ") + time;
        device.addStepPeriodWithStartTime(at, at, steps, kPhone);
    }
    // Declaration order matters: env is made first and destroyed last, so the clock lives inside
    // the environment and the constructor's body finds both in place.
    TestEnv env;
    ScopedManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(20, 0), QTimeZone("Asia/Shanghai")),
                            QTimeZone("Asia/Shanghai")};
    UtilDevice &device = UtilDevice::sharedUtilDevice();
};

} // namespace

// Qt pairs a slot with its rows by name, so a slot and its _data twin have to be renamed together.
class TestUtilDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pairDevicesFromRecord_data()
    {
        // A null file means that no record is written at all, count is the number of devices that
        // survive the reading, and ownBleFirst tells the app's own band from an account link.
        // Where count is 0 that last column is not looked at.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ownBleFirst");
        QTest::newRow("no file") << QByteArray() << 0 << false;
        QTest::newRow("own band, all text") << QByteArray("[{\"productType\":\"1\",\"deviceId\":\"A1\",\"password\":\"0A0B0C0D\"}]") << 1 << true;
        QTest::newRow("xiaomi account") << QByteArray("[{\"productType\":\"3\",\"uuid\":\"42\",\"brodcastName\":\"xiaomi\"}]") << 1 << false;
        QTest::newRow("numeric product type") << QByteArray("[{\"productType\":5,\"uuid\":\"42\"}]") << 1 << false;
        // Type 9 drops out and type 2 stays, which leaves one entry of two: an entry that cannot
        // be used must not take its neighbours with it.
        QTest::newRow("unknown product type skipped") << QByteArray("[{\"productType\":\"9\"},{\"productType\":\"2\"}]") << 1 << false;
        QTest::newRow("not json") << QByteArray("\x89PNG garbage") << 0 << false;
        QTest::newRow("object instead of array") << QByteArray("{\"productType\":\"1\"}") << 0 << false;
        // The list itself is valid here, unlike in the two rows above; each of its three entries
        // is passed over singly.
        QTest::newRow("entries that are not objects") << QByteArray("[1,\"x\",null]") << 0 << false;
    }
    void pairDevicesFromRecord()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, count);
        QFETCH(bool, ownBleFirst);
        TestEnv env;
        if (!file.isNull())
            QVERIFY(Documents::write(QStringLiteral("DeviceInfo.plist"), file));
        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), count);
        // Calling first() on an empty list breaks its precondition, so the kind is checked only
        // when a device is there.
        if (count > 0)
            QCOMPARE(UtilDevice::isOwnBleDevice(devices.first()), ownBleFirst);
    }

    void ownBleDeviceKeepsEveryField()
    {
        TestEnv env;
        QVERIFY(Documents::write(QStringLiteral("DeviceInfo.plist"),
                                 "[{\"productType\":\"1\",\"deviceId\":\"A1\",\"broadcastId\":\"B2\"}]"));
        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), 1);
        // std::get throws if the entry is held as the other type, so this line also proves that
        // product type 1 comes back as the band's own type.
        const VDDeviceInfoPtr band = std::get<VDDeviceInfoPtr>(devices.first());
        QCOMPARE(band->broadcastId(), QStringLiteral("B2"));
    }

    void cloudLinksBindTheSignedInMember_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("productType");
        QTest::addColumn<QString>("name");
        QTest::newRow("pedometer app") << 0 << 5 << QStringLiteral("jibuqi");
        QTest::newRow("xiaomi") << 1 << 3 << QStringLiteral("xiaomi");
        QTest::newRow("misfit") << 2 << 4 << QStringLiteral("misfit");
    }
    void cloudLinksBindTheSignedInMember()
    {
        QFETCH(int, link);
        QFETCH(int, productType);
        QFETCH(QString, name);
        TestEnv env;
        auto member = std::make_shared<UserInfo>();
        member->setUserId(4711);
        AppDelegate::instance().setUserInfo(member);
        // Declared before the observer and therefore destroyed after it, since the handler writes
        // to this counter by reference.
        int posted = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("pedometerDeviceBandingSuccess"),
                                                        [&](const Notification &) { ++posted; });
        if (link == 0)
            JibuqiMangager::sharedJibuqiMangager().saveJibuqiDeviceLogin();
        else if (link == 1)
            XiaomiManager::sharedXiaomiManager().saveXiaomiDeviceLogin();
        else
            MisfitManager::sharedMisfitManager().saveMisfitDeviceLogin();
        QCOMPARE(posted, 1);
        // The bytes are checked before the typed read below: getPairDevices also accepts a number
        // as product type and would hide one on disk. The searched text has a space after the
        // colon, as Qt's indented JSON writes it.
        const auto raw = Documents::read(QStringLiteral("DeviceInfo.plist"));
        QVERIFY(raw);
        // All values are texts on disk.
        QVERIFY(raw->contains("\"productType\": \"" + QByteArray::number(productType) + "\""));
        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(std::get<DeviceInfo>(devices.first()), DeviceInfo(productType, QStringLiteral("4711"), name));
        // The delegate is shared, so a member left here would be signed in for the tests that
        // follow.
        AppDelegate::instance().setUserInfo(nullptr);
    }

    // Logout and forced re-login: the next member must neither upload nor get back the last one's steps.
    void deleteForgetsTheStoreAndTheAcceptedText()
    {
        TestEnv env;
        ScopedManualClock clock;
        UtilDevice &device = UtilDevice::sharedUtilDevice();
        // Pairing record, store file and accepted text are all put in place first. Without them
        // the checks after the deletion would pass with nothing deleted.
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(3, QStringLiteral("1"), QStringLiteral("xiaomi"))));
        device.addStepPeriodWithStartTime(QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("2026-12-14 08:00:00"), 10,
                                          QStringLiteral("ZRT-370D9C01BAD9"));
        device.savePedometerDataFile();
        AppDelegate::instance().setUpDataString(device.getPedometerDataForServer());
        QVERIFY(Documents::exists(QStringLiteral("pedometerInfo.plist")));
        device.deletePedometerDataFile();
        QVERIFY(!Documents::exists(QStringLiteral("DeviceInfo.plist")));
        QVERIFY(!Documents::exists(QStringLiteral("pedometerInfo.plist")));
        // Memory is checked apart from the files: steps left in the running store would go up
        // under the next member even with both files gone.
        QCOMPARE(device.getTodayTotalNumber(), 0);
        QCOMPARE(device.getPedometerDataForServer(), QStringLiteral("{}"));
        QVERIFY(AppDelegate::instance().upDataString().isNull());
        device.savePedometerDataFile(); // termination writes nothing of the last member back
        QCOMPARE(*Documents::read(QStringLiteral("pedometerInfo.plist")), QByteArray("{\n}\n"));
        device.deletePedometerDataFile(); // nothing there: no failure
    }

    void runningTotalsAreWrittenAndCoprocessorBatchesAnnounced()
    {
        TestEnv env;
        // The record below is dated 2026-12-14 and has to count as today's, so this clock must
        // stand on that day.
        ScopedManualClock clock;
        UtilDevice &device = UtilDevice::sharedUtilDevice();
        device.initPedometerData();
        int done = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("healthkitDataWorkingDone"),
                                                        [&](const Notification &) { ++done; });
        // An empty batch announces nothing and creates no file. Both checks come before the real
        // batch, because afterwards they could no longer tell the two apart.
        device.getHealthKitData({});
        QCOMPARE(done, 0);
        QVERIFY(!Documents::exists(QStringLiteral("pedometerInfo.plist")));
        const QVariantMap record{{QStringLiteral("date"), QStringLiteral("2026-12-14 08:10:00")}, {QStringLiteral("walkSteps"), 321}};
        device.getHealthKitData({record});
        QCOMPARE(done, 1);
        QCOMPARE(device.getTodayTotalNumber(), 321);
        QCOMPARE(device.getDataSourceByDate(clock->now()), QStringLiteral("IH-370D9C01BAD9-") + Device::uniqueGlobalDeviceIdentifier());
        device.initPedometerData();
        QCOMPARE(device.getTodayTotalNumber(), 321); // it reached the file
        device.deletePedometerDataFile();
    }

    // A reply whose yesterday carried a 5 MiB source tag removed the store file and left a store
    // too large to write: the steps counted after it were gone at the next start.
    void anOversizedReplyKeepsTheStoreAndTheStepsAfterIt()
    {
        PhoneEvening e;
        UtilDevice &device = e.device;
        // These ten steps give way to the reply's 30 for today, which is why the last total is 30
        // + 48 and not 88.
        e.count(QStringLiteral("08:00:00"), 10);
        device.savePedometerDataFile();

        // Builds one day of the service's reply. The upload time 1797206400 is 2026-12-14 08:00 in
        // Shanghai, before the records from 20:00 on, so those are not taken for steps the service
        // already has.
        const auto day = [](const QByteArray &ds, int pace, const QByteArray &hours) {
            return "{\"ds\":\"" + ds + "\",\"pace\":" + QByteArray::number(pace) + ",\"upload_time\":1797206400,\"hours\":{"
                + hours + "}}";
        };
        // Yesterday twice, first with the oversized tag; the day before a thousand times, its
        // half hour under keys that differ only in leading zeros.
        const QByteArray phone = PhoneEvening::kPhone.toLatin1();
        QByteArray info = "\"2026-12-14\":" + day(phone, 30, "\"0830\":30")
            + ",\"2026-12-13\":" + day(QByteArray(5 * 1024 * 1024, 'x'), 7, "\"0930\":7")
            + ",\"2026-12-13\":" + day(phone, 8, "\"0930\":8");
        for (int i = 0; i < 1000; ++i)
            info += ",\"2026-12-12\":" + day(phone, 5, "\"" + QByteArray(i % 20, '0') + "1030\":5");
        // Announced before the call, because Qt matches messages as they are logged and fails the
        // test if this one does not come. 5242880 is 5 × 1024 × 1024.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("source tag has 5242880 bytes")));
        device.saveThreeDaysInfoFromServer(*ReplyValue::parse("{\"info\":{" + info + "}}"));
        QVERIFY(Documents::exists(QStringLiteral("pedometerInfo.plist")));
        // The days stand as today, yesterday, the day before. Yesterday's 8 shows that the refused
        // first entry did not use up the day's place, and the single period that a thousand
        // repeats neither pile up nor add.
        const QList<StepDay> &days = device.store().days();
        QCOMPARE(days.size(), 3);
        QCOMPARE(days[1].total, 8);
        QCOMPARE(days[2].periods.size(), 1);
        QCOMPARE(days[2].periods[0].section, 1030);

        // The phone counts on, one record a step, and saves as the counter does.
        for (int i = 0; i < 48; ++i)
            e.count(QStringLiteral("20:%1:00").arg(i, 2, 10, QLatin1Char('0')), 1);
        device.savePedometerDataFile();
        // 16 KiB holds three small days with ease, but not a remnant of the 5 MiB tag or of a
        // thousand repeated days.
        QVERIFY(QFileInfo(Documents::path(QStringLiteral("pedometerInfo.plist"))).size() < 16 * 1024);
        device.initPedometerData(); // the next start
        QCOMPARE(device.getTodayTotalNumber(), 30 + 48);
        // 20:00 less 57600 s is 04:00 of the same date, yet yesterday's 8 is expected: this lookup
        // does not answer for the date part of its argument.
        QCOMPARE(device.getTotalNumberByDate(e.clock->now().addSecs(-57600)), 8);
        device.deletePedometerDataFile();
    }

    // A write that failed once was never tried again until the counter's next save.
    void aFailedSaveIsLoggedAndTriedAgainAtTheNextChange()
    {
        PhoneEvening e;
        UtilDevice &device = e.device;
        const QString file = Documents::path(QStringLiteral("pedometerInfo.plist"));
        // A folder in the file's place: no write can replace it, not even root's.
        QVERIFY(QDir().mkpath(file + QStringLiteral("/held")));
        e.count(QStringLiteral("08:00:00"), 10);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be written")));
        device.savePedometerDataFile();
        device.savePedometerDataFile(); // told once for a run of failures
        QVERIFY(QFileInfo(file).isDir());

        QVERIFY(QDir(file).removeRecursively());
        e.count(QStringLiteral("08:01:00"), 1);
        // A second store reads the file, so the check sees the disk and not the shared device's
        // memory. 11 is the 10 whose save failed plus the 1 whose arrival set off the new attempt.
        PedometerStore onDisk;
        onDisk.load();
        QCOMPARE(onDisk.todayTotal(), 11);
        // Written again: a record waits in memory for the counter's save, as before.
        e.count(QStringLiteral("08:02:00"), 1);
        onDisk.load();
        QCOMPARE(onDisk.todayTotal(), 11);
        QCOMPARE(device.getTodayTotalNumber(), 12);
        device.deletePedometerDataFile();
    }

    void uploadCheckComparesDayMapWithAcceptedText()
    {
        TestEnv env;
        UtilDevice &device = UtilDevice::sharedUtilDevice();
        device.setPedometerData({});
        AppDelegate::instance().setUpDataString(QString());
        // Right after launch nothing was accepted yet: even an empty store counts as waiting.
        QCOMPARE(device.getPedometerDataForServer(), QStringLiteral("{}"));
        // The answer is true when the store's text equals the accepted one, that is when nothing
        // waits: a null text against {} gives false, {} against {} gives true.
        QVERIFY(!device.isUploadNewData());
        AppDelegate::instance().setUpDataString(QStringLiteral("{}"));
        QVERIFY(device.isUploadNewData());

        const QVariantMap period{{QStringLiteral("section"), 930}, {QStringLiteral("number"), 120}, {QStringLiteral("time"), 1}};
        // The empty serviceHours says that the service's figures are known and are none. Without
        // that field the day would be held back from the upload text.
        const QVariantMap day{{QStringLiteral("date"), QStringLiteral("20261214")},
                              {QStringLiteral("source"), QStringLiteral("ZRT-370D9C01BAD9")},
                              {QStringLiteral("total"), 120},
                              {QStringLiteral("serviceHours"), QVariantMap()},
                              {QStringLiteral("period"), QVariantList{period}}};
        // Fifty steps without a source tag: the day stays out, so the expected text names one date
        // of the two.
        const QVariantMap noSource{{QStringLiteral("date"), QStringLiteral("20261213")},
                                   {QStringLiteral("source"), QString()},
                                   {QStringLiteral("total"), 50}};
        device.setPedometerData({{QStringLiteral("steps"), QVariantList{day, noSource}}});
        const QString expected = QStringLiteral("{\"2026-12-14\":{\"ds\":\"ZRT-370D9C01BAD9\",\"hours\":{\"0930\":120}}}");
        QCOMPARE(device.getPedometerDataForServer(), expected);
        QVERIFY(!device.isUploadNewData());
        AppDelegate::instance().setUpDataString(expected);
        QVERIFY(device.isUploadNewData());
        device.setPedometerData({});
        AppDelegate::instance().setUpDataString(QString());
    }

    void crashLogRoundTrip()
    {
        TestEnv env;
        UtilDevice &device = UtilDevice::sharedUtilDevice();
        QVERIFY(!device.isExsitCrashLog());
        QVERIFY(!device.getCrashLog());
        device.saveCrashLog(std::nullopt);
        QVERIFY(!device.isExsitCrashLog());
        const QVariantMap log{{QStringLiteral("name"), QStringLiteral("crash")}, {QStringLiteral("reason"), QStringLiteral("x")}};
        device.saveCrashLog(log);
        QVERIFY(device.isExsitCrashLog());
        QCOMPARE(device.getCrashLog(), log);
        // A file cut off in the middle is present, but reading it gives no log rather than half of
        // one.
        QVERIFY(Documents::write(QStringLiteral("crashLog.plist"), "{\"name\":"));
        QVERIFY(!device.getCrashLog());
        device.deleteCrashLog();
        QVERIFY(!device.isExsitCrashLog());
    }

    void bleLibraryStartsOnce()
    {
        int made = 0;
        QObject manager;
        // The factory captures locals by reference and hands out a manager that lives in this
        // function, so it has to be cleared before the function returns.
        UtilDevice::setVandryManagerFactory([&]() -> QObject * { ++made; return &manager; });
        UtilDevice &device = UtilDevice::sharedUtilDevice();
        device.initVandrySDK();
        device.initVandrySDK();
        QCOMPARE(made, 1);
        QCOMPARE(device.vdDeviceManager(), &manager);
        // Clearing the factory also makes the device forget its manager, or it would keep a
        // pointer to a destroyed object and the next start would find one already made.
        UtilDevice::setVandryManagerFactory({});
        QVERIFY(!device.vdDeviceManager());
    }

    // The dev setting puts the library's own manager on a simulated band that pairs as a real one.
    void simulatedBackendPairsItsBand()
    {
        TestEnv env;
        ScopedManualClock clock;
        // The setting is needed while the manager is being made: set before initVandrySDK, emptied
        // straight after, so that no later test gets the simulated band by accident.
        Config::instance().setValue(QStringLiteral("ble/backend"), QStringLiteral("simulated"));
        UtilDevice &device = UtilDevice::sharedUtilDevice();
        device.initVandrySDK();
        Config::instance().setValue(QStringLiteral("ble/backend"), QString());
        auto *manager = qobject_cast<VDBLEDeviceManager *>(device.vdDeviceManager());
        QVERIFY(manager);
        QVERIFY(qobject_cast<ble::SimCentral *>(manager->bleConnector()->central()));
        // Nothing of the machine's stack was made first (it logs a missing adapter on every start).
        QVERIFY(manager->findChildren<ble::QtCentral *>().isEmpty());
        QVERIFY(SimulatedBand::band());
        QVERIFY(!SimulatedBand::band()->isPaired());
        QCOMPARE(SimulatedBand::band()->packets().size(), 48);
        QList<QVariant> paired;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("pairBluetoothDevice"),
                                                        [&](const Notification &n) { paired << n.object; });
        device.searchBluetoothDevice(2);
        // Time moves by hand, 5 ms a round and at most 2000 × 5 ms = 10 s, and stops at the first
        // notice. The bound turns a pairing that never comes into a failed comparison instead of
        // an endless loop.
        for (int i = 0; i < 2000 && paired.isEmpty(); ++i)
            clock->advance(std::chrono::milliseconds(5));
        QCOMPARE(paired, QList<QVariant>{1});
        QVERIFY(SimulatedBand::band()->isPaired());
        QCOMPARE(UtilDevice::getPairDevices().size(), 1);
        UtilDevice::setVandryManagerFactory({}); // forgets the manager for the next test
    }
};

// The .moc include below has to stay: the Q_OBJECT class is defined in a .cpp, so its generated
// code is compiled in from here.
KORVANE_TEST_GUILESS_MAIN(TestUtilDevice)
#include "tst_utildevice.moc"
