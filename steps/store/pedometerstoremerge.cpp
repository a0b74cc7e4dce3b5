#include "pedometerstore.h"

#include "stepdayfile.h"
#include "storedays.h"

#include "platform/clock.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyvalue.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <bitset>
#include <map>

// The store meeting the service: what it accepted, its summary and calendar days, and the steps
// kept for a member's next sign-in.

namespace {
/// @p date's day as the service holds it, from a "summary_day" day or a "calendar_day" "info":
/// one period for each half hour the day has, the first one named ("930" and "0930" are the
/// same section), and their sum as the day's floor.
StepDay dayFromService(const ReplyValue &value, const QString &date)
{
    StepDay day;
    day.date = date;
    day.dayNumber = date.toInt();
    day.total = int64ValueOf(objectForKeyNotNull(value, QLatin1StringView("pace")));
    const ReplyValue ds = objectForKeyNotNull(value, QLatin1StringView("ds"));
    day.hasSource = !ds.isUndefined();
    day.source = textValueOf(ds);
    const qint64 uploadTime = int64ValueOf(objectForKeyNotNull(value, QLatin1StringView("upload_time")));
    day.uploadTime = uploadTime;
    std::bitset<2401> seen;
    for (const auto &hour : objectForKeyNotNull(value, QLatin1StringView("hours")).members()) {
        bool ok = false;
        const int section = QString::fromUtf8(hour.key().data(), hour.key().size()).toInt(&ok);
        if (!ok || !StepDayFile::isSection(section) || seen.test(size_t(section)))
            continue;
        seen.set(size_t(section));
        day.periods.append({section, int64ValueOf(hour.value()), uploadTime});
    }
    day.serviceSteps = StoreDays::periodSum(day);
    return day;
}

} // namespace

void PedometerStore::keepThreeDays(const QString &acceptedDayMap)
{
    // The three days are counted back from today and from the newest day the store holds: a
    // clock set back leaves the days it counted before as they were, their floors with them.
    const int today = StoreDays::today();
    int newest = today;
    for (const StepDay &day : m_days)
        newest = std::max(newest, day.dayNumber);
    const auto threeBack = [](int day) {
        const QDate date = QDate::fromString(QString::number(day), QStringLiteral("yyyyMMdd"));
        return date.isValid() ? StepDayFile::dayValue(date.addDays(-2)) : day;
    };
    const int fromToday = threeBack(today);
    const int fromNewest = threeBack(newest);
    const QJsonObject accepted = QJsonDocument::fromJson(acceptedDayMap.toUtf8()).object();
    const QJsonObject current = dayMap();
    // A band sync or a coprocessor batch reaches a week back and may land while an upload is
    // out: an older day goes only when what it would upload is what the service accepted.
    m_days.removeIf([&](const StepDay &day) {
        if (day.dayNumber >= fromNewest || (day.dayNumber >= fromToday && day.dayNumber <= today))
            return false;
        const QString key = StoreDays::dashedDay(day.date);
        return !current.contains(key) || current.value(key) == accepted.value(key);
    });
    // What the service accepted it holds now: the days are never uploaded below it.
    for (StepDay &day : m_days) {
        const QJsonObject hours = accepted.value(StoreDays::dashedDay(day.date)).toObject().value(QLatin1String("hours")).toObject();
        if (hours.isEmpty())
            continue;
        qint64 sum = 0;
        for (const QJsonValue &steps : hours)
            sum += steps.toInteger();
        day.serviceSteps = std::max(day.serviceSteps.value_or(0), sum);
    }
}

bool PedometerStore::releaseToday()
{
    StepDay *day = findDay(StoreDays::today());
    if (!day || !day->serviceSteps)
        return false;
    day->serviceSteps.reset();
    return true;
}

