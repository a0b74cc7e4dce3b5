/*
 * Decodes raw measurement packets into typed records. The parsers first prove that the packet
 * holds the bytes it needs, then read through ByteReader or DataUtilities and convert SFLOAT and
 * FLOAT fields with the translate functions. Layouts come in two kinds: fixed offsets, where an
 * unflagged field still takes up its bytes, and packed ones, where a cursor moves past just the
 * fields that the flags announce. In packed layouts the length sum and the read sequence must
 * agree field by field, or reads drift or pass the end. No state is kept between calls, so a
 * refused packet does not affect the next one.
 */
#include "vdbledataparsingtools.h"

#include "blelib/codec/bytereader.h"
#include "blelib/codec/datautilities.h"
#include "blelib/codec/hexdigit.h"
#include "blelib/codec/ieee11073.h"
#include "blelib/codec/numericclamp.h"
#include "blelib/codec/vdformatconverter.h"
#include "blelib/log/bledebuglogger.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <limits>

namespace {

// A packet must hold the @p needed bytes its flags require (a step record must be
// exactly that long); otherwise the refusal is logged (lengths only, never the bytes)
// and nothing is built.
bool lengthFits(QByteArrayView packet, qsizetype needed, const char *kind, bool exact)
{
    // With exact set, a longer record is refused too; otherwise surplus bytes at the end are
    // tolerated. The step records use the exact form through hasLength, the other packets use
    // holds.
    if (exact ? packet.size() == needed : packet.size() >= needed)
        return true;
    const QString text = exact ? QStringLiteral("Error,failed to parse %1 record,length(%2) is not %3...")
                               : QStringLiteral("Error,failed to parse %1 data,length(%2) less than required(%3)...");
    BleDebugLogger::object(nullptr, text.arg(QLatin1String(kind)).arg(packet.size()).arg(needed), 1);
    return false;
}

bool holds(QByteArrayView packet, qsizetype needed, const char *kind)
{
    return lengthFits(packet, needed, kind, false);
}

bool hasLength(QByteArrayView record, qsizetype length, const char *kind)
{
    return lengthFits(record, length, kind, true);
}

// Bits count from 0 at the least significant end, so for a status or flags byte n runs from 0 to
// 7; bit(0x20, 5) is true.
constexpr bool bit(quint8 flags, int n) { return flags & (1u << n); }

// The status byte shared by the pedometer packet and the step records.
void applyPedometerStatus(VDPedometerData &data, quint8 status)
{
    // The three figures split the byte without overlap: bits 0-2, 3-4 and 5-7. For example 0x6D
    // gives battery 5, sleep status 1 and intensity level 3.
    data.setBattery(status & 0x07);
    data.setSleepStatus((status >> 3) & 0x03);
    data.setIntensityLevel((status >> 5) & 0x07);
}

// The caller must already have checked the exact length, as nothing is checked here. Offsets are
// written for the 0xC9 layout and shifted by base: the lowest one read is 4, so with base -4 it
// becomes 0, and the highest, 22, becomes 18, the last byte of a 19-byte record.
std::optional<VDPedometerData> parseStepRecord(QByteArrayView record, int timezoneHours, qsizetype base)
{
    // 0xC9: [0-1 word][2-3 word][4-6 steps][7-10 time][11-12 SFLOAT exercise amount]
    //       [13-16 FLOAT calories][17-18 exercise time][19-20 distance][21 status][22 voltage]
    // all big-endian; 0xCA is the same without the first four bytes (base -4).
    const auto field = [&](int code, qsizetype offset) { return DataUtilities::parserData(record, code, base + offset); };
    VDPedometerData data;
    // A 24-bit count passes through float without loss, because a float holds every integer up to
    // 2^24 exactly.
    data.setWalkSteps(qint64(float(field(DataUtilities::Uint24BigEndian, 4))));
    const quint64 time = quint64(field(DataUtilities::Uint32BigEndian, 7));
    // The time is a 32-bit value, far below the 2^40 cutoff in dateFromUTC, so that cutoff does
    // not apply to step records.
    data.setDate(VDBleDataParsingTools::dateFromUTC(time, timezoneHours));
    data.setExamount(float(field(DataUtilities::SFloatBigEndian, 11)));
    data.setCalories(float(field(DataUtilities::FloatBigEndian, 13)));
    data.setExerciseTime(qint64(field(DataUtilities::Uint16BigEndian, 17)));
    data.setDistance(qint64(field(DataUtilities::Uint16BigEndian, 19)));
    applyPedometerStatus(data, quint8(field(DataUtilities::Uint8, 21)));
    const double volts = field(DataUtilities::Uint8, 22);
    data.setVoltage(qint64(volts / 100 + 1.6));
    return data;
}

} // namespace

