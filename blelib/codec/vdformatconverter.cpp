/*
 * Translates what devices broadcast and store into values that can be shown or compared: model
 * names, clock counts, hex numbers, serial numbers, and service UUIDs with their protocol and
 * device types. Time counts start at 2010-01-01 00:00, and the zone and current time come from
 * Clock::current(). UUID queries first reduce a UUID to 16 bits with uintValueWithCBUUID, then
 * search a fixed table or VDDeviceProfiles. The tables are function-local statics, built on first
 * use and constant afterwards, so no call depends on an earlier one.
 */
#include "vdformatconverter.h"

#include "blelib/log/bledebuglogger.h"
#include "blelib/profiles/vddeviceprofiles.h"
#include "blelib/codec/hexdigit.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QTimeZone>

namespace {

// Model names are the maker's product names; these are our own placeholders.
const QHash<QString, QString> &regionalModelNames()
{
    // Keys are the five characters cut from the broadcast name, so the trailing space in "102B "
    // counts: that key and "102B0" are separate entries.
    static const QHash<QString, QString> table = {
        {QStringLiteral("101A0"), QStringLiteral("体重秤 R101")},
        {QStringLiteral("102B "), QStringLiteral("脂肪秤 R102")},
        {QStringLiteral("103B "), QStringLiteral("脂肪秤 R103")},
        {QStringLiteral("202B "), QStringLiteral("脂肪秤 R202")},
        {QStringLiteral("203B "), QStringLiteral("脂肪秤 R203")},
        {QStringLiteral("305A0"), QStringLiteral("身高尺 R305")},
        {QStringLiteral("401A0"), QStringLiteral("计步器 R401")},
        {QStringLiteral("405A0"), QStringLiteral("计步器 R405")},
        {QStringLiteral("802A0"), QStringLiteral("血压计 R802")},
        {QStringLiteral("805A0"), QStringLiteral("血压计 R805")},
        {QStringLiteral("102B0"), QStringLiteral("脂肪秤 R102")},
        {QStringLiteral("202B0"), QStringLiteral("脂肪秤 R202")},
    };
    return table;
}

const QHash<QString, QString> &generalModelNames()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("1136B"), QStringLiteral("Scale G1136")},
        {QStringLiteral("102B "), QStringLiteral("Fat Scale G102")},
        {QStringLiteral("103B "), QStringLiteral("Fat Scale G103")},
        {QStringLiteral("106A0"), QStringLiteral("Scale G106")},
        {QStringLiteral("202B "), QStringLiteral("Fat Scale G202")},
        {QStringLiteral("203B "), QStringLiteral("Fat Scale G203")},
        {QStringLiteral("1251B"), QStringLiteral("Fat Scale G1251")},
        {QStringLiteral("1255B"), QStringLiteral("Fat Scale G1255")},
        {QStringLiteral("1256B"), QStringLiteral("Fat Scale G1256")},
        {QStringLiteral("1257B"), QStringLiteral("Fat Scale G1257")},
        {QStringLiteral("1144B"), QStringLiteral("Scale G1144")},
        {QStringLiteral("12670"), QStringLiteral("Fat Scale G1267")},
        {QStringLiteral("1014B"), QStringLiteral("Monitor G1014")},
        {QStringLiteral("810A0"), QStringLiteral("Monitor G810")},
        {QStringLiteral("802A0"), QStringLiteral("Monitor G802")},
        {QStringLiteral("805A0"), QStringLiteral("Monitor G805")},
        {QStringLiteral("1018B"), QStringLiteral("Scale G1018")},
        {QStringLiteral("406A0"), QStringLiteral("Pedometer G406")},
        {QStringLiteral("402A0"), QStringLiteral("Pedometer G402")},
        {QStringLiteral("102B1"), QStringLiteral("Fat Scale G102")},
        {QStringLiteral("202B5"), QStringLiteral("Fat Scale G202-5")},
        {QStringLiteral("203B0"), QStringLiteral("Fat Scale G203-0")},
        {QStringLiteral("12510"), QStringLiteral("Fat Scale G1251")},
        {QStringLiteral("12550"), QStringLiteral("Fat Scale G1255-0")},
        {QStringLiteral("203B1"), QStringLiteral("Fat Scale G203-1")},
        {QStringLiteral("203B2"), QStringLiteral("Fat Scale G203-2")},
        {QStringLiteral("10140"), QStringLiteral("Monitor G1014-0")},
        {QStringLiteral("802A1"), QStringLiteral("Monitor G802-1")},
        {QStringLiteral("805A1"), QStringLiteral("Monitor G805-1")},
        {QStringLiteral("10141"), QStringLiteral("Monitor G1014-1")},
        {QStringLiteral("802A2"), QStringLiteral("Monitor G802")},
        {QStringLiteral("10142"), QStringLiteral("Monitor G1014")},
        {QStringLiteral("802A3"), QStringLiteral("Monitor G802")},
        {QStringLiteral("10143"), QStringLiteral("Monitor G1014-3")},
        {QStringLiteral("802A4"), QStringLiteral("Monitor G802-4")},
        {QStringLiteral("10144"), QStringLiteral("Monitor G1014")},
        {QStringLiteral("10145"), QStringLiteral("Monitor G1014")},
        {QStringLiteral("10146"), QStringLiteral("Monitor G1014-6")},
    };
    return table;
}

