/*
 * Keeps pedometer records by day in a property list in the Documents folder and converts them to
 * and from VDPedometerData. installInCache() hooks this up to the cache: a stored record becomes a
 * map that merge() puts into the list, and a read turns today's map back into a record. The file
 * is the only state, so each operation loads the whole list afresh, and changes write the whole
 * list back.
 */
#include "pedometerrecordfile.h"

#include "blelib/records/vdpedometerdata.h"
#include "platform/documents.h"
#include "platform/plist/propertylist.h"
#include "shell/cache/fqcacheutil.h"
#include "shell/client/nullreplace.h"
#include "shell/util/util.h"

#include <QJsonValue>

namespace PedometerRecordFile {

namespace {

const QString kDate = QStringLiteral("date");
const QString kWalkSteps = QStringLiteral("walkSteps");
// Serves both as the least length a date text must have and as the length it is cut to.
constexpr int kDayLength = 10; // "yyyy-MM-dd"

// Only the length is tested, not the format; an entry without a date reads as an empty text and
// fails.
bool hasDay(const QVariantMap &entry)
{
    return entry.value(kDate).toString().size() >= kDayLength;
}

QString dayOf(const QVariantMap &entry)
{
    return getDateStringWith(entry.value(kDate).toString());
}

// A value of the file read the lenient way its writers expect: the leading number
// of a text (anything else reads as 0).
qint64 integerOf(const QVariant &value)
{
    return int64ValueOf(QJsonValue::fromVariant(value));
}

// Every entry of the file that has a day; an absent or unreadable file is empty.
QList<QVariantMap> loadEntries()
{
    QList<QVariantMap> entries;
    const auto data = Documents::read(fileName(), 16 * 1024 * 1024);
    if (!data)
        return entries;
    const auto root = PropertyList::fromXml(*data);
    if (!root || root->typeId() != QMetaType::QVariantList)
        return entries;
    for (const QVariant &item : root->toList()) {
        // Items that are not maps, or have no day, are left out here, so the next save drops them
        // from the file.
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = item.toMap();
        if (hasDay(entry))
            entries.append(entry);
    }
    return entries;
}

bool saveEntries(const QList<QVariantMap> &entries)
{
    QVariantList list;
    list.reserve(entries.size());
    for (const QVariantMap &entry : entries)
        list.append(entry);
    const QByteArray xml = PropertyList::toXml(list);
    // An empty serialisation counts as failure, and the stored file is then left untouched.
    return !xml.isEmpty() && Documents::write(fileName(), xml);
}

} // namespace

QString fileName()
{
    return QStringLiteral("pedometerData.plist");
}

// Keeps the larger step count for a day: with 4200 stored, an entry of 5000 replaces the whole
// map, while one of 4200 or 3900 changes nothing. The list is saved in either case, and the result
// tells whether that write succeeded.
bool merge(const QVariantMap &entry)
{
    if (!hasDay(entry))
        return false;
    QList<QVariantMap> entries = loadEntries();
    const QString day = dayOf(entry);
    // Steps are stored as text, so they are compared as numbers; as text "900" would rank above
    // "5000".
    const qint64 steps = integerOf(entry.value(kWalkSteps));
    bool dayKnown = false;
    for (QVariantMap &existing : entries) {
        if (dayOf(existing) != day)
            continue;
        dayKnown = true;
        if (integerOf(existing.value(kWalkSteps)) < steps)
            existing = entry;
    }
    // A new day goes at the end, the place where todaysEntry() looks.
    if (!dayKnown)
        entries.append(entry);
    return saveEntries(entries);
}

std::optional<QVariantMap> todaysEntry()
{
    const QList<QVariantMap> entries = loadEntries();
    // Only the last entry is checked, so this relies on merge() appending new days.
    if (entries.isEmpty() || !isSameTodayWith(entries.last().value(kDate).toString()))
        return std::nullopt;
    return entries.last();
}

QStringList getDateArray()
{
    QStringList days;
    for (const QVariantMap &entry : loadEntries())
        days.append(dayOf(entry));
    return days;
}

QVariantMap getBlueToothData()
{
    QVariantMap steps;
    // If a day occurs twice in the file, the later entry's steps replace the earlier ones.
    for (const QVariantMap &entry : loadEntries())
        steps.insert(dayOf(entry), entry.value(kWalkSteps).toString());
    return steps;
}

bool isSameTodayWith(const QString &date)
{
    // A time after the day is ignored: "2024-03-05 08:30" matches when the current date is
    // "2024-03-05".
    return date.size() >= kDayLength && getDateStringWith(date) == Util::getCurrentDate();
}

QString getDateStringWith(const QString &date)
{
    return date.left(kDayLength);
}

// Cuts the file down to today's entry. The search runs from the end, so the last match is the one
// kept; with no entry for today nothing is written and the file stays as it is.
void clearBlueToothData()
{
    const QList<QVariantMap> entries = loadEntries();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (isSameTodayWith(it->value(kDate).toString())) {
            saveEntries({*it});
            return;
        }
    }
}

} // namespace PedometerRecordFile