QList<StepDay> PedometerStore::unsentDays() const
{
    QList<StepDay> unsent;
    for (const StepDay &day : m_days) {
        qint64 left = StoreDays::periodSum(day) - day.serviceSteps.value_or(0);
        if (day.source.isEmpty() || left <= 0)
            continue;
        // Steps are booked in the order they come: the ones the service has not seen are the last.
        StepDay kept{day.date, day.dayNumber, day.source, true, left, {}, std::nullopt, std::nullopt};
        for (auto period = day.periods.crbegin(); period != day.periods.crend() && left > 0; ++period) {
            const qint64 taken = std::min(std::max<qint64>(period->number, 0), left);
            if (taken > 0)
                kept.periods.prepend({period->section, taken, period->time});
            left -= taken;
        }
        unsent.append(kept);
    }
    return unsent;
}

void PedometerStore::addDays(const QList<StepDay> &days)
{
    for (const StepDay &added : days) {
        StepDay *day = findDay(added.dayNumber);
        if (!day) {
            StepDay fresh = added;
            fresh.uploadTime.reset();
            fresh.serviceSteps.reset();
            stepsList().append(fresh);
            continue;
        }
        const StepDay held = *day;
        for (const StepPeriod &period : added.periods) {
            const auto same = std::find_if(day->periods.begin(), day->periods.end(),
                                           [&](const StepPeriod &p) { return p.section == period.section; });
            if (same == day->periods.end()) {
                day->periods.append(period);
            } else {
                same->number += period.number;
                same->time = std::max(same->time, period.time);
            }
        }
        day->total += added.total;
        if (!added.source.isEmpty()) {
            day->source = added.source;
            day->hasSource = true;
        }
        StoreDays::keepWithinAWalk(*day, held, added);
    }
}

void PedometerStore::mergeKeptDays(const QList<StepDay> &kept)
{
    const auto bySection = [](const QList<StepPeriod> &periods) {
        std::map<int, StepPeriod> sections;
        for (const StepPeriod &period : periods) {
            StepPeriod &merged = sections[period.section];
            merged.section = period.section;
            merged.number += std::max<qint64>(period.number, 0);
            merged.time = std::max(merged.time, period.time);
        }
        return sections;
    };
    for (const StepDay &keptDay : kept) {
        StepDay *day = findDay(keptDay.dayNumber);
        if (!day) {
            StepDay fresh = keptDay;
            fresh.uploadTime.reset();
            stepsList().append(fresh);
            continue;
        }
        const StepDay held = *day;
        std::map<int, StepPeriod> merged = bySection(day->periods);
        qint64 serviceSum = 0;
        for (const auto &[section, period] : merged)
            serviceSum += period.number;
        bool phoneHeldMore = false;
        for (const auto &[section, period] : bySection(keptDay.periods)) {
            StepPeriod &into = merged[section];
            into.section = section;
            if (period.number > into.number) {
                into.number = period.number;
                phoneHeldMore = true;
            }
            into.time = std::max(into.time, period.time);
        }
        day->periods.clear();
        qint64 mergedSum = 0;
        for (const auto &[section, period] : merged) {
            day->periods.append(period);
            mergedSum += period.number;
        }
        day->total += mergedSum - serviceSum;
        if (phoneHeldMore && !keptDay.source.isEmpty()) {
            day->source = keptDay.source;
            day->hasSource = true;
        }
        if (keptDay.serviceSteps)
            day->serviceSteps = std::max(day->serviceSteps.value_or(0), *keptDay.serviceSteps);
        StoreDays::keepWithinAWalk(*day, held, keptDay);
    }
}