// Both the language and the zone must match exactly as spelled; a simplified-Chinese system set to
// Europe/Paris gets the general names.
bool usesRegionalNames(const QString &preferredLanguage, const QByteArray &zoneId)
{
    static const QByteArray zones[] = {"Asia/Shanghai", "Asia/Chongqing", "Asia/Macau",
                                       "Asia/Taipei", "Asia/Harbin", "Asia/Hong_Kong"};
    if (preferredLanguage != QLatin1String("zh-Hans"))
        return false;
    return std::find(std::begin(zones), std::end(zones), zoneId) != std::end(zones);
}

constexpr qint64 kSecondsPerDay = 86400;

// Days from 1970-01-01 to 2010-01-01.
constexpr qint64 kEpochDays = 14610;

// Civil date of a day count from 1970-01-01 (proleptic Gregorian).
void civilFromDays(qint64 days, qint64 &year, int &month, int &day)
{
    // Moves day 0 to 0000-03-01, so that a counted year starts in March and a leap day falls at
    // its end. For 2010-01-01, 14610 becomes 734078: era 5, day of era 3593, year of era 9, day of
    // year 306.
    days += 719468;
    // An era is 400 years, 146097 days; the adjustment makes the division round down for days
    // before the shifted origin.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365, so the last day of a leap year does not
    // spill into the next year.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and (153 * mp + 2) / 5 is the first day of month mp. Day 306
    // gives mp 10 and day 1, January 1; January and February belong to the following civil year,
    // hence 2009 + 1.
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Writes exactly @p width digits from the right, zero-padded, and returns the position after them.
// Higher digits are dropped, so the caller must choose a sufficient width; @p value must not be
// negative.
char16_t *putDigits(char16_t *out, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    return out + width;
}

QString quotedIfNeeded(const QString &text)
{
    // One character outside letters, digits, '_' and '.' is enough to quote the whole text: 802A0
    // stays bare, Fat Scale gets quotes.
    for (QChar c : text) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('.'))
            return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text.isEmpty() ? QStringLiteral("\"\"") : text;
}

} // namespace

QString VDFormatConverter::getModelNumberFromBroadcastName(const QString &name)
{
    return getModelNumberFromBroadcastName(name, preferredLanguage(), Clock::current()->timeZone().id());
}

QString VDFormatConverter::getModelNumberFromBroadcastName(const QString &name, const QString &preferredLanguage,
                                                           const QByteArray &zoneId)
{
    if (name.size() < 7)
        return {};
    // Skips the first character: "1802A0xy" gives "802A0". A code missing from the chosen table is
    // still reported, as "VD" followed by the code.
    const QString code = name.mid(1, 5);
    const auto &table = usesRegionalNames(preferredLanguage, zoneId) ? regionalModelNames() : generalModelNames();
    const auto found = table.constFind(code);
    return found != table.constEnd() ? *found : QStringLiteral("VD") + code;
}