std::optional<VDPedometerData> VDBleDataParsingTools::parsePedometerScaleMeasurementData(QByteArrayView packet)
{
    // [0 flags][1-3 steps][4-7 time][8-9 SFLOAT exercise amount][10-13 FLOAT calories]
    // [14-15 exercise time][16-17 distance][18 status]; fixed offsets whatever the flags.
    enum { Flags = 0, Steps = 1, Time = 4, Examount = 8, Calories = 10, ExerciseTime = 14, Distance = 16, Status = 18,
           Size = 19 };
    // Size is one past the status offset, so this one check covers all the fixed reads below,
    // whichever flags are set.
    if (!holds(packet, Size, "pedometer"))
        return std::nullopt;
    const ByteReader in(packet);
    const quint8 flags = in.uint8(Flags);
    VDPedometerData data;
    // Bit 0 tells whether the same three bytes count running or walking steps; the other counter
    // is left untouched in the new record.
    if (bit(flags, 0))
        data.setRunSteps(in.uint24(Steps));
    else
        data.setWalkSteps(in.uint24(Steps));
    // A clear flag means that the field has no valid content, not that its bytes are absent, so
    // the later offsets stay the same.
    if (bit(flags, 1))
        data.setDate(VDFormatConverter::dateFromUTC(in.uint32(Time)));
    // The exercise amount is stored without asking a flag, unlike the fields around it.
    data.setExamount(translateSFLOAT(in.uint16(Examount)));
    if (bit(flags, 3))
        data.setCalories(translateFLOAT(in.uint32(Calories)));
    if (bit(flags, 4))
        data.setExerciseTime(in.uint16(ExerciseTime));
    if (bit(flags, 5))
        data.setDistance(in.uint16(Distance));
    applyPedometerStatus(data, in.uint8(Status));
    return data;
}