void PedometerStore::rebuildFromService(const ReplyValue &reply, int deviceType)
{
    // A day ahead of the clock is no day of the summary's: counted while the clock read it, it
    // keeps its figures and its floor until the clock comes back to it.
    const int today = StoreDays::today();
    QList<StepDay> ahead = m_days;
    ahead.removeIf([today](const StepDay &day) { return day.dayNumber <= today; });
    clear();
    stepsList() = ahead;
    const ReplyValue info = objectForKeyNotNull(reply, QLatin1StringView("info"));
    if (!info.isObject())
        return;
    QString ownTag; // the only source today's day may have for a cloud-account member
    if (deviceType == 3)
        ownTag = QStringLiteral("JBQ-370D9C01BAD9");
    else if (deviceType == 7)
        ownTag = QStringLiteral("XM-370D9C01BAD9");
    else if (deviceType == 10)
        ownTag = QStringLiteral("MS-370D9C01BAD9");
    const QString days[3] = {StoreDays::dayTextBack(0), StoreDays::dayTextBack(StoreDays::kDaySeconds), StoreDays::dayTextBack(2 * StoreDays::kDaySeconds)};
    const QByteArray keys[3] = {StoreDays::dashedDay(days[0]).toLatin1(), StoreDays::dashedDay(days[1]).toLatin1(),
                                StoreDays::dashedDay(days[2]).toLatin1()};
    bool taken[3] = {false, false, false};
    for (const auto &member : info.members()) {
        const ReplyValue value = member.value();
        if (!value.isObject())
            continue;
        const QByteArrayView key(reinterpret_cast<const char *>(member.key().data()), member.key().size());
        // A key that is none of the three days names no day of ours (off UTC+8 the service's
        // days do not line up with the device's): it is skipped. A day named twice is taken once.
        const auto keyIt = std::find(std::begin(keys), std::end(keys), key);
        const qsizetype index = keyIt - std::begin(keys);
        if (keyIt == std::end(keys) || taken[index])
            continue;
        const ReplyValue ds = objectForKeyNotNull(value, QLatin1StringView("ds"));
        // No tag is that long: such a day is no step source's, and whole it would outgrow the
        // file that must keep the steps counted after it.
        if (ds.utf8().size() > kMaxSourceBytes) {
            qCWarning(lcStepStore) << "a service day whose source tag has" << ds.utf8().size() << "bytes is not taken";
            continue;
        }
        taken[index] = true;
        StepDay day = dayFromService(value, days[index]);
        if (index == 0 && !ownTag.isEmpty() && day.source != ownTag)
            continue;
        const int dayNumber = day.dayNumber;
        if (const QString why = dayRefusal(day, dayNumber, dayNumber); !why.isEmpty()) {
            qCWarning(lcStepStore) << "a service day is not taken:" << why;
            // The service holds it all the same: within a day's walk, its figure stays the day's
            // floor, and the phone's day is never uploaded below it.
            if (*day.serviceSteps <= 24 * kMostStepsAnHour) {
                StepDay floor;
                floor.date = day.date;
                floor.dayNumber = dayNumber;
                floor.hasSource = false;
                floor.serviceSteps = day.serviceSteps;
                m_days.append(floor);
            }
            continue;
        }
        m_days.append(day);
    }
}

QList<int> PedometerStore::summaryDays()
{
    return {StoreDays::dayTextBack(0).toInt(), StoreDays::dayTextBack(StoreDays::kDaySeconds).toInt(), StoreDays::dayTextBack(2 * StoreDays::kDaySeconds).toInt()};
}

bool PedometerStore::mergeServiceDay(int day, const ReplyValue &info)
{
    // A reply without the day says nothing of what the service holds: read as nothing held, it
    // would let the phone's day go up over the service's.
    if (!info.isObject()) {
        qCWarning(lcStepStore) << "a service day without its figures is not taken";
        return false;
    }
    const StepDay held = dayFromService(info, QString::number(day));
    if (objectForKeyNotNull(info, QLatin1StringView("ds")).utf8().size() > kMaxSourceBytes) {
        qCWarning(lcStepStore) << "a service day whose source tag is too long is not taken";
        return false;
    }
    if (const QString why = dayRefusal(held, day, day); !why.isEmpty()) {
        qCWarning(lcStepStore) << "a service day is not taken:" << why;
        return false;
    }
    mergeKeptDays({held});
    return true;
}
