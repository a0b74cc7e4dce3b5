/*
 * Tests how the bound device, either a band or an account, is kept on disk, and how the shared
 * UtilDevice turns band events into booked steps. The record goes to a JSON file while its
 * password or uuid is held apart in the SecretStore, so the tests look at the raw file as well as
 * the parsed result. The link tests either call the bleManager callbacks directly or drive a
 * simulated band through the manager of a LinkRig, and DevicePosts logs the notifications in
 * order. UtilDevice is shared between tests, so init() clears the data folder and then sets up the
 * step data again. A LinkRig must exist before initVandrySDK(), because it supplies the manager.
 */
#include "blelib/codec/vdformatconverter.h"
#include "blelib/manager/vdbledevicemanager.h"
#include "platform/ble/simcentral.h"
#include "platform/documents.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/secretstore.h"
#include "platform/settings.h"
#include "shell/client/replyvalue.h"
#include "steps/device/utildevice.h"
#include "support/filesizelimit.h"
#include "platform/ble/simpedometerband.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>


namespace {
const QString kFile = QStringLiteral("DeviceInfo.plist");

// A band with nine fields filled in, password included. The fields left unset matter too: the
// round-trip test expects them back as the text "(null)", so setting another one here changes what
// that test must expect.
VDDeviceInfoPtr band(const QString &id = QStringLiteral("A1B2C3"))
{
    auto device = std::make_shared<VDDeviceInfo>();
    device->setDeviceId(id);
    device->setDeviceName(QStringLiteral("VX-Band"));
    device->setBroadcastId(QStringLiteral("0A1B2C3D"));
    device->setPreparePair(true);
    device->setDeviceType(4);
    device->setSupportDownloadInfoFeature(3);
    device->setMaxUserQuantity(1);
    device->setDeviceUserNumber(2);
    device->setPassword(QStringLiteral("D4C3B2A1"));
    return device;
}

// The file holds an array, and the record is its first element. A missing or malformed file gives
// an empty object, so a test then fails on a comparison and does not crash.
QJsonObject fileEntry()
{
    return QJsonDocument::fromJson(Documents::read(kFile).value_or(QByteArray())).array().first().toObject();
}

/// Everything the device link posts, as "name object".
struct DevicePosts
{
    // The callbacks capture this, so the object has to stay where it was built; its QObject member
    // already rules out copies. Create it after the set-up steps whose posts should stay out of
    // the log.
    DevicePosts()
    {
        for (const char *name : {"pairBluetoothDevice", "pedometerDataWorkingBegin", "pedometerDataWorkingFailed",
                                 "pedometerDataWorkingDone", "updateDeviceTime"}) {
            NotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(name), [this](const Notification &n) {
                // A post without an object would end in a space; trimming it leaves the bare name,
                // such as "pedometerDataWorkingDone".
                log << (n.name + QLatin1Char(' ') + n.object.toString()).trimmed();
            });
        }
    }
    QObject observer;
    QStringList log;
};

// The steps are a running total for the day up to that time, not the steps since the last record.
VDPedometerData measurement(const char *date, qint64 steps)
{
    VDPedometerData data;
    data.setDate(QString::fromLatin1(date));
    data.setWalkSteps(steps);
    return data;
}
/// The device link on a manager of its own over a simulated central, in virtual time.
struct LinkRig
{
    // The factory hands out the address of a member, so it is cleared again in the destructor;
    // otherwise it would go on returning a manager that no longer exists.
    LinkRig() { UtilDevice::setVandryManagerFactory([this]() -> QObject * { return &manager; }); }
    ~LinkRig() { UtilDevice::setVandryManagerFactory({}); }
    // The factory holds this rig's this pointer, so a copy would not be the rig the link works
    // with.
    LinkRig(const LinkRig &) = delete;
    LinkRig &operator=(const LinkRig &) = delete;