std::optional<VDWeightData> VDBleDataParsingTools::parseWeightScaleMeasurementData(QByteArrayView packet)
{
    // [0 flags][1-4 FLOAT weight] then, each when flagged and right after the previous:
    // time (4, bit 0), impedance 1 (4, bit 1), impedance 2 (4, bit 2), user (1, bit 3),
    // status (1, bit 4). Flag bits 5-6: the unit the scale shows.
    if (!holds(packet, 5, "weight"))
        return std::nullopt;
    // The first check covers the flags and the weight, which have to be readable before the full
    // length can be worked out from the flags.
    const ByteReader in(packet);
    const quint8 flags = in.uint8(0);
    // Must add up the same sizes as the reads below. Flags 0x03 need 5 + 4 + 4 = 13 bytes, and
    // flags 0x1F need 5 + 12 + 2 = 19.
    const qsizetype needed = 5 + (bit(flags, 0) ? 4 : 0) + (bit(flags, 1) ? 4 : 0) + (bit(flags, 2) ? 4 : 0)
        + (bit(flags, 3) ? 1 : 0) + (bit(flags, 4) ? 1 : 0);
    if (!holds(packet, needed, "weight"))
        return std::nullopt;

    VDWeightData data;
    data.setWeight(translateFLOAT(in.uint32(1)));
    // The cursor starts after the weight and moves only for fields that are present, so the blocks
    // below must keep the order of the packet.
    qsizetype at = 5;
    if (bit(flags, 0)) {
        data.setDate(VDFormatConverter::dateFromUTC(in.uint32(at)));
        at += 4;
    }
    if (bit(flags, 1)) {
        data.setResistance_1(translateFLOAT(in.uint32(at)));
        at += 4;
    }
    if (bit(flags, 2)) {
        data.setResistance_2(translateFLOAT(in.uint32(at)));
        at += 4;
    }
    if (bit(flags, 3))
        data.setUserNo(in.uint8(at++));
    // The append mark is bit 4 of the status byte, not of the flags byte, although flag bit 4 is
    // what announces that byte.
    if (bit(flags, 4))
        data.setHasAppendMeasurement(bit(in.uint8(at++), 4) ? 1 : 0);

    // Only the label depends on these bits; the weight itself is not converted. Both 0x00 and 0x60
    // fall to the default, "Kg".
    switch (flags & 0x60) {
    case 0x20: data.setDeviceSelectedUnit(QStringLiteral("LB")); break;
    case 0x40: data.setDeviceSelectedUnit(QStringLiteral("St")); break;
    default: data.setDeviceSelectedUnit(QStringLiteral("Kg")); break;
    }
    // Order matters: the stone figures are derived from the pound value stored here. For 70 kg the
    // pounds are 154.4, which is 11 whole stone (154.4 / 14 is about 11.03) with 0.4 lb left over.
    data.setLbWeightValue(calculateLbWeightValue(data.weight()));
    data.setStSectionValue(NumericClamp::toUInt64(data.lbWeightValue() / 14));
    data.setStWeightValue(calculateStWeightValue(data.lbWeightValue()));
    return data;
}

std::optional<VDWeightAppendData> VDBleDataParsingTools::parseWeightAppendData(QByteArrayView packet)
{
    // [0 flags][1-4 time] then, each when flagged: user (1, bit 0), basal metabolism,
    // body fat, body water, visceral fat, muscle, bone (an unsigned-mantissa SFLOAT each,
    // bits 1-6), status (1, bit 7) and, when status bit 3 says so, a voltage byte.
    if (!holds(packet, 5, "weight append"))
        return std::nullopt;
    const ByteReader in(packet);
    const quint8 flags = in.uint8(0);
    // Counts the one-byte fields; the loop adds two bytes for each body figure flagged. Flags 0xFF
    // need 5 + 1 + 1 + 12 = 19 bytes. The voltage byte is not in the sum, since only the status
    // byte tells whether it follows.
    qsizetype needed = 5 + (bit(flags, 0) ? 1 : 0) + (bit(flags, 7) ? 1 : 0);
    for (int figure = 1; figure <= 6; ++figure)
        needed += bit(flags, figure) ? 2 : 0;
    if (!holds(packet, needed, "weight append"))
        return std::nullopt;

    VDWeightAppendData data;
    const quint32 utc = in.uint32(1);
    data.setUtc(utc);
    data.setMeasuredTime(VDFormatConverter::dateFromUTC(utc));
    qsizetype at = 5;
    if (bit(flags, 0))
        data.setUserId(in.uint8(at++));
    using Setter = void (VDWeightAppendData::*)(const float &);
    // The order is that of flag bits 1 to 6 and also of the fields in the packet: entry figure - 1
    // belongs to bit figure. Moving an entry would store values under the wrong name without any
    // error.
    static constexpr Setter figures[] = {
        &VDWeightAppendData::setBasalMetabolism, &VDWeightAppendData::setBodyFatRatio,
        &VDWeightAppendData::setBodywaterRatio,  &VDWeightAppendData::setVisceralFatLevel,
        &VDWeightAppendData::setMuscleMassRatio, &VDWeightAppendData::setBoneDensity,
    };
    for (int figure = 1; figure <= 6; ++figure) {
        // An absent figure takes no bytes, so the cursor stays where it is and the next flagged
        // figure is read from the same place.
        if (bit(flags, figure)) {
            (data.*figures[figure - 1])(float(translateToSFloat(in.uint16(at))));
            at += 2;
        }
    }
    if (bit(flags, 7)) {
        // After this read the cursor stands on the voltage byte, if there is one; the check below
        // relies on that.
        const quint8 status = in.uint8(at++);
        data.setBattery(status & 0x07);
        if (bit(status, 3)) {
            // The earlier sum could not include this byte. If it is missing, the whole record is
            // given up, including the figures already read.
            if (!holds(packet, at + 1, "weight append"))
                return std::nullopt;
            // Status bit 6 is bit 8 of the raw voltage and status bit 7 adds 4096.
            const int raw = in.uint8(at) + (bit(status, 6) ? 256 : 0) + (bit(status, 7) ? 4096 : 0);
            // The raw value counts hundredths: a byte of 44 with status bit 6 set and bit 7 clear
            // gives 44 + 256 = 300, stored as 3.0.
            data.setVoltageData(raw / 100.0);
        }
    }
    return data;
}