QString VDFormatConverter::preferredLanguage()
{
    const QLocale locale = QLocale::system();
    // A Chinese locale not in traditional script counts as zh-Hans, the exact spelling
    // usesRegionalNames compares with.
    if (locale.language() == QLocale::Chinese)
        return locale.script() == QLocale::TraditionalHanScript ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
    return locale.uiLanguages().value(0, locale.bcp47Name());
}

// The count follows the wall clock of the clock's zone rather than UTC, which suits dateFromUTC,
// as that formats a count without applying a zone.
quint64 VDFormatConverter::currentUTC()
{
    const Clock *clock = Clock::current();
    QDateTime now = clock->now();
    // A local-time reading is already the wall clock of the device's zone (the system
    // clock's case); converting it again would cost a zone look-up per command.
    if (now.timeSpec() != Qt::LocalTime)
        now = now.toTimeZone(clock->timeZone());
    return utcOfWallClock(now);
}

quint64 VDFormatConverter::utcOfWallClock(const QDateTime &wallClock)
{
    // Both ends are read as wall-clock times of the same zone without daylight saving,
    // so the count is whole days of 86400 s plus the time of day.
    const qint64 days = wallClock.date().toJulianDay() - QDate(2010, 1, 1).toJulianDay();
    // 2010-01-02 00:01:00 gives 1 * 86400 + 60 = 86460. Fractions of a second are dropped, and
    // times before 2010 give 0.
    const qint64 seconds = days * kSecondsPerDay + wallClock.time().msecsSinceStartOfDay() / 1000;
    return seconds > 0 ? quint64(seconds) : 0;
}

QString VDFormatConverter::dateFromUTC(quint64 utc)
{
    qint64 year;
    int month, day;
    // Undoes utcOfWallClock by plain day arithmetic: 86460 is day 1 and second 60, printed as
    // 2010-01-02 00:01:00.
    civilFromDays(kEpochDays + qint64(utc / kSecondsPerDay), year, month, day);
    const int secondOfDay = int(utc % kSecondsPerDay);
    // Everything after the year takes 15 characters and the largest quint64 count has a 12-digit
    // year, so 32 is enough.
    char16_t text[32];
    char16_t *out = text;
    int yearWidth = 4;
    for (qint64 y = year; y >= 10000; y /= 10)
        ++yearWidth;
    out = putDigits(out, year, yearWidth);
    *out++ = u'-';
    out = putDigits(out, month, 2);
    *out++ = u'-';
    out = putDigits(out, day, 2);
    *out++ = u' ';
    out = putDigits(out, secondOfDay / 3600, 2);
    *out++ = u':';
    out = putDigits(out, secondOfDay / 60 % 60, 2);
    *out++ = u':';
    out = putDigits(out, secondOfDay % 60, 2);
    return QString(reinterpret_cast<const QChar *>(text), out - text);
}

// Least significant byte first, high nibble first within a byte: 0x12345678 gives "78563412".
QString VDFormatConverter::uint32toHexString(quint32 value)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    char16_t text[8];
    for (int i = 0; i < 4; ++i) {
        const quint8 byte = quint8(value >> (8 * i));
        text[2 * i] = digits[byte >> 4];
        text[2 * i + 1] = digits[byte & 0x0F];
    }
    return QString(reinterpret_cast<const QChar *>(text), 8);
}

// The reverse of uint32toHexString: takes the pairs from the fourth back to the first and ignores
// text past eight characters.
quint64 VDFormatConverter::hexStringUnsignedInteger(const QString &text)
{
    if (text.size() < 8)
        return 0;
    quint64 value = 0;
    for (int pair = 3; pair >= 0; --pair) {
        for (int i = 0; i < 2; ++i) {
            const int digit = HexDigit::value(text.at(2 * pair + i));
            // Stops with what has been gathered so far: "7856G412" yields 0x12 from its last pair.
            if (digit < 0)
                return value;
            value = (value << 4) | quint64(digit);
        }
    }
    return value;
}

