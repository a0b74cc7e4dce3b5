/*
 * Turns step days into JSON and back, and decides which days read from a file may be used.
 * toJson() and fromJson() mirror each other key by key, but fromJson() is lenient and refuses
 * nothing. checkedDays() is the strict way in: it first finds the newest date in the list, then
 * passes each raw entry through entryRefusal() and an age limit, and keeps the survivors in file
 * order. No state is held between calls.
 */
#include "stepdayfile.h"

#include "storedays.h"

#include "shell/client/nullreplace.h"

#include <QDate>
#include <QJsonValue>

#include <algorithm>
#include <limits>
#include <map>

namespace StepDayFile {

// 5 March 2024 gives 20240000 + 300 + 5 = 20240305. Larger numbers are later days, so
// checkedDays() can compare days as plain integers.
int dayValue(const QDate &date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}

bool isSection(int section)
{
    const int minutes = section % 100;
    // Midnight's start, 0, is no section, as 2400 stands for the end of the day; 2430 fails the
    // first half and 45 fails both.
    return (minutes == 30 && section <= 2330) || (minutes == 0 && section >= 100 && section <= 2400);
}

bool withinWalkingBound(const QList<StepPeriod> &periods)
{
    // The map merges periods that share a section and sorts them by time, so the running sum below
    // is right whatever order the periods come in.
    std::map<int, qint64> bySection;
    for (const StepPeriod &period : periods)
        bySection[period.section] += period.number;
    qint64 walked = 0;
    for (const auto &[section, steps] : bySection) {
        walked += steps;
        // Section 130 is 1 * 60 + 30 = 90 minutes since midnight.
        const qint64 minutes = section / 100 * 60 + section % 100;
        // Both sides are multiplied out rather than divided, so no steps are lost to integer
        // rounding. At 90 minutes the bound is one and a half times kMostStepsAnHour.
        if (walked * 60 > minutes * PedometerStore::kMostStepsAnHour)
            return false;
    }
    return true;
}

// The optional fields are written only when set, because fromJson() takes the presence of a key as
// the sign that the value exists. dayNumber is not written, since it is worked out again from the
// date.
QJsonObject toJson(const StepDay &day)
{
    QJsonArray periods;
    for (const StepPeriod &period : day.periods)
        periods.append(QJsonObject{{kSection, period.section}, {kNumber, period.number}, {kTime, period.time}});
    QJsonObject object{{kDate, day.date}, {kTotal, day.total}, {kPeriod, periods}};
    if (day.hasSource)
        object.insert(kSource, day.source);
    if (day.uploadTime)
        object.insert(kUploadTime, *day.uploadTime);
    if (day.serviceSteps)
        object.insert(kServiceSteps, *day.serviceSteps);
    if (day.serviceHours) {
        QJsonObject hours;
        // Keys are padded to four digits, 30 becoming "0030", the only length fromJson() accepts.
        for (auto hour = day.serviceHours->begin(); hour != day.serviceHours->end(); ++hour)
            hours.insert(QStringLiteral("%1").arg(hour.key(), 4, 10, QLatin1Char('0')), hour.value());
        object.insert(kServiceHours, hours);
    }
    if (!day.carried.isEmpty())
        object.insert(kCarried, QJsonArray::fromStringList(day.carried));
    return object;
}

QJsonArray toJson(const QList<StepDay> &days)
{
    QJsonArray array;
    for (const StepDay &day : days)
        array.append(toJson(day));
    return array;
}

// Values of the wrong shape are skipped or converted without a word here, so a caller that must
// notice them has to look at the raw JSON first, as entryRefusal() does.
StepDay fromJson(const QJsonObject &object)
{
    StepDay day;
    day.date = textValueOf(object.value(kDate));
    day.dayNumber = day.date.toInt();
    const QJsonValue source = object.value(kSource);
    day.hasSource = !source.isUndefined() && !source.isNull();
    day.source = textValueOf(source);
    day.total = int64ValueOf(object.value(kTotal));
    for (const QJsonValue &period : object.value(kPeriod).toArray()) {
        if (period.isObject()) {
            const QJsonObject fields = period.toObject();
            day.periods.append({intValueOf(fields.value(kSection)), int64ValueOf(fields.value(kNumber)),
                                int64ValueOf(fields.value(kTime))});
        }
    }
    if (object.contains(kUploadTime))
        day.uploadTime = int64ValueOf(object.value(kUploadTime));
    if (object.contains(kServiceSteps))
        day.serviceSteps = int64ValueOf(object.value(kServiceSteps));
    if (const QJsonValue hours = object.value(kServiceHours); hours.isObject()) {
        QMap<int, qint64> &figures = day.serviceHours.emplace();
        const QJsonObject fields = hours.toObject();
        for (auto hour = fields.begin(); hour != fields.end(); ++hour) {
            bool ok = false;
            const int section = hour.key().toInt(&ok);
            // A key that is no section stands as one no day has: dayRefusal() refuses it.
            figures.insert(ok && hour.key().size() == 4 ? section : -1, int64ValueOf(hour.value()));
        }
    }
    for (const QJsonValue &mark : object.value(kCarried).toArray()) {
        if (mark.isString())
            day.carried.append(mark.toString());
    }
    return day;
}

namespace {
/// Why @p entry is no day the app writes, or an empty text.
QString entryRefusal(const QJsonValue &entry)
{
    // These shape checks come before fromJson(), which would leave out a malformed period and make
    // the day look whole. A missing period list passes them, while a null one does not.
    if (!entry.isObject())
        return QStringLiteral("an entry that is no day");
    const QJsonObject object = entry.toObject();
    const QJsonValue periods = object.value(kPeriod);
    if (!periods.isUndefined() && !periods.isArray())
        return QStringLiteral("a period list that is no list");
    const QJsonArray list = periods.toArray();
    if (std::any_of(list.begin(), list.end(), [](const QJsonValue &period) { return !period.isObject(); }))
        return QStringLiteral("a period that is no period");
    return PedometerStore::dayRefusal(fromJson(object), 0, std::numeric_limits<int>::max());
}
} // namespace

std::optional<QList<StepDay>> checkedDays(const QJsonValue &steps, const QDate &today, const QString &file)
{
    if (!steps.isArray())
        return std::nullopt;
    // A day goes only when it is out of reach of today and of the newest day the file holds:
    // a clock set ahead for a while drops nothing that was counted before it.
    int newest = 0;
    for (const QJsonValue &entry : steps.toArray()) {
        const int day = entry.toObject().value(kDate).toString().toInt();
        // 20240305 splits into 2024, 3 and 5. Text that is no number gives 0, which is no valid
        // date and so leaves newest alone.
        if (QDate(day / 10000, day / 100 % 100, day % 100).isValid())
            newest = std::max(newest, day);
    }
    const int todayValue = dayValue(today);
    // With the clock wrongly at 20300110 and the newest day 20240305, the limit counts back from
    // 20240305. A newest day ahead of today does not move the limit forward, and with no valid
    // date at all today is used.
    const int earliest = StoreDays::dayBefore(newest ? std::min(todayValue, newest) : todayValue, PedometerStore::kOldestDayBack);
    QList<StepDay> days;
    for (const QJsonValue &entry : steps.toArray()) {
        // Figures the app never writes are not taken: uploaded, they would become the member's
        // day on the service. The file's other days are the member's steps all the same.
        if (const QString why = entryRefusal(entry); !why.isEmpty()) {
            qCWarning(lcStepStore).noquote() << file << "holds" << why << "; that day is dropped";
            continue;
        }
        StepDay day = fromJson(entry.toObject());
        if (day.dayNumber < earliest) {
            qCWarning(lcStepStore).noquote() << file << ": day" << day.date << "is more than"
                                             << PedometerStore::kOldestDayBack << "days old and is dropped";
            continue;
        }
        days.append(std::move(day));
    }
    // When every entry was dropped this is an empty list, which callers can tell from the nullopt
    // of a value that is no list.
    return days;
}
} // namespace StepDayFile
