/*
 * Data-driven tests pin the lookups of VDDeviceProfiles: device types to scan services, a service
 * key to its protocol text and device type, and a type with a protocol back to a service number.
 * Each _data function fills a table, and the test of the same name runs once per row. tablesAgree
 * then walks the two maps themselves and ties both directions together, so a change to one table
 * has to be matched in the other.
 */
#include "blelib/codec/vdformatconverter.h"
#include "blelib/profiles/vddeviceprofiles.h"
#include "support/testmain.h"

#include <QObject>
#include <QTest>

namespace {

// Reduces the UUIDs to their 16-bit numbers for comparison with literals such as 0x7801. Order and
// repeats are kept, because the expected rows depend on both.
QList<quint16> numbers(const QList<QUuid> &services)
{
    QList<quint16> result;
    for (const QUuid &service : services)
        result << VDFormatConverter::uintValueWithCBUUID(service);
    return result;
}

} // namespace

class TestVDDeviceProfiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scanServices_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QList<quint16>>("services");
        QTest::newRow("worked example: pedometer") << QList<int>{4} << QList<quint16>{0x7801};
        // Services are not merged: type 2 stands for four of them, so {2, 2} gives the same four
        // twice, eight entries in all.
        QTest::newRow("worked example: fat scale twice")
            << QList<int>{2, 2} << QList<quint16>{0x7892, 0x7882, 0x78D2, 0x78A2, 0x7892, 0x7882, 0x78D2, 0x78A2};
        // A type without services still yields a list, only an empty one. That differs from
        // passing no types at all, where noTypesGiveNoList expects no list.
        QTest::newRow("worked example: a type without services") << QList<int>{5} << QList<quint16>{};
        // The result follows the order of the request and is not sorted: 9 gives 0x780A first,
        // then 1 gives 0x7802 and 3 gives 0x7803.
        QTest::newRow("in list order") << QList<int>{9, 1, 3} << QList<quint16>{0x780A, 0x7802, 0x7803};
        QTest::newRow("blood-pressure meter") << QList<int>{8} << QList<quint16>{0x7809, 0x7889, 0x78E9, 0x7899};
    }
    void scanServices()
    {
        QFETCH(QList<int>, types);
        QFETCH(QList<quint16>, services);
        const auto found = VDDeviceProfiles::getGattServicesFromDeviceType(types);
        QVERIFY(found);
        QCOMPARE(numbers(*found), services);
    }

    void noTypesGiveNoList()
    {
        QVERIFY(!VDDeviceProfiles::getGattServicesFromDeviceType({}));
    }

    void serviceClassification_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("deviceType");
        QTest::newRow("pedometer band") << QStringLiteral("7801") << QStringLiteral("A2") << 4;
        QTest::newRow("worked example: lower-case key") << QStringLiteral("78d2") << QStringLiteral("A3_1") << 2;
        QTest::newRow("worked example: A400 is a pedometer without protocol") << QStringLiteral("A400") << QString() << 4;
        // A key outside the tables gives a null protocol and type 0, and so does the empty key
        // below.
        QTest::newRow("worked example: Device Information") << QStringLiteral("180A") << QString() << 0;
        QTest::newRow("kitchen scale") << QStringLiteral("780a") << QStringLiteral("KITCHEN_SCALE") << 9;
        QTest::newRow("generic fat scale") << QStringLiteral("78A2") << QStringLiteral("GENERIC_FAT") << 2;
        QTest::newRow("command-start meter") << QStringLiteral("78E9") << QStringLiteral("COMMAND_START") << 8;
        QTest::newRow("A3 meter") << QStringLiteral("7889") << QStringLiteral("A3") << 8;
        QTest::newRow("empty key") << QString() << QString() << 0;
    }
    void serviceClassification()
    {
        QFETCH(QString, key);
        QFETCH(QString, protocol);
        QFETCH(int, deviceType);
        const QString found = VDDeviceProfiles::getProtocolTypeFromServices(key);
        QCOMPARE(found, protocol);
        // QString treats null and empty as equal, so the comparison above would accept an empty
        // text for "no protocol". This line insists on null.
        QCOMPARE(found.isNull(), protocol.isNull());
        QCOMPARE(VDDeviceProfiles::getDeviceTypeFromServices(key), deviceType);
    }

    void vendorService_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("service");
        QTest::newRow("pedometer band") << 4 << QStringLiteral("A2") << 0x7801;
        QTest::newRow("worked example: kitchen scale with A2") << 9 << QStringLiteral("A2") << 0;
        // Protocol texts are matched by exact case, unlike the service keys, where "78d2" is
        // accepted.
        QTest::newRow("worked example: lower-case protocol") << 4 << QStringLiteral("a2") << 0;
        // The type takes part in the choice: "A3" gives 0x7892 for type 2, while tablesAgree needs
        // 0x7889 for type 8.
        QTest::newRow("A3 fat scale") << 2 << QStringLiteral("A3") << 0x7892;
        QTest::newRow("OEM fat scale") << 2 << QStringLiteral("OEM_FAT_SCALE") << 0x7882;
        QTest::newRow("A3_1 meter") << 8 << QStringLiteral("A3_1") << 0x7899;
        QTest::newRow("type 0") << 0 << QStringLiteral("A2") << 0;
        QTest::newRow("no protocol") << 4 << QString() << 0;
    }
    void vendorService()
    {
        QFETCH(int, deviceType);
        QFETCH(QString, protocol);
        QFETCH(int, service);
        QCOMPARE(int(VDDeviceProfiles::getServiceUuidByDeviceType(deviceType, protocol)), service);
    }

    // Every service the tables know leads back to itself through its own type and protocol,
    // except the 0x7882 fat scale, which the tables class as "A3" but serve only as "OEM_FAT_SCALE".
    void tablesAgree()
    {
        const auto protocols = VDDeviceProfiles::serviceProtocolMap();
        const auto types = VDDeviceProfiles::serviceDeviceTypeMap();
        // The type table is one entry longer because a service can have a type without a protocol,
        // as the A400 row shows.
        QCOMPARE(protocols.size(), 12);
        QCOMPARE(types.size(), 13);
        for (auto it = protocols.cbegin(); it != protocols.cend(); ++it) {
            const quint16 service = it.key().toUShort(nullptr, 16);
            // A key missing from the type table would read as type 0, which finds service 0, so
            // the comparison below would fail rather than skip the gap.
            const int type = types.value(it.key()).toInt();
            const quint16 back = VDDeviceProfiles::getServiceUuidByDeviceType(type, it.value());
            if (service == 0x7882)
                QCOMPARE(back, quint16(0x7892));
            else
                QCOMPARE(back, service);
        }
    }

    void deviceInformationCharacteristics()
    {
        // The accepted range includes both ends, 0x2A24 and 0x2A29. The nearest number on either
        // side is tested to catch an off-by-one.
        QVERIFY(!VDDeviceProfiles::checkingDeviceInfoCharacteristic(0x2A23));
        QVERIFY(VDDeviceProfiles::checkingDeviceInfoCharacteristic(0x2A24));
        QVERIFY(VDDeviceProfiles::checkingDeviceInfoCharacteristic(0x2A29));
        QVERIFY(!VDDeviceProfiles::checkingDeviceInfoCharacteristic(0x2A2A));
    }
};

KORVANE_TEST_APPLESS_MAIN(TestVDDeviceProfiles)
#include "tst_vddeviceprofiles.moc"