namespace PedometerRecordFile {

QVariantMap entryFromRecord(const VDPedometerData &record)
{
    const auto decimal = [](qint64 n) { return QString::number(n); };
    // Writes six decimals, so 12.5 is stored as "12.500000".
    const auto sixDecimals = [](double d) { return QString::asprintf("%lf", d); };
    QVariantMap entry{
        {kDate, record.date()},
        {QStringLiteral("userNo"), decimal(record.userNo())},
        {kWalkSteps, decimal(record.walkSteps())},
        {QStringLiteral("runSteps"), decimal(record.runSteps())},
        {QStringLiteral("examount"), sixDecimals(record.examount())},
        {QStringLiteral("calories"), sixDecimals(record.calories())},
        {QStringLiteral("exerciseTime"), decimal(record.exerciseTime())},
        {QStringLiteral("distance"), decimal(record.distance())},
        {QStringLiteral("battery"), decimal(record.battery())},
        {QStringLiteral("sleepStatus"), decimal(record.sleepStatus())},
        {QStringLiteral("intensityLevel"), decimal(record.intensityLevel())},
    };
    // A null device id leaves the key out, and recordFromEntry() then leaves the id unset; an
    // empty but non-null id is stored.
    if (!record.deviceId().isNull())
        entry.insert(QStringLiteral("deviceId"), record.deviceId());
    return entry;
}

VDPedometerData recordFromEntry(const QVariantMap &entry)
{
    const auto number = [&entry](const char *key) { return integerOf(entry.value(QLatin1String(key))); };
    const auto real = [&entry](const char *key) {
        return doubleValueOf(QJsonValue::fromVariant(entry.value(QLatin1String(key))));
    };
    VDPedometerData record;
    if (entry.contains(QStringLiteral("deviceId")))
        record.setDeviceId(entry.value(QStringLiteral("deviceId")).toString());
    record.setDate(entry.value(kDate).toString());
    record.setUserNo(number("userNo"));
    record.setWalkSteps(number("walkSteps"));
    record.setRunSteps(number("runSteps"));
    record.setExerciseTime(number("exerciseTime"));
    record.setDistance(number("distance"));
    record.setBattery(number("battery"));
    record.setSleepStatus(number("sleepStatus"));
    record.setIntensityLevel(number("intensityLevel"));
    record.setCalories(real("calories"));
    record.setExamount(real("examount"));
    return record;
}

void installInCache()
{
    FQCacheUtil::setPedometerRecordFile(
        [](const QVariant &object) {
            // The type must match exactly; another type gives false before merge() is reached, so
            // the file is not touched.
            return object.metaType() == QMetaType::fromType<VDPedometerData>() && merge(entryFromRecord(object.value<VDPedometerData>()));
        },
        []() -> QVariant {
            const auto entry = todaysEntry();
            // An invalid QVariant tells the cache that there is no entry for today.
            return entry ? QVariant::fromValue(recordFromEntry(*entry)) : QVariant();
        });
}

} // namespace PedometerRecordFile