std::optional<VDWeightData> VDBleDataParsingTools::parseWeightAppendDataWithNormalWeight(const VDWeightData &weight,
                                                                                         QByteArrayView source)
{
    // The whole append packet has to parse, though only two of its values are used; the body
    // figures are dropped here.
    const std::optional<VDWeightAppendData> append = parseWeightAppendData(source);
    if (!append)
        return std::nullopt;
    // Works on a copy, so the caller's record keeps its values. Voltage and battery are then
    // overwritten even when the append packet carried no status byte, in which case they take
    // whatever a new append record holds.
    VDWeightData merged = weight;
    merged.setVoltageValue(append->voltageData());
    merged.setBatteryValue(append->battery());
    return merged;
}

std::optional<VDSphygmometerData> VDBleDataParsingTools::parseSphygmometerMeasurementData(QByteArrayView packet)
{
    // [0 flags][1-2 SFLOAT systolic][3-4 SFLOAT diastolic][5-6 mean arterial, unused]
    // then, each when flagged: time (4, bit 1), SFLOAT pulse (2, bit 2), user (1, bit 3),
    // measurement status (2, bit 4), battery (1, bit 5). Flag bit 0: kPa.
    if (!holds(packet, 7, "blood pressure"))
        return std::nullopt;
    const ByteReader in(packet);
    const quint8 flags = in.uint8(0);
    // Flag bit 0 selects the unit and adds no bytes. Flags 0x1E, for example, need 7 + 4 + 2 + 1 +
    // 2 = 16 bytes.
    const qsizetype needed = 7 + (bit(flags, 1) ? 4 : 0) + (bit(flags, 2) ? 2 : 0) + (bit(flags, 3) ? 1 : 0)
        + (bit(flags, 4) ? 2 : 0) + (bit(flags, 5) ? 1 : 0);
    if (!holds(packet, needed, "blood pressure"))
        return std::nullopt;

    VDSphygmometerData data;
    data.setSystolic(translateSFLOAT(in.uint16(1)));
    data.setDiastolic(translateSFLOAT(in.uint16(3)));
    // Starts at 7 to step over the mean arterial value in bytes 5-6, which is present in the
    // packet but not read.
    qsizetype at = 7;
    if (bit(flags, 1)) {
        data.setDate(VDFormatConverter::dateFromUTC(in.uint32(at)));
        at += 4;
    }
    if (bit(flags, 2)) {
        data.setPluseRate(translateSFLOAT(in.uint16(at)));
        at += 2;
    }
    if (bit(flags, 3))
        data.setUserNo(in.uint8(at++));
    // The status field is two bytes wide but just bit 2 of its first byte is used; the cursor must
    // still move by two for the battery byte to be found.
    if (bit(flags, 4)) {
        data.setIsIrregularPulse(bit(in.uint8(at), 2));
        at += 2;
    }
    // The last field, so the cursor no longer needs to move. The whole byte is stored, without the
    // three-bit mask that other packets apply.
    if (bit(flags, 5))
        data.setBattery(in.uint8(at));
    // Names the unit of the pressures as sent; they are not converted between kPa and mmHg.
    data.setDeviceSelectedUnit(bit(flags, 0) ? QStringLiteral("kpa") : QStringLiteral("mmHg"));
    return data;
}

