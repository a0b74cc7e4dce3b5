#include "pedometerstore.h"

#include "stepdayfile.h"
#include "storedays.h"

#include "platform/clock.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyvalue.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <map>

// The store meeting the service: what it accepted, its summary and calendar days, and the steps
// kept for a member's next sign-in.

namespace {
/// @p value as a whole number of steps within a day's walk: a number, or a text of digits only
/// (the service writes some figures as texts); nothing for any other text, a fraction or a figure
/// out of that range.
std::optional<qint64> stepsOf(const ReplyValue &value)
{
    qint64 steps = 0;
    if (value.isString()) {
        const QUtf8StringView text = value.utf8();
        if (text.isEmpty() || text.size() > 9)
            return std::nullopt;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            steps = steps * 10 + (c - '0');
        }
    } else if (value.type() == ReplyValue::Type::Integer) {
        steps = value.toInteger();
    } else if (value.type() == ReplyValue::Type::Double) {
        const double figure = value.toDouble();
        if (!(figure >= 0 && figure <= double(24 * PedometerStore::kMostStepsAnHour)) || figure != std::floor(figure))
            return std::nullopt;
        steps = qint64(figure);
    } else {
        return std::nullopt;
    }
    if (steps < 0 || steps > 24 * PedometerStore::kMostStepsAnHour)
        return std::nullopt;
    return steps;
}

/// A day of the service's as read, or why it cannot be read.
struct ServiceDay
{
    StepDay day;
    QString refusal;
};

/// @p date's day as the service holds it, from a "summary_day" day or a "calendar_day" "info":
/// one period for each half hour, named by four digits "HHmm", each a whole number of steps,
/// and "pace" their sum. Anything else says nothing of what the service holds: it is refused,
/// never read as a day of no steps.
ServiceDay dayFromService(const ReplyValue &value, const QString &date)
{
    ServiceDay read;
    StepDay &day = read.day;
    day.date = date;
    day.dayNumber = date.toInt();
    if (!value.isObject()) {
        read.refusal = QStringLiteral("no day");
        return read;
    }
    const ReplyValue ds = objectForKeyNotNull(value, QLatin1StringView("ds"));
    if (!ds.isUndefined() && !ds.isString()) {
        read.refusal = QStringLiteral("a source tag that is no text");
        return read;
    }
    day.hasSource = !ds.isUndefined();
    day.source = textValueOf(ds);
    const qint64 uploadTime = int64ValueOf(objectForKeyNotNull(value, QLatin1StringView("upload_time")));
    day.uploadTime = uploadTime;
    const ReplyValue hours = objectForKeyNotNull(value, QLatin1StringView("hours"));
    if (!hours.isUndefined() && !hours.isObject()) {
        read.refusal = QStringLiteral("half hours that are no object");
        return read;
    }
    QMap<int, qint64> figures;
    for (const auto &hour : hours.members()) {
        const QUtf8StringView key = hour.key();
        bool digits = key.size() == 4;
        int section = 0;
        for (qsizetype i = 0; digits && i < key.size(); ++i) {
            const char c = key.data()[i];
            digits = c >= '0' && c <= '9';
            section = section * 10 + (c - '0');
        }
        const std::optional<qint64> steps = stepsOf(hour.value());
        if (!digits || !StepDayFile::isSection(section) || figures.contains(section) || !steps) {
            read.refusal = QStringLiteral("a half hour %1 of no \"HHmm\" key or no whole figure")
                               .arg(QString::fromUtf8(key.data(), std::min<qsizetype>(key.size(), 16)));
            return read;
        }
        figures.insert(section, *steps);
        day.periods.append({section, *steps, uploadTime});
    }
    const qint64 sum = StoreDays::periodSum(day);
    const ReplyValue pace = objectForKeyNotNull(value, QLatin1StringView("pace"));
    const std::optional<qint64> total = pace.isUndefined() && figures.isEmpty() ? std::optional<qint64>(0) : stepsOf(pace);
    if (!total || *total != sum) {
        read.refusal = QStringLiteral("a pace its half hours do not make");
        return read;
    }
    day.total = sum;
    day.serviceSteps = sum;
    day.serviceHours = figures;
    return read;
}