QString VDFormatConverter::translateDeviceIdToSN(const QString &deviceId)
{
    if (deviceId.size() < 12)
        return QString();
    // Six hex digits reach at most 16777215, which just fills eight decimal places, so each half
    // keeps a fixed width: "00000A0000FF" gives "0000001000000255".
    const auto part = [&deviceId](int from) {
        return QStringLiteral("%1").arg(stringToInt32(deviceId.mid(from, 6)), 8, 10, QLatin1Char('0'));
    };
    return part(0) + part(6);
}

// Reads the most significant digit first, unlike hexStringUnsignedInteger. A non-hex character
// counts as digit 0 ("1G" gives 16), and beyond eight digits only the last eight remain.
quint32 VDFormatConverter::stringToInt32(const QString &text)
{
    quint32 value = 0;
    for (QChar c : text) {
        const int digit = HexDigit::value(c);
        value = (value << 4) + quint32(digit < 0 ? 0 : digit);
    }
    return value;
}

quint16 VDFormatConverter::uintValueWithCBUUID(const QUuid &uuid)
{
    static const QUuid base = VDDeviceProfiles::serviceObject(0);
    // Compares everything except data1, so a UUID counts as a short one only when its tail equals
    // the base's. 0x7802 on the base gives 0x7802; the same data1 with another tail gives its
    // upper half, 0.
    const bool onBase = uuid.data2 == base.data2 && uuid.data3 == base.data3
        && std::equal(std::begin(uuid.data4), std::end(uuid.data4), std::begin(base.data4));
    if (onBase && uuid.data1 <= 0xFFFF)
        return quint16(uuid.data1); // a 16-bit UUID: its two bytes
    return quint16(uuid.data1 >> 16); // a 32- or 128-bit UUID: its first two bytes
}

bool VDFormatConverter::checkCustomBroadcastID(const QString &broadcastId)
{
    // Only an empty id is logged; a wrong length or a non-hex character just gives false.
    if (broadcastId.isEmpty()) {
        BleDebugLogger::object(nullptr, QStringLiteral("Error,an invalid broadcast id format..."), 1);
        return false;
    }
    if (broadcastId.size() != 8)
        return false;
    return std::all_of(broadcastId.begin(), broadcastId.end(), [](QChar c) { return HexDigit::value(c) >= 0; });
}

QString VDFormatConverter::descriptionOf(const QVariantMap &properties)
{
    QString text = QStringLiteral("{\n");
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QVariant &value = it.value();
        const QString shown = value.typeId() == QMetaType::QString ? quotedIfNeeded(value.toString()) : value.toString();
        // Passing both to one arg() call keeps a "%2" inside a key from being replaced.
        text += QStringLiteral("    %1 = %2;\n").arg(it.key(), shown);
    }
    text += QLatin1Char('}');
    return text;
}

QList<quint16> VDFormatConverter::getServicesUuidByDeviceType(int deviceType)
{
    static const QList<quint16> pedometer{0x7801};
    static const QList<quint16> weightScale{0x7802};
    static const QList<quint16> heightMeter{0x7803};
    static const QList<quint16> bloodPressure{0x7809, 0x7889, 0x78E9};
    static const QList<quint16> fatScale{0x7892, 0x7882};
    switch (deviceType) {
    case 1: return weightScale;
    case 2: return fatScale;
    case 3: return heightMeter;
    case 4: return pedometer;
    case 8: return bloodPressure;
    default: return {};
    }
}