std::optional<VDKitchenScaleData> VDBleDataParsingTools::parseKitchenMeasurementData(QByteArrayView packet)
{
    // [0 flags: bits 0-1 unit][1-3 weight][4-5 time][6 status: bits 0-2 battery].
    // Weight for "g"/"ml": bytes 1-2 whole units; for "LB OZ"/"FL OZ": byte 1 pounds,
    // bytes 2-3 SFLOAT ounces.
    enum { Flags = 0, Weight = 1, Ounces = 2, Time = 4, Status = 6, Size = 7 };
    if (!holds(packet, Size, "kitchen scale"))
        return std::nullopt;
    const ByteReader in(packet);
    VDKitchenScaleData data;
    // The mask leaves 0 to 3, so the default branch stands for 3 alone. For the units with two
    // parts, byte 2 starts the SFLOAT ounces; for "g" and "ml" the same byte is the second half of
    // the weight.
    switch (in.uint8(Flags) & 0x03) {
    case 0:
        data.setUnit(QStringLiteral("g"));
        data.setWeight(in.uint16(Weight));
        break;
    case 1:
        data.setUnit(QStringLiteral("LB OZ"));
        data.setSectionWeight(in.uint8(Weight));
        data.setWeight(translateSFLOAT(in.uint16(Ounces)));
        break;
    case 2:
        data.setUnit(QStringLiteral("FL OZ"));
        data.setSectionWeight(in.uint8(Weight));
        data.setWeight(translateSFLOAT(in.uint16(Ounces)));
        break;
    default:
        data.setUnit(QStringLiteral("ml"));
        data.setWeight(in.uint16(Weight));
        break;
    }
    // Stored as the plain number from the packet, not turned into a date as in the other scale
    // packets.
    data.setTime(in.uint16(Time));
    data.setBattery(in.uint8(Status) & 0x07);
    return data;
}

std::optional<VDHeightData> VDBleDataParsingTools::parseHeightMeasurementData(QByteArrayView packet)
{
    // [0 flags: bit 0 inch][1-4 FLOAT height][5-8 time][9 user][10 unused][11 status: bits 0-2 battery]
    enum { Flags = 0, Height = 1, Time = 5, User = 9, Status = 11, Size = 12 };
    if (!holds(packet, Size, "height"))
        return std::nullopt;
    const ByteReader in(packet);
    VDHeightData data;
    // Bit 0 sets only the label; the height is stored as sent, in that unit.
    data.setUnit(bit(in.uint8(Flags), 0) ? QStringLiteral("inch") : QStringLiteral("metre"));
    data.setHeight(translateFLOAT(in.uint32(Height)));
    data.setDate(VDFormatConverter::dateFromUTC(in.uint32(Time)));
    data.setUserNo(in.uint8(User));
    data.setBattery(in.uint8(Status) & 0x07);
    return data;
}

double VDBleDataParsingTools::translateSFLOAT(quint16 raw)
{
    return Ieee11073::decodeSFloat(raw);
}

// For figures that cannot be negative and may need the full 12 bits: a mantissa of 0xFA0 counts as
// 4000 here, where the two's-complement reading would give -96.
double VDBleDataParsingTools::translateToSFloat(quint16 raw)
{
    return Ieee11073::decodeSFloatUnsignedMantissa(raw);
}