/// @p into with each half hour of @p more at least its figure there.
void raiseHours(QMap<int, qint64> &into, const QMap<int, qint64> &more)
{
    for (auto hour = more.begin(); hour != more.end(); ++hour)
        into[hour.key()] = std::max(into.value(hour.key()), hour.value());
}

/// A day of no source that holds only the service's figures of @p from.
StepDay floorOf(const StepDay &from)
{
    StepDay floor;
    floor.date = from.date;
    floor.dayNumber = from.dayNumber;
    floor.hasSource = false;
    floor.serviceSteps = from.serviceSteps;
    floor.serviceHours = from.serviceHours;
    floor.carried = from.carried;
    return floor;
}

/// Adds the marks of @p more that @p into lacks.
void carryMarks(QStringList &into, const QStringList &more)
{
    for (const QString &mark : more) {
        if (!into.contains(mark))
            into.append(mark);
    }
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
    const int fromToday = StoreDays::dayBefore(today, 2);
    const int fromNewest = StoreDays::dayBefore(newest, 2);
    const QJsonObject accepted = QJsonDocument::fromJson(acceptedDayMap.toUtf8()).object();
    const QJsonObject current = dayMap();
    // A band sync or a coprocessor batch reaches a week back and may land while an upload is
    // out: an older day goes only when what it would upload is what the service accepted.
    m_days.removeIf([&](const StepDay &day) {
        if (day.dayNumber >= fromNewest || (day.dayNumber >= fromToday && day.dayNumber <= today))
            return false;
        // A day waiting for the service's figures has not gone up at all.
        if (!day.serviceHours && !day.source.isEmpty() && StoreDays::periodSum(day) > 0)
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
        QMap<int, qint64> figures;
        for (auto hour = hours.begin(); hour != hours.end(); ++hour) {
            sum += hour.value().toInteger();
            figures.insert(hour.key().toInt(), hour.value().toInteger());
        }
        day.serviceSteps = std::max(day.serviceSteps.value_or(0), sum);
        raiseHours(day.serviceHours.emplace(day.serviceHours.value_or(QMap<int, qint64>())), figures);
    }
}

QList<int> PedometerStore::daysAwaitingService() const
{
    QList<int> awaiting;
    for (const StepDay &day : m_days) {
        if (!day.serviceHours && !day.source.isEmpty() && StoreDays::periodSum(day) > 0 && !awaiting.contains(day.dayNumber))
            awaiting.append(day.dayNumber);
    }
    return awaiting;
}

QList<StepDay> PedometerStore::unsentDays() const
{
    QList<StepDay> unsent;
    for (const StepDay &day : m_days) {
        qint64 left = StoreDays::periodSum(day) - day.serviceSteps.value_or(0);
        if (day.source.isEmpty() || left <= 0)
            continue;
        // Steps are booked in the order they come: the ones the service has not seen are the last.
        StepDay kept{day.date, day.dayNumber, day.source, true, left, {}, std::nullopt, std::nullopt, std::nullopt, {}};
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
            fresh.serviceHours.reset();
            stepsList().append(fresh);
            continue;
        }
        // Walked steps whose every mark the day carries are in it already.
        if (!added.carried.isEmpty()
            && std::all_of(added.carried.begin(), added.carried.end(), [&](const QString &mark) { return day->carried.contains(mark); }))
            continue;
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
        carryMarks(day->carried, added.carried);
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
            // The service's figures of an earlier session are no figures of this one.
            StepDay fresh = keptDay;
            fresh.uploadTime.reset();
            fresh.serviceHours.reset();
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
        carryMarks(day->carried, keptDay.carried);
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
    // The walked steps carried into a day stay carried: the day the service holds has them.
    QHash<int, QStringList> carried;
    for (const StepDay &day : std::as_const(m_days))
        carried.insert(day.dayNumber, day.carried);
    clear();
    stepsList() = ahead;
    const ReplyValue info = objectForKeyNotNull(reply, QLatin1StringView("info"));
    if (!info.isObject()) {
        qCWarning(lcStepStore) << "a summary without its days: each day is asked for its own figures";
        return;
    }
    QString ownTag; // the only source today's day may have for a cloud-account member
    if (deviceType == 3)
        ownTag = QStringLiteral("JBQ-370D9C01BAD9");
    else if (deviceType == 7)
        ownTag = QStringLiteral("XM-370D9C01BAD9");
    else if (deviceType == 10)
        ownTag = QStringLiteral("MS-370D9C01BAD9");
    const QList<int> summarised = summaryDays();
    QString days[3];
    QByteArray keys[3];
    for (int i = 0; i < 3; ++i) {
        days[i] = QString::number(summarised[i]);
        keys[i] = StoreDays::dashedDay(days[i]).toLatin1();
    }
    bool named[3] = {false, false, false};
    bool unread[3] = {false, false, false}; // named, but by a day no step source's
    const auto keep = [&](StepDay day) {
        day.carried = carried.value(day.dayNumber);
        m_days.append(day);
    };
    for (const auto &member : info.members()) {
        const ReplyValue value = member.value();
        const QByteArrayView key(reinterpret_cast<const char *>(member.key().data()), member.key().size());
        // A key that is none of the three days names no day of ours (off UTC+8 the service's
        // days do not line up with the device's): it is skipped. A day named twice is taken once.
        const auto keyIt = std::find(std::begin(keys), std::end(keys), key);
        const qsizetype index = keyIt - std::begin(keys);
        if (keyIt == std::end(keys) || named[index])
            continue;
        const ReplyValue ds = objectForKeyNotNull(value, QLatin1StringView("ds"));
        // No tag is that long: such a day is no step source's, and whole it would outgrow the
        // file that must keep the steps counted after it.
        if (ds.utf8().size() > kMaxSourceBytes) {
            qCWarning(lcStepStore) << "a service day whose source tag has" << ds.utf8().size() << "bytes is not taken";
            unread[index] = true;
            continue;
        }
        named[index] = true;
        const ServiceDay read = dayFromService(value, days[index]);
        if (!read.refusal.isEmpty()) {
            // Unread, the day has no service figures and is asked for them before it goes up.
            qCWarning(lcStepStore).noquote() << "the summary's day" << days[index] << "cannot be read:" << read.refusal;
            continue;
        }
        const StepDay &day = read.day;
        const int dayNumber = day.dayNumber;
        if (const QString why = dayRefusal(day, dayNumber, dayNumber); !why.isEmpty()) {
            qCWarning(lcStepStore) << "a service day is not taken:" << why;
            // The service holds it all the same: its figures stay the floor of a day of no
            // source, and the phone's day is never uploaded below them.
            keep(floorOf(day));
            continue;
        }
        if (index == 0 && !ownTag.isEmpty() && day.source != ownTag) {
            keep(floorOf(day));
            continue;
        }
        keep(day);
    }
    // A day the summary does not name is one the service holds nothing of.
    for (int i = 0; i < 3; ++i) {
        if (named[i] || unread[i])
            continue;
        StepDay nothing;
        nothing.date = days[i];
        nothing.dayNumber = summarised[i];
        nothing.hasSource = false;
        nothing.serviceSteps = 0;
        nothing.serviceHours.emplace();
        keep(nothing);
    }
}

QList<int> PedometerStore::summaryDays()
{
    return {StoreDays::daysBack(0), StoreDays::daysBack(1), StoreDays::daysBack(2)};
}

bool PedometerStore::mergeServiceDay(int day, const ReplyValue &info)
{
    if (objectForKeyNotNull(info, QLatin1StringView("ds")).utf8().size() > kMaxSourceBytes) {
        qCWarning(lcStepStore) << "a service day whose source tag is too long is not taken";
        return false;
    }
    // An answer that cannot be read says nothing of what the service holds: read as nothing
    // held, it would let the phone's day go up over the service's.
    const ServiceDay read = dayFromService(info, QString::number(day));
    if (!read.refusal.isEmpty()) {
        qCWarning(lcStepStore).noquote() << "the service's day" << day << "cannot be read:" << read.refusal;
        return false;
    }
    const StepDay &held = read.day;
    if (const QString why = dayRefusal(held, day, day); !why.isEmpty()) {
        qCWarning(lcStepStore) << "a service day is not taken:" << why;
        return false;
    }
    if (held.periods.isEmpty() && !findDay(day)) {
        stepsList().append(floorOf(held));
        return true;
    }
    mergeKeptDays({held});
    StepDay *merged = findDay(day);
    raiseHours(merged->serviceHours.emplace(merged->serviceHours.value_or(QMap<int, qint64>())), *held.serviceHours);
    return true;
}