namespace {

struct ProtocolServices {
    const char *protocol;
    QList<quint16> services;
};

const QList<ProtocolServices> &protocolServiceLists()
{
    // The order decides ties: getProtocolTypeFromServices returns the first entry that shares a
    // service, so a device offering 0x7889 and 0x78E9 is "A3", not "COMMAND_START", in whichever
    // order it lists them.
    static const QList<ProtocolServices> lists = {
        {"A2", {0x7802, 0x7803, 0x7801, 0x7809}},
        {"A3", {0x7892, 0x7889}},
        {"GENERIC_FAT", {0x78A2}},
        {"KITCHEN_SCALE", {0x780A}},
        {"OEM_FAT_SCALE", {0x7882}},
        {"COMMAND_START", {0x78E9}},
        {"A3_1", {0x7899, 0x78D2}},
    };
    return lists;
}

} // namespace

QList<quint16> VDFormatConverter::getServiceListByProtocolType(const QString &protocolType)
{
    for (const ProtocolServices &entry : protocolServiceLists()) {
        if (protocolType == QLatin1String(entry.protocol))
            return entry.services;
    }
    return {};
}

QString VDFormatConverter::getProtocolTypeFromServices(const QList<QUuid> &services)
{
    for (const ProtocolServices &entry : protocolServiceLists()) {
        for (const QUuid &service : services) {
            if (entry.services.contains(uintValueWithCBUUID(service)))
                return QLatin1String(entry.protocol);
        }
    }
    return {};
}

int VDFormatConverter::getDeviceTypeFromServices(const QList<QUuid> &services)
{
    if (services.isEmpty())
        return 0;
    // Only the first service counts. The key is four lowercase hex digits with leading zeros:
    // 0x180A gives "180a".
    const QString key = QStringLiteral("%1").arg(uintValueWithCBUUID(services.first()), 4, 16, QLatin1Char('0'));
    return VDDeviceProfiles::getDeviceTypeFromServices(key);
}

QString VDFormatConverter::conversionServiceUUIDToString(const QUuid &uuid)
{
    static constexpr quint16 known[] = {0x7801, 0x7802, 0x7803, 0x7809, 0x780A, 0x78E9, 0x180A};
    const quint16 number = uintValueWithCBUUID(uuid);
    // The number is written in decimal: 0x7801 gives "30721".
    if (std::find(std::begin(known), std::end(known), number) != std::end(known))
        return QString::number(number);
    return QStringLiteral("Unknown");
}

QString VDFormatConverter::deviceTypeWithInteger(int deviceType)
{
    switch (deviceType) {
    case 0: return QStringLiteral("未知");
    case 1: return QStringLiteral("体重秤");
    case 3: return QStringLiteral("身高尺");
    case 4: return QStringLiteral("计步器");
    case 8: return QStringLiteral("血压计");
    case 9: return QStringLiteral("厨房秤");
    default: return {};
    }
}

QString VDFormatConverter::uuidLogogramValue(const QString &uuidText)
{
    // Takes the short number out of a full UUID written without braces: "00007802-..." gives
    // "7802". A leading brace would shift the cut by one. Text under nine characters is returned
    // unchanged.
    return uuidText.size() >= 9 ? uuidText.mid(4, 4) : uuidText;
}

qint64 VDFormatConverter::utcFromDate(const QString &dateText)
{
    const QTimeZone zone = Clock::current()->timeZone();
    // The parse only serves to read the date and time fields, which are placed in the clock's zone
    // below. Text in another format gives 0.
    const QDateTime parsed = QDateTime::fromString(dateText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!parsed.isValid())
        return 0;
    const QDateTime date(parsed.date(), parsed.time(), zone);
    const QDateTime epoch(QDate(2010, 1, 1), QTime(0, 0), zone);
    // The offset in force at the date itself, not today's: a summer date read in
    // winter must not lose an hour.
    return epoch.secsTo(date) - zone.daylightTimeOffset(date);
}

QString VDFormatConverter::utcToDateString(qint64 seconds)
{
    const QTimeZone zone = Clock::current()->timeZone();
    // addSecs counts elapsed time in the clock's zone, so where July has summer time and January
    // does not, a July result reads later than dateFromUTC's for the same count.
    return QDateTime(QDate(2010, 1, 1), QTime(0, 0), zone).addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
