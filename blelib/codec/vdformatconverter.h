#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <memory>

/// The small conversions the library shares: model names from broadcast names, the
/// device clock both ways, little-endian hex texts of 32-bit values, serial numbers
/// from device ids, UUID numbers, the broadcast id check and the property dictionary
/// printed in log lines. No state.
///
/// Device clock value: unsigned seconds from 2010-01-01 00:00:00 to a wall-clock time,
/// both read in "Asia/Shanghai" (no daylight saving there, so every day is 86400 s).
/// Little-endian hex text: eight upper-case hex digits spelling a 32-bit value's bytes,
/// least significant first (0x1A gives "1A000000").
class VDFormatConverter
{
public:
    VDFormatConverter() = delete;

    /// The model name for the model code (characters 2 to 6) of a broadcast name;
    /// null for a name shorter than 7 characters. Uses the regional table when the
    /// user's first preferred language is "zh-Hans" and the device's zone is one of
    /// the Chinese zones, else the general table; an unknown code gives "VD" + code.
    static QString getModelNumberFromBroadcastName(const QString &name);
    /// The same with the preferred language and the zone id given.
    static QString getModelNumberFromBroadcastName(const QString &name, const QString &preferredLanguage,
                                                   const QByteArray &zoneId);
    /// The phone's first preferred language, in the form "zh-Hans", "en", ...
    static QString preferredLanguage();

    /// The device clock value of now: the wall-clock reading in the device's zone,
    /// counted from 2010-01-01 00:00:00 (0 before that).
    static quint64 currentUTC();
    /// The device clock value of a wall-clock reading (0 before the epoch).
    static quint64 utcOfWallClock(const QDateTime &wallClock);
    /// "yyyy-MM-dd HH:mm:ss" of a device clock value (65 gives "2010-01-01 00:01:05").
    static QString dateFromUTC(quint64 utc);

    /// The little-endian hex text of @p value.
    static QString uint32toHexString(quint32 value);
    /// The value of a little-endian hex text (its first eight characters); reading stops
    /// at the first non-hex digit. 0 for a text shorter than eight characters.
    static quint64 hexStringUnsignedInteger(const QString &text);
    /// The 16-digit serial number of a device id (characters 1-6 and 7-12 as hex, each
    /// written as 8 decimal digits); empty for an id shorter than 12 characters.
    static QString translateDeviceIdToSN(const QString &deviceId);
    /// A hex text as a 32-bit value; other characters count as 0, only the last eight
    /// digits survive.
    static quint32 stringToInt32(const QString &text);
    /// The 16-bit number of a UUID: the first two bytes of its short form (0x7801 for
    /// the 16-bit UUID 0x7801; the first two bytes for a 32- or 128-bit UUID).
    static quint16 uintValueWithCBUUID(const QUuid &uuid);
    /// True for exactly eight hex digits; an empty text is logged as an error.
    static bool checkCustomBroadcastID(const QString &broadcastId);

    /// The record's fields by name (absent texts as "null"); empty for no record.
    /// A VDDeviceInfo's dictionary has no password.
    template <typename Record>
    static QVariantMap dictionaryWithProperty(const Record *record)
    {
        return record ? record->propertyDictionary() : QVariantMap();
    }
    template <typename Record>
    static QVariantMap dictionaryWithProperty(const std::shared_ptr<Record> &record)
    {
        return dictionaryWithProperty(record.get());
    }
    /// A property dictionary as the text the log lines print.
    static QString descriptionOf(const QVariantMap &properties);

    // Older forms of the profile lookups and clock conversions that the library keeps
    // for clients but does not use itself.

    /// The service numbers of a device type (1, 2, 3, 4, 8); empty for any other.
    static QList<quint16> getServicesUuidByDeviceType(int deviceType);
    /// The service numbers of a protocol type; empty for an unknown one.
    static QList<quint16> getServiceListByProtocolType(const QString &protocolType);
    /// The first protocol type (in the order A2, A3, GENERIC_FAT, KITCHEN_SCALE,
    /// OEM_FAT_SCALE, COMMAND_START, A3_1) whose list holds one of @p services.
    static QString getProtocolTypeFromServices(const QList<QUuid> &services);
    /// The device type of the first of @p services; 0 for none or an unknown service.
    static int getDeviceTypeFromServices(const QList<QUuid> &services);
    /// The decimal text of a known service's number, else "Unknown".
    static QString conversionServiceUUIDToString(const QUuid &uuid);
    /// The display name of a device type; null for an unknown type.
    static QString deviceTypeWithInteger(int deviceType);
    /// Characters 5 to 8 of a UUID text of 9 or more characters, else the text itself.
    static QString uuidLogogramValue(const QString &uuidText);
    /// Seconds from 2010-01-01 00:00:00 to a "yyyy-MM-dd HH:mm:ss" text, both in the
    /// device's zone, less the daylight-saving offset in force at that date; 0 for a
    /// text that is not such a date.
    static qint64 utcFromDate(const QString &dateText);
    /// "yyyy-MM-dd HH:mm:ss" of 2010-01-01 00:00:00 plus @p seconds in the device's zone.
    static QString utcToDateString(qint64 seconds);
};