double VDBleDataParsingTools::translateFLOAT(quint32 raw)
{
    return Ieee11073::decodeFloat(raw);
}

double VDBleDataParsingTools::calculateLbWeightValue(double kilograms)
{
    // Written as a negated comparison so that NaN also returns 0 and does not reach the integer
    // conversion.
    if (!(kilograms > 0))
        return 0;
    // 64-bit intermediates, with tenths clamped so that k x 11023 cannot overflow.
    constexpr qint64 maxTenths = (std::numeric_limits<qint64>::max() - 5000) / 11023;
    // k is the weight in tenths of a kilogram, so 70 kg gives 700.
    const qint64 k = std::min(NumericClamp::toInt64(kilograms * 10), maxTenths);
    // n counts steps of 0.2 lb: a tenth of a kilogram is about 1.1023 such steps, and adding 5000
    // rounds to the nearest. For k = 700, (7716100 + 5000) / 10000 gives 772, and 1544 tenths make
    // 154.4 lb.
    const qint64 n = (k * 11023 + 5000) / 10000;
    return double(n * 2) * 0.1;
}

double VDBleDataParsingTools::calculateStWeightValue(double pounds)
{
    if (!(pounds > 0))
        return 0;
    const qint64 whole = NumericClamp::toInt64(pounds);
    // Takes the decimal digit apart from the whole pounds, so that the remainder by 14 can be done
    // on integers. 150.4 lb splits into 150 and 4; 150 % 14 is 10, and the result is 10.4.
    const qint64 tenth = NumericClamp::toInt64(pounds * 10 - double(whole) * 10);
    return double(whole % 14) + double(tenth) * 0.1;
}

quint32 VDBleDataParsingTools::stringToInt32(const QString &text)
{
    return VDFormatConverter::stringToInt32(text);
}

std::optional<VDPedometerData> VDBleDataParsingTools::parsePedometerCommandRequestForC9(QByteArrayView record,
                                                                                        int timezoneHours)
{
    // The exact length is what makes the unchecked offsets in parseStepRecord valid: the last one
    // read is 22.
    if (!hasLength(record, 23, "0xC9 step"))
        return std::nullopt;
    return parseStepRecord(record, timezoneHours, 0);
}

std::optional<VDPedometerData> VDBleDataParsingTools::parsePedometerCommandRequestForCA(QByteArrayView record,
                                                                                        int timezoneHours)
{
    if (!hasLength(record, 19, "0xCA step"))
        return std::nullopt;
    // The fields keep their order and size, so shifting every offset by -4 is the only difference
    // from 0xC9.
    return parseStepRecord(record, timezoneHours, -4);
}

QString VDBleDataParsingTools::dateFromUTC(quint64 t, int timezoneHours)
{
    // Tens of thousands of years ahead: no date (and no overflow in the arithmetic).
    if (t > (quint64(1) << 40))
        return QString();
    // Counting starts at midnight in the device's zone, not in UTC, so the zone's own offset
    // cancels out of the text and timezoneHours supplies the shift. Clock changes in the zone
    // since 1970 still show, because addSecs counts elapsed seconds.
    const QTimeZone zone = Clock::current()->timeZone();
    const QDateTime midnight(QDate(1970, 1, 1), QTime(0, 0), zone);
    // Both terms are widened to 64 bits before the arithmetic; negative hours move the time back.
    return midnight.addSecs(qint64(t) + qint64(timezoneHours) * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QByteArray> VDBleDataParsingTools::dataWithString(const QString &text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    // The bytes stay local until the whole text is accepted, so a bad digit never yields a partial
    // result. "0A1F" gives the two bytes 0x0A and 0x1F.
    if (!HexDigit::appendBytes(text, bytes))
        return std::nullopt;
    return bytes;
}
