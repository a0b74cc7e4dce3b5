#pragma once

#include "blelib/records/vdheightdata.h"
#include "blelib/records/vdkitchenscaledata.h"
#include "blelib/records/vdpedometerdata.h"
#include "blelib/records/vdsphygmometerdata.h"
#include "blelib/records/vdweightappenddata.h"
#include "blelib/records/vdweightdata.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

/// Turns the devices' measurement packets into records, and decodes the IEEE
/// 11073-20601 numbers they use. No state; safe on any thread.
///
/// Every parser checks the length its flags require before reading: a packet too
/// short for them builds no record (nothing is returned) and writes a log line.
/// Bytes after the last field are ignored.
class VDBleDataParsingTools
{
public:
    VDBleDataParsingTools() = delete;

    /// Pedometer packet, 19 bytes, fixed layout.
    static std::optional<VDPedometerData> parsePedometerScaleMeasurementData(QByteArrayView packet);
    /// Weight packet: flags, FLOAT weight (kg), then time, impedances, user, status as flagged.
    static std::optional<VDWeightData> parseWeightScaleMeasurementData(QByteArrayView packet);
    /// Weight append (body-composition) packet.
    static std::optional<VDWeightAppendData> parseWeightAppendData(QByteArrayView packet);
    /// @p weight with the append packet's voltage and battery copied in; nothing when the
    /// append packet is malformed (then @p weight is to be delivered as it is).
    static std::optional<VDWeightData> parseWeightAppendDataWithNormalWeight(const VDWeightData &weight,
                                                                             QByteArrayView source);
    /// Blood-pressure packet.
    static std::optional<VDSphygmometerData> parseSphygmometerMeasurementData(QByteArrayView packet);
    /// Kitchen-scale packet, 7 bytes, fixed layout.
    static std::optional<VDKitchenScaleData> parseKitchenMeasurementData(QByteArrayView packet);
    /// Height packet, 12 bytes, fixed layout.
    static std::optional<VDHeightData> parseHeightMeasurementData(QByteArrayView packet);

    /// SFLOAT with a 12-bit two's-complement mantissa.
    static double translateSFLOAT(quint16 raw);
    /// SFLOAT with an unsigned mantissa.
    static double translateToSFloat(quint16 raw);
    static double translateFLOAT(quint32 raw);

    /// Kilograms -> pounds, in steps of 0.2 lb (70 kg gives 154.4); 0 for x <= 0.
    static double calculateLbWeightValue(double kilograms);
    /// Pounds -> the pounds within the last stone, one decimal (154.4 gives 0.4); 0 for x <= 0.
    static double calculateStWeightValue(double pounds);
    static quint32 stringToInt32(const QString &text);

    /// Big-endian 0xC9 step record, exactly 23 bytes; nothing for any other length.
    static std::optional<VDPedometerData> parsePedometerCommandRequestForC9(QByteArrayView record,
                                                                            int timezoneHours);
    /// Big-endian 0xCA step record (0xC9 without its first four bytes), exactly 19 bytes.
    static std::optional<VDPedometerData> parsePedometerCommandRequestForCA(QByteArrayView record,
                                                                            int timezoneHours);
    /// "yyyy-MM-dd HH:mm:ss" of local midnight 1970-01-01 plus t + hours x 3600 seconds,
    /// in the device's zone.
    static QString dateFromUTC(quint64 t, int timezoneHours);
    /// Bytes of a hex text (pairs, high nibble first); nothing for an odd length or a
    /// character that is not a hex digit.
    static std::optional<QByteArray> dataWithString(const QString &text);
};
