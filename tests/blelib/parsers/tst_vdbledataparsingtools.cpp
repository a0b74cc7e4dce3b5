/*
 * Tests the packet parsers in VDBleDataParsingTools by feeding them raw bytes and comparing the
 * decoded figures. The bytes come either from hex literals, which pin the wire layout
 * independently, or from Packet, which shares its number encoder with the library and suits round
 * trips. Qt Test runs a slot ending in _data first and then calls the slot of the same name once
 * per row, so column names and types must match the QFETCH calls. Valid packets are checked field
 * by field, while truncated or wrongly sized ones must give a result that converts to false and
 * log one error line.
 */
#include "blelib/codec/ieee11073.h"
#include "blelib/log/blelogcapture.h"
#include "blelib/parsers/vdbledataparsingtools.h"
#include "support/manualclock.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QObject>
#include <QTest>

#include <cmath>
#include <functional>

namespace {

// QByteArray::fromHex skips characters that are not hex digits instead of failing, so a typo in a
// literal quietly changes the packet. Count the digits when editing one.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Builds packets field by field, least significant byte first, for round trips.
class Packet
{
public:
    Packet &u8(quint32 v) { return le(v, 1); }
    Packet &u16(quint32 v) { return le(v, 2); }
    Packet &u24(quint32 v) { return le(v, 3); }
    Packet &u32(quint32 v) { return le(v, 4); }
    // An SFLOAT has a signed 12-bit mantissa and a 4-bit power of ten, so values needing a
    // mantissa above 2047 lose digits: 172.5 survives as 1725e-1, but 50.25 does not fit as
    // 5025e-2.
    Packet &sfloat(double v) { return le(Ieee11073::encodeSFloat(v), 2); }
    // A FLOAT has a 24-bit mantissa and an 8-bit power of ten, so 250.75 fits exactly as 25075e-2.
    Packet &flt(double v) { return le(Ieee11073::encodeFloat(v), 4); }
    Packet &be(quint32 v, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            m_bytes.append(char(v >> (8 * i)));
        return *this;
    }
    // The setters return a reference to the same Packet, which may be a temporary. Converting to
    // QByteArray within the same expression takes the bytes out before that temporary is
    // destroyed.
    operator QByteArray() const { return m_bytes; }

private:
    // Emits the low n bytes of v and drops the rest; n must not exceed 4, or the shift would reach
    // the width of quint32. For example, u24(1000) appends e8 03 00.
    Packet &le(quint32 v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_bytes.append(char(v >> (8 * i)));
        return *this;
    }
    QByteArray m_bytes;
};

} // namespace

using AnyParse = std::function<bool(const QByteArray &)>;
// QFETCH and addColumn pass values through the Qt meta-type system, so the function type must be
// declared to it. The macro has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(AnyParse)

class TestVDBleDataParsingTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The 19 bytes are flags, 3 of steps, 4 of time, 2 of SFLOAT exercise amount, 4 of FLOAT
    // calories, 2 of exercise time, 2 of distance and a status byte. Here 41 f0 is 0xF041,
    // mantissa 65 with exponent -1, hence 6.5.
    void pedometerWorkedExamples()
    {
        const auto walk = VDBleDataParsingTools::parsePedometerScaleMeasurementData(
            hex("00e803000000000041f0" "0000000000000000" "1f"));
        // A failed QVERIFY returns from the slot, which keeps the dereferences below from touching
        // an empty result. The same guard precedes the field checks in the other tests.
        QVERIFY(walk);
        QCOMPARE(walk->walkSteps(), 1000);
        QCOMPARE(walk->runSteps(), 0);
        QVERIFY(walk->date().isNull());
        QCOMPARE(walk->examount(), 6.5);
        QCOMPARE(walk->calories(), 0.0);
        // Status 0x1F is 000 11 111 in binary: the low three bits are the battery, the next two
        // the sleep status and the top three the intensity.
        QCOMPARE(walk->battery(), 7);
        QCOMPARE(walk->sleepStatus(), 3);
        QCOMPARE(walk->intensityLevel(), 0);

        // Only flag bit 0 differs from the packet above; it moves the same step count from walking
        // to running, and the other counter stays 0.
        const auto run = VDBleDataParsingTools::parsePedometerScaleMeasurementData(
            hex("01e803000000000041f0" "0000000000000000" "1f"));
        QVERIFY(run);
        QCOMPARE(run->runSteps(), 1000);
        QCOMPARE(run->walkSteps(), 0);

        // Flags 0x0A: a time (65 s after the device epoch) and calories 123.45.
        const auto timed = VDBleDataParsingTools::parsePedometerScaleMeasurementData(
            hex("0ae80300410000000000393000fe00000000e5"));
        QVERIFY(timed);
        // The FLOAT bytes 39 30 00 fe hold mantissa 0x3039 = 12345 and exponent -2. Status 0xE5 is
        // 111 00 101, giving the three figures checked last.
        QCOMPARE(timed->calories(), 123.45);
        QCOMPARE(timed->date(), QStringLiteral("2010-01-01 00:01:05"));
        QCOMPARE(timed->battery(), 5);
        QCOMPARE(timed->sleepStatus(), 0);
        QCOMPARE(timed->intensityLevel(), 7);
    }

    void pedometerRoundTrip_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("steps");
        // 0x3A sets bits 1, 3, 4 and 5 (time, calories, exercise time, distance) with bit 0 clear
        // for walking. 16777215 is the largest count that three bytes hold, so it shows that the
        // top step byte is read and not sign-extended.
        QTest::newRow("everything") << 0x3A << 16777215;
        QTest::newRow("running, nothing optional") << 0x01 << 12;
        QTest::newRow("only distance") << 0x20 << 8000;
    }
    void pedometerRoundTrip()
    {
        QFETCH(int, flags);
        QFETCH(int, steps);
        // This layout is fixed: every field is sent whatever the flags say. Unflagged fields carry
        // non-zero values on purpose, so a parser that ignored the flags would report them where
        // the checks below expect zero or a null date.
        const QByteArray packet = Packet().u8(flags).u24(steps).u32(536576400).sfloat(172.5).flt(250.75)
                                      .u16(3600).u16(6543).u8(0b101'10'011);
        const auto data = VDBleDataParsingTools::parsePedometerScaleMeasurementData(packet);
        QVERIFY(data);
        QCOMPARE(flags & 0x01 ? data->runSteps() : data->walkSteps(), steps);
        QCOMPARE(data->date().isNull(), !(flags & 0x02));
        // 536576400 s is 6210 days and 9 hours, counted from 2010-01-01.
        if (flags & 0x02)
            QCOMPARE(data->date(), QStringLiteral("2027-01-02 09:00:00"));
        // The exercise amount has no flag of its own and is expected in all rows, unlike the four
        // fields around it.
        QCOMPARE(data->examount(), 172.5);
        QCOMPARE(data->calories(), flags & 0x08 ? 250.75 : 0.0);
        QCOMPARE(data->exerciseTime(), flags & 0x10 ? 3600 : 0);
        QCOMPARE(data->distance(), flags & 0x20 ? 6543 : 0);
        QCOMPARE(data->battery(), 3);
        QCOMPARE(data->sleepStatus(), 2);
        QCOMPARE(data->intensityLevel(), 5);
    }

    // Byte 0 carries the flags and bytes 1 to 4 the weight in kilograms. Bits 5 and 6 pick only
    // the unit label, so the same 70 kg gives the same figures in each unit. 58 1b 00 fe is
    // 7000e-2, and 154.4 lb splits into 11 stones of 14 lb (154) plus 0.4 lb.
    void weightUnits_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("kilograms");
        QTest::addColumn<double>("pounds");
        QTest::addColumn<quint64>("stones");
        QTest::addColumn<double>("stonePounds");
        QTest::newRow("worked example: 70 kg shown in stones") << hex("40581b00fe") << "St" << 70.0 << 154.4
                                                               << quint64(11) << 0.4;
        QTest::newRow("worked example: 65.5 kg") << hex("008f0200ff") << "Kg" << 65.5 << 144.4 << quint64(10) << 4.4;
        QTest::newRow("pounds") << hex("20581b00fe") << "LB" << 70.0 << 154.4 << quint64(11) << 0.4;
        QTest::newRow("both unit bits read as kilograms") << hex("60581b00fe") << "Kg" << 70.0 << 154.4 << quint64(11)
                                                          << 0.4;
        QTest::newRow("worked example: zero weight") << hex("0000000000") << "Kg" << 0.0 << 0.0 << quint64(0) << 0.0;
        // Mantissa ff ff ff is -1 in two's complement. The kilograms keep their sign, while pounds
        // and stones stop at 0, which also avoids turning a negative number into the unsigned
        // stone count.
        QTest::newRow("negative weight") << hex("00ffffff00") << "Kg" << -1.0 << 0.0 << quint64(0) << 0.0;
    }
    void weightUnits()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QString, unit);
        QFETCH(double, kilograms);
        QFETCH(double, pounds);
        QFETCH(quint64, stones);
        QFETCH(double, stonePounds);
        const auto weight = VDBleDataParsingTools::parseWeightScaleMeasurementData(packet);
        QVERIFY(weight);
        QCOMPARE(weight->deviceSelectedUnit(), unit);
        QCOMPARE(weight->weight(), kilograms);
        QCOMPARE(weight->lbWeightValue(), pounds);
        QCOMPARE(weight->stSectionValue(), stones);
        // Comparing as float uses QCOMPARE's wider float tolerance, so rounding residue from a
        // remainder such as 154.4 - 154 does not fail the row.
        QCOMPARE(float(weight->stWeightValue()), float(stonePounds));
    }

    void malformedHugeWeightIsClamped()
    {
        // The largest FLOAT, 8388607e127 kg: clamped arithmetic, no overflow, sane figures.
        const auto weight = VDBleDataParsingTools::parseWeightScaleMeasurementData(hex("00ffff7f7f"));
        QVERIFY(weight);
        QVERIFY(weight->weight() > 1e133);
        // The pounds need only be large and finite here, since the clamp keeps them far below the
        // true product. The stone count must still agree with the clamped pounds, which fit in a
        // quint64 once divided by 14.
        QVERIFY(weight->lbWeightValue() > 1e14 && std::isfinite(weight->lbWeightValue()));
        QCOMPARE(weight->stSectionValue(), quint64(weight->lbWeightValue() / 14));
        QVERIFY(weight->stWeightValue() >= 0 && weight->stWeightValue() < 15);
    }

    void weightWithEveryOptionalField()
    {
        // Worked example: flags 0x1F put the time at 5-8, impedances at 9-12 and 13-16,
        // the user at 17 and the append flag in bit 4 of byte 18.
        const QByteArray packet = Packet().u8(0x1F).flt(70).u32(65).flt(500).flt(480.5).u8(3).u8(0x10);
        QCOMPARE(packet.size(), 19);
        const auto weight = VDBleDataParsingTools::parseWeightScaleMeasurementData(packet);
        QVERIFY(weight);
        QCOMPARE(weight->date(), QStringLiteral("2010-01-01 00:01:05"));
        QCOMPARE(weight->resistance_1(), 500.0);
        QCOMPARE(weight->resistance_2(), 480.5);
        QCOMPARE(weight->userNo(), 3);
        QCOMPARE(weight->hasAppendMeasurement(), 1);
        // The append flag only announces a further measurement; this packet carries no body fat
        // figure, so the field stays at 0.
        QCOMPARE(weight->pbf(), 0.0);
    }

    // Flags 0xFF select each optional field, and they follow the time in bit order: user,
    // metabolism, fat, water, visceral fat, muscle, bone, then status. Distinct values make a
    // swapped pair or a shifted offset show up.
    void weightAppendRoundTrip()
    {
        // Status 0xC9: battery 1, a voltage byte, bit 6 (256) and bit 7 (4096) of the raw voltage.
        const QByteArray packet = Packet().u8(0xFF).u32(65).u8(2).sfloat(1500).sfloat(20.5).sfloat(55.5)
                                      .sfloat(8).sfloat(50.25).sfloat(2.75).u8(0xC9).u8(44);
        const auto append = VDBleDataParsingTools::parseWeightAppendData(packet);
        QVERIFY(append);
        QCOMPARE(append->utc(), quint32(65));
        QCOMPARE(append->measuredTime(), QStringLiteral("2010-01-01 00:01:05"));
        QCOMPARE(append->userId(), quint8(2));
        QCOMPARE(append->basalMetabolism(), 1500.0f);
        QCOMPARE(append->bodyFatRatio(), 20.5f);
        QCOMPARE(append->bodywaterRatio(), 55.5f);
        QCOMPARE(append->visceralFatLevel(), 8.0f);
        QCOMPARE(append->muscleMassRatio(), float(50.3)); // SFLOAT keeps 503e-1
        QCOMPARE(append->boneDensity(), 2.75f);
        QCOMPARE(append->battery(), 1);
        // The raw voltage is 44 + 256 + 4096 = 4396 hundredths, or 43.96.
        QCOMPARE(append->voltageData(), (44 + 256 + 4096) / 100.0);

        // The merge must keep the weight already measured and add the append figures to it, so
        // both sources are checked on the result.
        VDWeightData weight;
        weight.setWeight(70);
        const auto merged = VDBleDataParsingTools::parseWeightAppendDataWithNormalWeight(weight, packet);
        QVERIFY(merged);
        QCOMPARE(merged->weight(), 70.0);
        QCOMPARE(merged->voltageValue(), append->voltageData());
        QCOMPARE(merged->batteryValue(), 1);
    }

    void weightAppendWithoutOptionalFields()
    {
        // 0x88 sets bits 3 and 7 only, so body water comes straight after the time and the status
        // straight after that. This shows that absent fields take up no bytes; a fixed-offset
        // reader would fail here.
        const auto append = VDBleDataParsingTools::parseWeightAppendData(QByteArray(Packet().u8(0x88).u32(0).sfloat(55.5).u8(0x05)));
        QVERIFY(append);
        QCOMPARE(append->bodywaterRatio(), 55.5f);
        QCOMPARE(append->userId(), quint8(0));
        QCOMPARE(append->battery(), 5);
        QCOMPARE(append->voltageData(), 0.0); // status bit 3 clear: no voltage byte
    }

    void bloodPressureRoundTrip_data()
    {
        QTest::addColumn<int>("flags");
        QTest::newRow("everything, kPa") << 0x3F;
        QTest::newRow("nothing optional, mmHg") << 0x00;
        QTest::newRow("pulse and battery") << 0x24;
    }
    // Flags and three SFLOAT pressures are always sent, while the later fields exist only when
    // flagged. The order of the if statements below is therefore the wire order and must not
    // change. In the 0x24 row the battery directly follows the pulse, because time, user and
    // status are absent.
    void bloodPressureRoundTrip()
    {
        QFETCH(int, flags);
        Packet packet;
        packet.u8(flags).sfloat(120).sfloat(80).sfloat(93);
        if (flags & 0x02)
            packet.u32(65);
        if (flags & 0x04)
            packet.sfloat(72);
        if (flags & 0x08)
            packet.u8(2);
        if (flags & 0x10)
            packet.u16(0x0004);
        if (flags & 0x20)
            packet.u8(0x85);
        const auto data = VDBleDataParsingTools::parseSphygmometerMeasurementData(QByteArray(packet));
        QVERIFY(data);
        QCOMPARE(data->systolic(), 120.0);
        QCOMPARE(data->diastolic(), 80.0);
        QCOMPARE(data->deviceSelectedUnit(), flags & 0x01 ? QStringLiteral("kpa") : QStringLiteral("mmHg"));
        QCOMPARE(data->date().isNull(), !(flags & 0x02));
        QCOMPARE(data->pluseRate(), flags & 0x04 ? 72.0 : 0.0);
        QCOMPARE(data->userNo(), flags & 0x08 ? 2 : 0);
        QCOMPARE(data->isIrregularPulse(), bool(flags & 0x10));
        // The whole battery byte is expected back, so 0x85 is not cut down to its low three bits
        // as in the scale packets.
        QCOMPARE(data->battery(), flags & 0x20 ? 0x85 : 0);
    }

    // Byte 0 selects the unit and also the layout. Units 1 and 2 put a whole section in byte 1 and
    // an SFLOAT in bytes 2 and 3; units 0 and 3 put the SFLOAT in bytes 1 and 2. Thus 02 5a f0
    // reads as 2 lb and 90e-1 = 9.0 oz.
    void kitchenScale_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("weight");
        QTest::addColumn<qint64>("section");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<qint64>("battery");
        QTest::newRow("worked example: pounds and ounces") << hex("01025af0000003") << "LB OZ" << 9.0 << qint64(2)
                                                           << qint64(0) << qint64(3);
        // The ff after the weight must be ignored, leaving the section at 0. The last byte fc
        // shows that only its low three bits count as battery: 4.
        QTest::newRow("grams") << hex("00f401ff3412fc") << "g" << 500.0 << qint64(0) << qint64(0x1234) << qint64(4);
        // ff ff is mantissa -1 with exponent -1, so the SFLOAT must be sign-extended to give -0.1.
        QTest::newRow("fluid ounces") << hex("0201ffff0100ff") << "FL OZ" << -0.1 << qint64(1) << qint64(1) << qint64(7);
        QTest::newRow("millilitres") << hex("03e803000000f8") << "ml" << 1000.0 << qint64(0) << qint64(0) << qint64(0);
    }
    void kitchenScale()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QString, unit);
        QFETCH(double, weight);
        QFETCH(qint64, section);
        QFETCH(qint64, time);
        QFETCH(qint64, battery);
        const auto data = VDBleDataParsingTools::parseKitchenMeasurementData(packet);
        QVERIFY(data);
        QCOMPARE(data->unit(), unit);
        QCOMPARE(data->weight(), weight);
        QCOMPARE(data->sectionWeight(), section);
        QCOMPARE(data->time(), time);
        QCOMPARE(data->battery(), battery);
    }

    void height()
    {
        // The battery is the low three bits of the last byte: 0xFA gives 2. The byte before it,
        // 0xEE, would give 6, so an offset wrong by one is noticed.
        const QByteArray packet = Packet().u8(0x01).flt(68.5).u32(65).u8(4).u8(0xEE).u8(0xFA);
        const auto data = VDBleDataParsingTools::parseHeightMeasurementData(packet);
        QVERIFY(data);
        QCOMPARE(data->unit(), QStringLiteral("inch"));
        QCOMPARE(data->height(), 68.5);
        QCOMPARE(data->date(), QStringLiteral("2010-01-01 00:01:05"));
        QCOMPARE(data->userNo(), 4);
        QCOMPARE(data->battery(), 2);
        QCOMPARE(VDBleDataParsingTools::parseHeightMeasurementData(QByteArray(Packet().u8(0).flt(1.75).u32(0).u8(1).u8(0).u8(0)))->unit(),
                 QStringLiteral("metre"));
    }

    void shortPacketsBuildNothingAndAreLogged_data()
    {
        QTest::addColumn<AnyParse>("parse");
        QTest::addColumn<QByteArray>("packet");
        // Reduces parsers with different result types to one yes-or-no signature, so that a single
        // table column can hold them all. Parsers that take more than the packet need their own
        // lambdas below.
        const auto wrap = [](auto parser) { return AnyParse([parser](const QByteArray &p) { return bool(parser(p)); }); };
        const AnyParse pedometer = wrap(&VDBleDataParsingTools::parsePedometerScaleMeasurementData);
        const AnyParse weight = wrap(&VDBleDataParsingTools::parseWeightScaleMeasurementData);
        const AnyParse append = wrap(&VDBleDataParsingTools::parseWeightAppendData);
        const AnyParse merged = [](const QByteArray &p) {
            return bool(VDBleDataParsingTools::parseWeightAppendDataWithNormalWeight(VDWeightData(), p));
        };
        const AnyParse pressure = wrap(&VDBleDataParsingTools::parseSphygmometerMeasurementData);
        const AnyParse kitchen = wrap(&VDBleDataParsingTools::parseKitchenMeasurementData);
        const AnyParse height = wrap(&VDBleDataParsingTools::parseHeightMeasurementData);
        const AnyParse c9 = [](const QByteArray &p) {
            return bool(VDBleDataParsingTools::parsePedometerCommandRequestForC9(p, 8));
        };
        const AnyParse ca = [](const QByteArray &p) {
            return bool(VDBleDataParsingTools::parsePedometerCommandRequestForCA(p, 8));
        };
        QTest::newRow("short packet: empty pedometer") << pedometer << QByteArray();
        QTest::newRow("short packet: pedometer of 18 bytes") << pedometer << hex("00e803000000000041f00000000000000000");
        QTest::newRow("short packet: weight without its weight") << weight << hex("00581b00");
        QTest::newRow("short packet: weight flagged with a time it lacks") << weight << hex("01581b00fe000000");
        // The flags promise 19 bytes as in weightWithEveryOptionalField, but the packet stops
        // after the user at 18. The length check has to follow the flags, not just a fixed
        // minimum.
        QTest::newRow("short packet: weight flagged with a status it lacks") << weight << hex("1f581b00fe" "00000000"
                                                                                             "00000000" "00000000" "03");
        QTest::newRow("short packet: append without its time") << append << hex("00000000");
        QTest::newRow("short packet: append flagged with a figure it lacks") << append << hex("0200000000f0");
        // The status byte is present, but its bit 3 asks for one more byte. That need is known
        // only after reading the status, so a second length check is required there.
        QTest::newRow("short packet: append status announcing a missing voltage") << append << hex("8000000000" "08");
        QTest::newRow("short packet: append merged into a weight") << merged << hex("80000000");
        QTest::newRow("short packet: blood pressure without its mean pressure") << pressure << hex("00780050005d");
        QTest::newRow("short packet: blood pressure flagged with a pulse it lacks") << pressure << hex("0478005000" "5d00"
                                                                                                        "48");
        QTest::newRow("short packet: kitchen scale of 6 bytes") << kitchen << hex("01025af00000");
        QTest::newRow("short packet: height of 11 bytes") << height << hex("00af0000fe410000000400");
        QTest::newRow("short packet: 0xC9 step record of 22 bytes") << c9 << QByteArray(22, '\x01');
        // This one is a byte too long, not too short: the 0xCA record must be exactly 19 bytes.
        QTest::newRow("wrong length: 0xCA step record of 20 bytes") << ca << QByteArray(20, '\x01');
    }
    void shortPacketsBuildNothingAndAreLogged()
    {
        QFETCH(AnyParse, parse);
        QFETCH(QByteArray, packet);
        // A copy in a buffer of its exact size, so that AddressSanitizer sees any read past it.
        std::unique_ptr<char[]> exact(new char[size_t(std::max<qsizetype>(packet.size(), 1))]);
        // An ordinary QByteArray keeps a terminating zero after its data, which would hide a read
        // one byte too far. fromRawData below wraps this buffer without copying it, so the buffer
        // must outlive the parse.
        std::copy(packet.cbegin(), packet.cend(), exact.get());
        BleLogCapture capture;
        QVERIFY(!parse(QByteArray::fromRawData(exact.get(), packet.size())));
        // Exactly one line is expected, so a parser built on another, such as the merged one, must
        // not report the same failure twice.
        QCOMPARE(capture.lines().size(), 1);
        QVERIFY(capture.lines().constFirst().startsWith(QStringLiteral("message = Error,failed to parse ")));
    }

    void stepRecords()
    {
        // Big-endian: steps 1000, time 65 s after 1970-01-01 local midnight, exercise amount
        // 6.5, calories 123.45, exercise time 30, distance 700, status 0x1F, voltage 250.
        const QByteArray ca = hex("0003e8" "00000041" "f041" "fe003039" "001e" "02bc" "1f" "fa");
        // A 0xC9 record is a four-byte header followed by the same 19 bytes as a 0xCA record, 23
        // in all, so one set of expected figures serves both.
        const QByteArray c9 = hex("c9000102") + ca;
        TestEnv env("Asia/Shanghai");
        ScopedManualClock clock;
        // Both parsers run before the loop starts. The braced list needs pairs of one type, so the
        // two must keep the same return type.
        for (const auto &[record, parsed] :
             {std::pair{c9, VDBleDataParsingTools::parsePedometerCommandRequestForC9(c9, 8)},
              std::pair{ca, VDBleDataParsingTools::parsePedometerCommandRequestForCA(ca, 8)}}) {
            QVERIFY2(parsed, record.toHex().constData());
            QCOMPARE(parsed->walkSteps(), 1000);
            // The offset argument 8 moves 65 s after midnight on by eight hours.
            QCOMPARE(parsed->date(), QStringLiteral("1970-01-01 08:01:05"));
            QCOMPARE(parsed->examount(), 6.5);
            // The expected value goes through float because these records carry single precision.
            // Widened to double, 123.45f differs from 123.45 by more than QCOMPARE tolerates.
            QCOMPARE(parsed->calories(), double(123.45f));
            QCOMPARE(parsed->exerciseTime(), 30);
            QCOMPARE(parsed->distance(), 700);
            QCOMPARE(parsed->battery(), 7);
            QCOMPARE(parsed->sleepStatus(), 3);
            // The sum is 4.1, and the fraction is dropped.
            QCOMPARE(parsed->voltage(), 4); // 250 / 100 + 1.6
        }
        QVERIFY(!VDBleDataParsingTools::parsePedometerCommandRequestForC9(c9.left(22), 8)); // worked example
        // The length must match exactly: 22 bytes and 24 bytes both fail, and a 23-byte 0xC9
        // record is refused by the 0xCA parser.
        QVERIFY(!VDBleDataParsingTools::parsePedometerCommandRequestForC9(c9 + '\0', 8));
        QVERIFY(!VDBleDataParsingTools::parsePedometerCommandRequestForCA(c9, 8));
    }

    // The offset argument alone decides the result, not the zone of the process: with New York
    // set, offset 0 still gives 00:01:05. An offset of -5 carries the date back across midnight
    // into 1969.
    void stepRecordDateInAZoneOffUtcPlus8()
    {
        TestEnv env("America/New_York");
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("America/New_York")),
                                QTimeZone("America/New_York"));
        QCOMPARE(VDBleDataParsingTools::dateFromUTC(65, -5), QStringLiteral("1969-12-31 19:01:05"));
        QCOMPARE(VDBleDataParsingTools::dateFromUTC(65, 0), QStringLiteral("1970-01-01 00:01:05"));
        // The largest 64-bit count cannot be a date, so it must give an empty string instead of
        // wrapping round.
        QVERIFY(VDBleDataParsingTools::dateFromUTC(~0ull, 0).isEmpty());
    }

    void poundsAndStones_data()
    {
        QTest::addColumn<double>("kilograms");
        QTest::addColumn<double>("pounds");
        QTest::addColumn<double>("stonePounds");
        QTest::newRow("worked example: 70 kg") << 70.0 << 154.4 << 0.4;
        QTest::newRow("worked example: 65.5 kg") << 65.5 << 144.4 << 4.4;
        // 0.05 kg is about 0.11 lb, below the first step of 0.2, and must come out as 0.
        // QCOMPARE's relative tolerance allows no slack around zero, so these zeros have to be
        // exact.
        QTest::newRow("steps of 0.2 lb") << 0.05 << 0.0 << 0.0;
        // NaN must turn into plain zeros, not spread into the displayed figures.
        QTest::newRow("NaN") << std::nan("") << 0.0 << 0.0;
    }
    void poundsAndStones()
    {
        QFETCH(double, kilograms);
        QFETCH(double, pounds);
        QFETCH(double, stonePounds);
        const double lb = VDBleDataParsingTools::calculateLbWeightValue(kilograms);
        QCOMPARE(lb, pounds);
        QCOMPARE(float(VDBleDataParsingTools::calculateStWeightValue(lb)), float(stonePounds));
    }

    void dataWithString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("worked example: 0a1B") << QStringLiteral("0a1B") << true << hex("0a1b");
        QTest::newRow("worked example: odd length") << QStringLiteral("0a1") << false << QByteArray();
        // Empty text is valid and yields empty bytes, so callers must test the result itself, not
        // whether the bytes are empty, to detect failure.
        QTest::newRow("empty") << QString() << true << QByteArray();
        QTest::newRow("not hex") << QStringLiteral("0g") << false << QByteArray();
    }
    void dataWithString()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        const auto result = VDBleDataParsingTools::dataWithString(text);
        QCOMPARE(bool(result), ok);
        // A failed conversion holds no value, so the result may be dereferenced only in the rows
        // that expect success.
        if (ok)
            QCOMPARE(*result, bytes);
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it. The included name must follow the file's name if that changes.
KORVANE_TEST_GUILESS_MAIN(TestVDBleDataParsingTools)
#include "tst_vdbledataparsingtools.moc"