    // Moves the clock in 5 ms steps, so a total that is no multiple of 5 is rounded up: 100 ms
    // takes 20 steps, 7 ms would take two and end at 10 ms.
    void run(std::chrono::milliseconds total)
    {
        for (auto done = std::chrono::milliseconds(0); done < total; done += std::chrono::milliseconds(5))
            clock->advance(std::chrono::milliseconds(5));
    }
    /// A band's day so far: three half-hourly running totals, 250 steps at last.
    static QList<QByteArray> threeHalfHours()
    {
        // Minutes after midnight on 14 December 2026, turned into the band's time stamp: 30 gives
        // 00:30 and 60 gives 01:00. QTime wraps at 24 hours, so 1440 would land on 00:00 of the
        // same day.
        const auto at = [](int minutes) {
            return quint32(VDFormatConverter::utcOfWallClock(QDateTime(QDate(2026, 12, 14), QTime(0, 0).addSecs(minutes * 60))));
        };
        // The totals grow from 100 over 160 to 250, so a full sync must book 250 steps and not
        // their sum of 510. A sync broken off after the first packet books 100.
        return {SimPedometerBand::pedometerPacket(100, at(0)), SimPedometerBand::pedometerPacket(160, at(30)),
                SimPedometerBand::pedometerPacket(250, at(60))};
    }

    // The order of these members matters. The manager is built on the address of the central, so
    // the central comes first; destruction runs backwards, so the manager goes before the central
    // and the clock goes last.
    ScopedManualClock clock;
    ble::SimCentral central;
    VDBLEDeviceManager manager{&central};
};
} // namespace

class TestBoundDeviceRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before each test function and each data row. The data folder is reset
    // first, so that the step data is set up again from an empty folder and not from the files of
    // the test before.
    void init()
    {
        m_env.resetData();
        UtilDevice::sharedUtilDevice().initPedometerData();
    }

    void bandKeepsEveryFieldAndItsPasswordApart()
    {
        QVERIFY(UtilDevice::writeObject(band()));
        const QByteArray raw = *Documents::read(kFile);
        // Searches the raw bytes, so the password would be noticed under whatever key it had been
        // written.
        QVERIFY(!raw.contains("D4C3B2A1"));
        const QJsonObject entry = fileEntry();
        QCOMPARE(entry.size(), 18); // the nineteen keys but the password
        QCOMPARE(entry.value(QStringLiteral("deviceSn")), QJsonValue(QStringLiteral("(null)")));
        QCOMPARE(entry.value(QStringLiteral("preparePair")), QJsonValue(QStringLiteral("1")));
        QCOMPARE(entry.value(QStringLiteral("deviceUserNumber")), QJsonValue(QStringLiteral("2")));
        QCOMPARE(entry.value(QStringLiteral("productType")), QJsonValue(QStringLiteral("1")));
        // Numbers and flags are stored as text too, as with preparePair, which is "1" and not
        // true. Code that reads the file must not expect JSON numbers or booleans.
        for (const QJsonValue &value : entry)
            QVERIFY(value.isString());

        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), 1);
        const VDDeviceInfoPtr read = std::get<VDDeviceInfoPtr>(devices.first());
        QCOMPARE(read->propertyDictionary().value(QStringLiteral("deviceSn")).toString(), QStringLiteral("(null)"));
        // The expected result is a fresh band() with its nine unset fields replaced by "(null)".
        // An unset field therefore does not come back empty, and code that tests for emptiness has
        // to allow for this text.
        QVariantMap expected = band()->propertyDictionary();
        expected[QStringLiteral("deviceSn")] = QStringLiteral("(null)");
        for (const QString &key : {QStringLiteral("modelNumber"), QStringLiteral("protocolType"), QStringLiteral("softwareVersion"),
                                   QStringLiteral("hardwareVersion"), QStringLiteral("firmwareVersion"),
                                   QStringLiteral("manufactureName"), QStringLiteral("systemId"),
                                   QStringLiteral("peripheralIdentifier")})
            expected[key] = QStringLiteral("(null)");
        QCOMPARE(read->propertyDictionary(), expected);
        // The password is absent from the file, so this value can come back only through the
        // separate secret.
        QCOMPARE(read->password(), QStringLiteral("D4C3B2A1"));
    }

    void accounts_data()
    {
        QTest::addColumn<int>("productType");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("readBack");
        QTest::addColumn<QString>("nameReadBack");
        QTest::newRow("xiaomi") << 3 << "xiaomi" << 3 << "xiaomi";
        QTest::newRow("misfit") << 4 << "misfit" << 4 << "misfit";
        QTest::newRow("pedometer app") << 5 << "jibuqi" << 5 << "jibuqi";
        // Kind 9 is none of the known ones and falls back to 2, while its name and uuid are kept.
        QTest::newRow("any other kind is another device") << 9 << "x" << 2 << "x";
        QTest::newRow("no name is the text (null)") << 3 << QString() << 3 << "(null)";
    }
    void accounts()
    {
        QFETCH(int, productType);
        QFETCH(QString, name);
        QFETCH(int, readBack);
        QFETCH(QString, nameReadBack);
        QVERIFY(UtilDevice::writeObject(DeviceInfo(productType, QStringLiteral("token-123"), name)));
        QVERIFY(!Documents::read(kFile)->contains("token-123"));
        // The kind is already changed before it reaches the file: a record made with 9 is stored
        // as "2", so the fallback does not wait for the next read.
        QCOMPARE(fileEntry().value(QStringLiteral("productType")), QJsonValue(QString::number(readBack)));
        QCOMPARE(fileEntry().value(QStringLiteral("brodcastName")), QJsonValue(nameReadBack));
        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), 1);
        // Compares the whole value, so the uuid, which the file does not hold, must have been
        // joined to the record again on reading.
        QCOMPARE(std::get<DeviceInfo>(devices.first()), DeviceInfo(readBack, QStringLiteral("token-123"), nameReadBack));
    }

    void anAccountReplacesABandAndItsPassword()
    {
        QVERIFY(UtilDevice::writeObject(band()));
        QVERIFY(UtilDevice::writeObject(DeviceInfo(3, QStringLiteral("code"), QStringLiteral("xiaomi"))));
        QCOMPARE(QJsonDocument::fromJson(*Documents::read(kFile)).array().size(), 1);
        QCOMPARE(fileEntry().value(QStringLiteral("brodcastName")), QJsonValue(QStringLiteral("xiaomi")));
        // The band's password went with its record: a band file found now has none.
        QVERIFY(Documents::write(kFile, "[{\"productType\":\"1\",\"deviceId\":\"A1\"}]"));
        // The file written above has no password key, so a password found here could come only
        // from a secret left behind by the first band.
        QVERIFY(std::get<VDDeviceInfoPtr>(UtilDevice::getPairDevices().first())->password().isEmpty());
        QVERIFY(UtilDevice::removeDevicePlist());
        QVERIFY(UtilDevice::getPairDevices().isEmpty());
        // The record is already gone, so a second removal has nothing to delete and reports false.
        QVERIFY(!UtilDevice::removeDevicePlist());
    }

    void clearTextSecretsMoveIntoTheSecretStore_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("storeWritable");
        // Both files carry their secret in clear text: a band (kind 1) under "password", an
        // account (kind 4) under "uuid". Reading them has to work and also move the secret.
        const QByteArray bandFile("[{\"productType\":\"1\",\"deviceId\":\"A1\",\"password\":\"0A0B0C0D\"}]");
        const QByteArray accountFile("[{\"productType\":\"4\",\"brodcastName\":\"misfit\",\"uuid\":\"tok\"}]");
        QTest::newRow("a band's password") << bandFile << QStringLiteral("0A0B0C0D") << true;
        QTest::newRow("an account's uuid") << accountFile << QStringLiteral("tok") << true;
        // The band would otherwise be handed to the library without its password.
        QTest::newRow("a band's password, the SecretStore not writable") << bandFile << QStringLiteral("0A0B0C0D") << false;
        QTest::newRow("an account's uuid, the SecretStore not writable") << accountFile << QStringLiteral("tok") << false;
    }
    void clearTextSecretsMoveIntoTheSecretStore()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, secret);
        QFETCH(bool, storeWritable);
        QVERIFY(Documents::write(kFile, file));
        // Other items make the SecretStore file larger than the limit below.
        QVERIFY(SecretStore::setSecret(QStringLiteral("test.filler"), QString(8000, QLatin1Char('f'))));
        // Held in an optional so that the limit exists just for the rows that need it, yet lasts
        // through both reads below. The filler is stored before it, since that write would fail
        // under the limit.
        std::optional<FileSizeLimit> limit;
        if (!storeWritable) {
            // The filler alone has 8000 characters, so the SecretStore file cannot be rewritten
            // within 4000 bytes, whereas the short record file still fits.
            limit.emplace(4000);
            QVERIFY(limit->isSet());
        }
        for (int pass = 0; pass < 2; ++pass) { // the second read finds the secret where the first put it
            const auto devices = UtilDevice::getPairDevices();
            QCOMPARE(devices.size(), 1);
            // The record is a variant, and std::get throws on the wrong alternative, so the kind
            // is checked before the secret is fetched.
            const QString read = UtilDevice::isOwnBleDevice(devices.first())
                ? std::get<VDDeviceInfoPtr>(devices.first())->password()
                : std::get<DeviceInfo>(devices.first()).uuid();
            QCOMPARE(read, secret);
            // Moved out of the file, or left in it while it has nowhere else to go.
            QCOMPARE(Documents::read(kFile)->contains(secret.toUtf8()), !storeWritable);
        }
    }

    // A write that fails leaves the old record and its secret as they were, and says so.
    // Files are cut short by a file-size limit, which holds for root too.
    void aFailedWriteKeepsTheOldRecordAndSecrets_data()
    {
        QTest::addColumn<int>("fileSizeLimit"); // 0: no limit, no device
        QTest::newRow("no device") << 0;
        // The limits pick the write that fails. At 200 bytes the band's record is itself too long;
        // at 4000 the record fits, but the SecretStore file with its filler does not.
        QTest::newRow("the record file cannot be written") << 200;
        QTest::newRow("the secrets cannot be written") << 4000;
    }
    void aFailedWriteKeepsTheOldRecordAndSecrets()
    {
        QFETCH(int, fileSizeLimit);
        const DeviceInfo old(4, QStringLiteral("tok"), QStringLiteral("misfit"));
        QVERIFY(UtilDevice::writeObject(old));
        // Other items make the SecretStore file larger than any record file.
        QVERIFY(SecretStore::setSecret(QStringLiteral("test.filler"), QString(8000, QLatin1Char('f'))));
        // Taken before the failing write, so the comparison below covers the file byte for byte
        // and not just its parsed fields.
        const QByteArray oldFile = *Documents::read(kFile);
        bool written = true;
        if (fileSizeLimit == 0) {
            written = UtilDevice::writeObject(noBand());
        } else {
            // The braces are needed: with parentheses this line would declare a function and set
            // no limit. The limit ends with this block, so the checks below run without it.
            const FileSizeLimit sizeLimit{rlim_t(fileSizeLimit)};
            QVERIFY(sizeLimit.isSet());
            written = UtilDevice::writeObject(band());
        }
        QVERIFY(!written);
        QCOMPARE(*Documents::read(kFile), oldFile);
        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), 1);
        // The uuid is part of this comparison, so the old secret must have survived along with the
        // old file.
        QCOMPARE(std::get<DeviceInfo>(devices.first()), old);
        // The new band's password must not stay behind in the store either, whichever of the two
        // writes failed.
        QVERIFY(!Documents::readFile(SecretStore::filePath(), 1 << 20).value_or(QByteArray()).contains("D4C3B2A1"));
    }

    void pairingResults()
    {
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        DevicePosts posted;
        QVERIFY(UtilDevice::writeObject(DeviceInfo(3, QStringLiteral("code"), QStringLiteral("xiaomi"))));
        // The shared link may still hold a device from an earlier test, so a failed pairing is
        // checked against this value and not against null.
        const VDDeviceInfoPtr before = link.deviceInfo();
        link.bleManagerDidPairedResults(nullptr, 2); // failed or timed out
        QCOMPARE(posted.log, QStringList{"pairBluetoothDevice 0"});
        QCOMPARE(link.deviceInfo(), before);
        QVERIFY(std::holds_alternative<DeviceInfo>(UtilDevice::getPairDevices().first()));

        const VDDeviceInfoPtr paired = band();
        link.bleManagerDidPairedResults(paired, 1);
        link.bleManagerDidPairedResults(paired, 1); // the band already bound: written again
        QCOMPARE(posted.log, (QStringList{"pairBluetoothDevice 0", "pairBluetoothDevice 1", "pairBluetoothDevice 1"}));
        // Compares pointers: the link keeps the very object it was given. The record read from the
        // file is a new object, which is why the next check compares ids.
        QCOMPARE(link.deviceInfo(), paired);
        QCOMPARE(std::get<VDDeviceInfoPtr>(UtilDevice::getPairDevices().first())->deviceId(), paired->deviceId());
    }

    void aBandSyncIsMergedWhenTheBandDisconnects()
    {
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(21, 5), QTimeZone("Asia/Shanghai")));
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        link.bleManagerDidPairedResults(band(), 1);
        DevicePosts posted;
        // The test drives three states: 1 posts the beginning of a sync, 2 a failure, and 3, the
        // disconnection, merges the collected records and posts that the work is done.
        link.bleManagerDidConnectStateChange(1, QStringLiteral("0A1B2C3D"));
        link.bleManagerDidReceivePedometerMeasuredData(measurement("2026-12-14 08:10:00", 300));
        link.bleManagerDidReceivePedometerMeasuredData(measurement("2026-12-14 09:10:00", 900));
        link.bleManagerDidConnectStateChange(2, QStringLiteral("0A1B2C3D")); // a failed connection keeps them
        link.bleManagerDidReceivePedometerMeasuredData(measurement("2026-12-14 10:10:00", 1000));
        QCOMPARE(link.vandryPedometerArray().size(), 3);
        // Collecting books nothing. The steps count only once the band disconnects, so code that
        // reads the day's total during a sync still sees the old one.
        QCOMPARE(link.getTodayTotalNumber(), 0);
        link.bleManagerDidConnectStateChange(3, QStringLiteral("0A1B2C3D"));
        // The totals 300, 900 and 1000 are readings of one growing count, so the day gets 1000 and
        // not 2200.
        QCOMPARE(link.getTodayTotalNumber(), 1000);
        QCOMPARE(link.getDataSourceByDate(clock->now()), QStringLiteral("VX-A1B2C3"));
        QVERIFY(link.vandryPedometerArray().isEmpty());
        QCOMPARE(posted.log, (QStringList{"pedometerDataWorkingBegin", "pedometerDataWorkingFailed", "pedometerDataWorkingDone",
                                          "updateDeviceTime 12-14 21:05"}));
        QCOMPARE(Settings::standard().stringValue(QStringLiteral("UPDATE_DEVICE_TIME_VANDRY")), QStringLiteral("12-14 21:05"));
        // A second store loaded from disk shows that the merge was written out and not just held
        // in memory.
        PedometerStore file;
        file.load();
        QCOMPARE(file.todayTotal(), 1000);
        link.bleManagerDidConnectStateChange(3, QStringLiteral("0A1B2C3D"));
        QCOMPARE(posted.log.size(), 4); // nothing new: nothing posted
    }

    void collectedRecordsGoWithTheirBand()
    {
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        link.bleManagerDidPairedResults(band(QStringLiteral("FIRST")), 1);
        link.bleManagerDidReceivePedometerMeasuredData(measurement("2026-12-14 08:10:00", 300));
        // Pairing the same band again keeps what it has sent. The device id decides: the next
        // pairing, with another id, drops the records, so they cannot be booked under the wrong
        // band.
        link.bleManagerDidPairedResults(band(QStringLiteral("FIRST")), 1);
        QCOMPARE(link.vandryPedometerArray().size(), 1);
        link.bleManagerDidPairedResults(band(QStringLiteral("SECOND")), 1);
        QVERIFY(link.vandryPedometerArray().isEmpty());
        link.bleManagerDidReceivePedometerMeasuredData(measurement("2026-12-14 08:10:00", 300));
        UtilDevice::removeDevicePlist();
        QVERIFY(link.vandryPedometerArray().isEmpty());
    }

    void aBandFoundBySearchIsPairedAndSynced()
    {
        LinkRig rig;
        SimPedometerBand band;
        rig.central.addPeripheral(&band);
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        DevicePosts posted;
        link.searchBluetoothDevice(2); // no manager yet: nothing
        rig.run(std::chrono::milliseconds(100));
        QVERIFY(posted.log.isEmpty());
        link.initVandrySDK();
        link.searchBluetoothDevice(2);
        rig.run(std::chrono::seconds(2));
        QCOMPARE(posted.log, QStringList{"pairBluetoothDevice 1"});
        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), 1);
        const VDDeviceInfoPtr bound = std::get<VDDeviceInfoPtr>(devices.first());
        QCOMPARE(bound->deviceId(), link.deviceInfo()->deviceId());
        QVERIFY(!bound->password().isEmpty());
        QVERIFY(!Documents::read(kFile)->contains(bound->password().toUtf8()));

        band.setPackets(LinkRig::threeHalfHours());
        // The band stays silent after its sync, so it is not found a second time and the log below
        // holds exactly one sync.
        band.setAdvertiseAfterSync(false);
        link.startDataReceive();
        rig.run(std::chrono::seconds(1));
        link.stopDataReceive();
        QCOMPARE(posted.log, (QStringList{"pairBluetoothDevice 1", "pedometerDataWorkingBegin", "pedometerDataWorkingDone",
                                          "updateDeviceTime 12-14 09:00"}));
        QCOMPARE(link.getTodayTotalNumber(), 250);
        QCOMPARE(link.getDataSourceByDate(rig.clock->now()), "VX-" + bound->deviceId());
        // The band was declared after the rig and is destroyed before it, so it is taken out
        // first; the central would otherwise be left with a pointer to a dead object.
        rig.central.removePeripheral(&band);
    }

    void aBandNotReadyToPairIsOnlyRemembered()
    {
        LinkRig rig;
        SimPedometerBand normal(QStringLiteral("A0001"));
        // A band that is already paired adds these eight digits to its name, which gives the name
        // expected below: "A0001" followed by "0A0A0A0A".
        normal.setPaired(QStringLiteral("0A0A0A0A"));
        rig.central.addPeripheral(&normal);
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        link.initVandrySDK();
        DevicePosts posted;
        link.searchBluetoothDevice(3);
        rig.run(std::chrono::milliseconds(100));
        QVERIFY(link.deviceInfo());
        QCOMPARE(link.deviceInfo()->deviceName(), QStringLiteral("A00010A0A0A0A"));
        QVERIFY(posted.log.isEmpty());
        QCOMPARE(rig.manager.currentWorkStatus(), 1); // still searching

        // The next band found replaces it, and this one is ready: it is paired.
        SimPedometerBand ready(QStringLiteral("B0002"));
        // The first band goes before the second arrives, so the next one found can only be the
        // band that is ready to pair.
        rig.central.removePeripheral(&normal);
        rig.central.addPeripheral(&ready);
        rig.run(std::chrono::seconds(2));
        QCOMPARE(posted.log, QStringList{"pairBluetoothDevice 1"});
        QCOMPARE(std::get<VDDeviceInfoPtr>(UtilDevice::getPairDevices().first())->deviceName(), QStringLiteral("B0002"));
        QCOMPARE(normal.connectionCount(), 0);
        rig.central.removePeripheral(&ready);
    }

    void withoutABoundBandNoSyncStarts_data()
    {
        QTest::addColumn<bool>("accountBound");
        QTest::newRow("nothing bound") << false;
        QTest::newRow("an account bound") << true;
    }
    void withoutABoundBandNoSyncStarts()
    {
        QFETCH(bool, accountBound);
        LinkRig rig;
        if (accountBound)
            QVERIFY(UtilDevice::writeObject(DeviceInfo(3, QStringLiteral("code"), QStringLiteral("xiaomi"))));
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        link.initVandrySDK();
        // An earlier test may have left a device in the link, so the check is that it does not
        // change, not that it is null.
        const VDDeviceInfoPtr before = link.deviceInfo();
        link.startDataReceive();
        QCOMPARE(rig.manager.currentWorkStatus(), 0);
        QVERIFY(rig.manager.enableMeasureDeviceMap().isEmpty());
        QCOMPARE(link.deviceInfo(), before);
    }

    void aFailedConnectionKeepsTheRecords()
    {
        LinkRig rig;
        SimPedometerBand band;
        rig.central.addPeripheral(&band);
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        link.initVandrySDK();
        link.searchBluetoothDevice(2);
        rig.run(std::chrono::seconds(2));
        QCOMPARE(UtilDevice::getPairDevices().size(), 1);

        // The band hangs up after its first record and then refuses to connect again: what
        // came before the break is booked at the disconnection, the failures lose nothing.
        DevicePosts posted;
        band.setPackets(LinkRig::threeHalfHours());
        band.setDropAt(SimPedometerBand::Step::Packets);
        link.startDataReceive();
        // Single milliseconds, so that the loop stops as soon as the first record is in. With
        // coarser steps the disconnection could already have emptied the array again, and the loop
        // would miss it. The bound of 2000 ends it if no record arrives.
        for (int ms = 0; ms < 2000 && link.vandryPedometerArray().isEmpty(); ++ms)
            rig.clock->advance(std::chrono::milliseconds(1));
        // Set while the first connection is still being handled, so that the later attempt to
        // connect meets the refusal.
        band.setConnectBehaviour(ble::SimPeripheral::ConnectBehaviour::Refuse);
        // The band rests until the scan restarts a minute after its last sync.
        for (int ms = 0; ms < 65000 && !posted.log.contains(QStringLiteral("pedometerDataWorkingFailed")); ms += 5)
            rig.clock->advance(std::chrono::milliseconds(5));
        QCOMPARE(posted.log, (QStringList{"pedometerDataWorkingBegin", "pedometerDataWorkingDone", "updateDeviceTime 12-14 09:00",
                                          "pedometerDataWorkingFailed"}));
        // Only the first packet arrived before the break, and its total was 100.
        QCOMPARE(link.getTodayTotalNumber(), 100);
        PedometerStore file;
        file.load();
        QCOMPARE(file.todayTotal(), 100);

        // In reach again: the next sync brings the whole day.
        band.setConnectBehaviour(ble::SimPeripheral::ConnectBehaviour::Accept);
        band.setAdvertiseAfterSync(false);
        rig.run(std::chrono::seconds(70));
        link.stopDataReceive();
        // The sync that broke off is not counted here, though it did post that the work was done;
        // that is why the log holds two such posts for one completed sync.
        QCOMPARE(band.syncsCompleted(), 1);
        QCOMPARE(posted.log.filter(QStringLiteral("pedometerDataWorkingDone")).size(), 2);
        QVERIFY(link.vandryPedometerArray().isEmpty());
        // The full sync raises the day from 100 to 250. Adding the two would give 350, so repeated
        // syncs of a day must not pile up.
        QCOMPARE(link.getTodayTotalNumber(), 250);
        rig.central.removePeripheral(&band);
    }

    void aBandWithAnEightCharacterNameFoundBySearchSyncs()
    {
        LinkRig rig;
        // A band paired before whose advertised name is 8 characters: the mode digit and 7 more.
        SimPedometerBand band{QString()};
        band.setPaired(QStringLiteral("401A0B7"));
        rig.central.addPeripheral(&band);
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        link.initVandrySDK();
        link.searchBluetoothDevice(1);
        rig.run(std::chrono::milliseconds(100));
        // This band is not ready to pair, so finding it does not end the search; it is stopped
        // here before data is received.
        link.stopSearch();
        const VDDeviceInfoPtr found = link.deviceInfo();
        QVERIFY(found);
        QVERIFY(!found->preparePair());
        // So short a name leaves a single character as the broadcast id. The sync further down
        // must still recognise the band by it.
        QCOMPARE(found->broadcastId(), QStringLiteral("7"));
        // Bound with what its pairing gave: its id and password.
        found->setDeviceId(QStringLiteral("B7B7B7B7B7B7"));
        // The simulated band holds its password as a number, while the record wants it as
        // hexadecimal text.
        found->setPassword(VDFormatConverter::uint32toHexString(band.password()));
        QVERIFY(UtilDevice::writeObject(found));

        DevicePosts posted;
        band.setPackets(LinkRig::threeHalfHours());
        band.setAdvertiseAfterSync(false);
        link.startDataReceive();
        rig.run(std::chrono::seconds(1));
        link.stopDataReceive();
        QCOMPARE(band.syncsCompleted(), 1);
        QCOMPARE(posted.log, (QStringList{"pedometerDataWorkingBegin", "pedometerDataWorkingDone", "updateDeviceTime 12-14 09:00"}));
        // The source is named after the id set above, not after the name the band advertises.
        QCOMPARE(link.getDataSourceByDate(rig.clock->now()), QStringLiteral("VX-B7B7B7B7B7B7"));
        QCOMPARE(link.getTodayTotalNumber(), 250);
        rig.central.removePeripheral(&band);
    }

    void theBandsStampIsInTheDevicesTimeZone_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("Asia/Shanghai") << "Asia/Shanghai" << "12-15 00:05";
        QTest::newRow("America/New_York") << "America/New_York" << "12-14 11:05";
    }
    void theBandsStampIsInTheDevicesTimeZone()
    {
        QFETCH(QString, zone);
        QFETCH(QString, stamp);
        // The start is 16:05 UTC. Shanghai is 8 hours ahead, which gives 00:05 on the 15th; New
        // York is 5 hours behind in December, which gives 11:05 on the 14th.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(16, 5), QTimeZone::utc()), QTimeZone(zone.toLatin1()));
        DevicePosts posted;
        UtilDevice::sharedUtilDevice().updateDeviceTime();
        QCOMPARE(posted.log, QStringList{"updateDeviceTime " + stamp});
        QCOMPARE(Settings::standard().stringValue(QStringLiteral("UPDATE_DEVICE_TIME_VANDRY")), stamp);
    }

    void accountStampsFollowTheBoundKind_data()
    {
        QTest::addColumn<int>("productType");
        QTest::addColumn<QString>("key");
        QTest::newRow("xiaomi") << 3 << "UPDATE_DEVICE_TIME_XIAOMI";
        QTest::newRow("misfit") << 4 << "UPDATE_DEVICE_TIME_MISFIT";
        QTest::newRow("pedometer app") << 5 << "UPDATE_DEVICE_TIME_JIBUQI";
        QTest::newRow("another device") << 2 << QString();
        QTest::newRow("nothing bound") << 0 << QString();
    }
    void accountStampsFollowTheBoundKind()
    {
        QFETCH(int, productType);
        QFETCH(QString, key);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(7, 30), QTimeZone("Asia/Shanghai")));
        // Kind 0 stands for nothing bound, so no record is written for that row.
        if (productType)
            QVERIFY(UtilDevice::writeObject(DeviceInfo(productType, QStringLiteral("u"), QStringLiteral("x"))));
        DevicePosts posted;
        UtilDevice::sharedUtilDevice().saveThreeDaysInfoFromServer(*ReplyValue::parse("{\"info\":{}}"));
        // An empty "info" is enough to set the stamp, so it marks that a reply was handled and not
        // that steps came with it. Rows without a key expect no post at all.
        QCOMPARE(posted.log, key.isEmpty() ? QStringList() : QStringList{"updateDeviceTime 12-14 07:30"});
        if (!key.isEmpty())
            QCOMPARE(Settings::standard().stringValue(key), QStringLiteral("12-14 07:30"));
    }

private:
    // A null of the band pointer type, so that writeObject() is given a missing band and not a
    // bare nullptr.
    static VDDeviceInfoPtr noBand() { return nullptr; }
    TestEnv m_env;
};

KORVANE_TEST_GUILESS_MAIN(TestBoundDeviceRecord)
#include "tst_bounddevicerecord.moc"
