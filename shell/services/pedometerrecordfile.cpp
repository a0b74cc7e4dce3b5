#include "pedometerrecordfile.h"

#include "platform/clock.h"
#include "platform/documents.h"
#include "platform/plist/propertylist.h"

#include <QRegularExpression>

namespace PedometerRecordFile {

namespace {

const QString kDate = QStringLiteral("date");
const QString kWalkSteps = QStringLiteral("walkSteps");
constexpr int kDayLength = 10; // "yyyy-MM-dd"

bool hasDay(const QVariantMap &entry)
{
    return entry.value(kDate).toString().size() >= kDayLength;
}

QString dayOf(const QVariantMap &entry)
{
    return getDateStringWith(entry.value(kDate).toString());
}

// A count read the lenient way the file's writers expect: leading blanks, an
// optional sign and the digits that follow; anything else reads as 0.
qint64 leadingInteger(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto match = number.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

QString today()
{
    return Clock::current()->now().toTimeZone(Clock::current()->timeZone()).toString(QStringLiteral("yyyy-MM-dd"));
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
    return !xml.isEmpty() && Documents::write(fileName(), xml);
}

} // namespace

QString fileName()
{
    return QStringLiteral("pedometerData.plist");
}

bool merge(const QVariantMap &entry)
{
    if (!hasDay(entry))
        return false;
    QList<QVariantMap> entries = loadEntries();
    const QString day = dayOf(entry);
    const qint64 steps = leadingInteger(entry.value(kWalkSteps).toString());
    bool dayKnown = false;
    for (QVariantMap &existing : entries) {
        if (dayOf(existing) != day)
            continue;
        dayKnown = true;
        if (leadingInteger(existing.value(kWalkSteps).toString()) < steps)
            existing = entry;
    }
    if (!dayKnown)
        entries.append(entry);
    return saveEntries(entries);
}

std::optional<QVariantMap> todaysEntry()
{
    const QList<QVariantMap> entries = loadEntries();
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
    for (const QVariantMap &entry : loadEntries())
        steps.insert(dayOf(entry), entry.value(kWalkSteps).toString());
    return steps;
}

bool isSameTodayWith(const QString &date)
{
    return date.size() >= kDayLength && getDateStringWith(date) == today();
}

QString getDateStringWith(const QString &date)
{
    return date.left(kDayLength);
}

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
