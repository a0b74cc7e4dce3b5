#include "pedometerstore.h"

#include "stepdayfile.h"

#include "platform/clock.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyvalue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTimeZone>

#include <algorithm>
#include <bitset>
#include <charconv>

Q_LOGGING_CATEGORY(lcStepStore, "korvane.steps", QtWarningMsg)

namespace {
const QString kCoprocessorTagPrefix = QStringLiteral("IH-370D9C01BAD9-");
constexpr qint64 kDaySeconds = 86400;
constexpr qint64 kLongestRecord = 1800;

/// The device-calendar day of @p moment as yyyyMMdd.
int dayOf(const QDateTime &moment)
{
    return StepDayFile::dayValue(moment.toTimeZone(Clock::current()->timeZone()).date());
}

/// The day @p secondsBack before now (whole seconds), as "yyyyMMdd".
QString dayTextBack(qint64 secondsBack)
{
    const qint64 now = Clock::current()->now().toSecsSinceEpoch();
    return QString::number(dayOf(QDateTime::fromSecsSinceEpoch(now - secondsBack)));
}

int sectionOf(int hour, int minute)
{
    return hour * 100 + (minute < 30 ? 30 : 100);
}

/// The day-map form of a section: four digits.
QString sectionKey(int section)
{
    return QStringLiteral("%1").arg(section, 4, 10, QLatin1Char('0'));
}

bool inFourDigits(int section)
{
    return section >= 0 && section <= 9999;
}

/// sectionKey() in quotes, without a temporary text for the usual four-digit section.
void appendSectionKey(QString &out, int section)
{
    if (!inFourDigits(section)) {
        out += QLatin1Char('"') + sectionKey(section) + QLatin1Char('"');
        return;
    }
    const char digits[] = {'"', char('0' + section / 1000), char('0' + section / 100 % 10), char('0' + section / 10 % 10),
                           char('0' + section % 10), '"'};
    out += QLatin1StringView(digits, sizeof digits);
}

void appendNumber(QString &out, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out += QLatin1StringView(buffer, result.ptr - buffer);
}

/// The service's day key "yyyy-MM-dd" of a "yyyyMMdd" text.
QString dashedDay(const QString &day)
{
    return day.mid(0, 4) + QLatin1Char('-') + day.mid(4, 2) + QLatin1Char('-') + day.mid(6, 2);
}

/// Unix seconds of a wall-clock reading in the device's zone. A band sync brings hundreds of
/// readings of a few days: the zone's offset is looked up once per day, unless the day has a
/// transition.
qint64 localToUnix(const QDate &date, const QTime &time)
{
    struct DayOffset
    {
        QTimeZone zone;
        QDate date;
        std::optional<int> offset; // none when the offset changes during the day
    };
    static thread_local DayOffset cache;
    const QTimeZone zone = Clock::current()->timeZone();
    if (cache.date != date || cache.zone != zone) {
        const int atStart = QDateTime(date, QTime(0, 0), zone).offsetFromUtc();
        const int atEnd = QDateTime(date, QTime(23, 59, 59), zone).offsetFromUtc();
        cache = {zone, date, atStart == atEnd ? std::optional<int>(atStart) : std::nullopt};
    }
    if (!cache.offset)
        return QDateTime(date, time, zone).toSecsSinceEpoch();
    return (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400 + time.msecsSinceStartOfDay() / 1000
        - *cache.offset;
}

/// A JSON string as the compact writer spells it.
void appendJsonString(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

/// The steps of @p day's periods, negative ones as none.
qint64 periodSum(const StepDay &day)
{
    qint64 sum = 0;
    for (const StepPeriod &period : day.periods)
        sum += std::max<qint64>(period.number, 0);
    return sum;
}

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
    day.serviceSteps = periodSum(day);
    return day;
}

/// Where @p day, made of @p held and @p other (each within what a person walks), goes beyond
/// what a person walks, the two counted the same steps in different sections: the day becomes
/// the one that holds more, whole, with the service's figure still its floor. The file never
/// holds what its next read would refuse.
void keepWithinAWalk(StepDay &day, const StepDay &held, const StepDay &other)
{
    if (StepDayFile::withinWalkingBound(day.periods))
        return;
    const std::optional<qint64> floor = day.serviceSteps;
    if (periodSum(other) > periodSum(held)) {
        day = other;
        day.uploadTime.reset();
    } else {
        day = held;
    }
    day.serviceSteps = floor;
}

} // namespace

/// A "yyyy-MM-dd HH:mm:ss" text read in the device's zone.
struct PedometerStore::Moment
{
    int day = 0; // yyyyMMdd
    int hour = 0;
    int minute = 0;
    qint64 seconds = 0; // Unix seconds

    /// Nothing when @p text is not exactly of that shape or not a real moment.
    static std::optional<Moment> parse(QStringView text)
    {
        if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' || text[13] != u':'
            || text[16] != u':')
            return std::nullopt;
        bool ok = true;
        const auto digits = [&](int from, int count) {
            int value = 0;
            for (int i = from; i < from + count; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    ok = false;
                value = value * 10 + (c - u'0');
            }
            return value;
        };
        const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
        const QTime time(digits(11, 2), digits(14, 2), digits(17, 2));
        if (!ok || !date.isValid() || !time.isValid())
            return std::nullopt;
        return Moment{StepDayFile::dayValue(date), time.hour(), time.minute(), localToUnix(date, time)};
    }
};

void PedometerStore::clear()
{
    m_days.clear();
    m_hasSteps = false;
}

QList<StepDay> &PedometerStore::stepsList()
{
    m_hasSteps = true;
    return m_days;
}

const StepDay *PedometerStore::findDay(int day) const
{
    for (const StepDay &entry : m_days) {
        if (entry.dayNumber == day)
            return &entry;
    }
    return nullptr;
}

StepDay *PedometerStore::findDay(int day)
{
    // Iterating the list as non-const detaches it first: a copy of the store keeps its days.
    for (StepDay &entry : m_days) {
        if (entry.dayNumber == day)
            return &entry;
    }
    return nullptr;
}

void PedometerStore::addStepPeriod(const QString &start, const QString &end, qint64 steps, const QString &tag)
{
    const auto s = Moment::parse(start);
    const auto e = Moment::parse(end);
    if (s && e)
        addPeriod(*s, *e, steps, tag, dayOf(Clock::current()->now()), Takeover::GoOn);
}

void PedometerStore::addPeriod(const Moment &start, const Moment &end, qint64 steps, const QString &tag, int today,
                               Takeover takeover)
{
    if (steps < 0 || end.seconds - start.seconds > kLongestRecord || start.day != end.day)
        return;
    const int qs = sectionOf(start.hour, start.minute);
    const int qe = sectionOf(end.hour, end.minute);
    // The two ends in different halves of the hour: the first half of the steps goes to the start's section.
    const bool split = (start.minute < 30) != (end.minute < 30);
    const qint64 first = steps / 2;

    StepDay *day = findDay(start.day);
    const bool owned = day && day->hasSource && !day->source.isEmpty() && day->source != tag;
    if (owned && start.day != today)
        return; // a past day of another source is left alone
    // A counter of steps as they come continues the day: what the other source counted stays.
    // Its periods' times may come from the service's clock, so they do not hold this record back.
    const bool goOn = owned && takeover == Takeover::GoOn;
    if (!day || (owned && !goOn)) {
        // Today belongs to the source that wrote last: the other source's day goes, but what the
        // service holds for it still holds the upload up.
        StepDay fresh;
        fresh.date = QString::number(start.day);
        fresh.dayNumber = start.day;
        fresh.source = tag;
        fresh.total = steps;
        if (split)
            fresh.periods = {{qs, first, start.seconds}, {qe, steps - first, end.seconds}};
        else
            fresh.periods = {{qs, steps, end.seconds}};
        if (!StepDayFile::withinWalkingBound(fresh.periods))
            return;
        if (day) {
            fresh.serviceSteps = day->serviceSteps;
            const int index = int(day - m_days.data());
            m_days.removeAt(index);
        }
        stepsList().append(fresh);
        return;
    }

    StepPeriod *last = day->periods.isEmpty() ? nullptr : &day->periods.last();
    if (!goOn && start.seconds < (last ? last->time : 0))
        return;
    // A record that takes the day beyond what a person walks is no count of steps: the day
    // stays as it was, and the file never holds what its next read would refuse.
    const QList<StepPeriod> before = day->periods;
    if (split) {
        if (last && last->section == qs) {
            last->number += first;
            last->time = start.seconds;
        } else {
            day->periods.append({qs, first, start.seconds});
        }
        day->periods.append({qe, steps - first, end.seconds});
    } else if (last && last->section == qs) {
        last->number += steps;
        last->time = end.seconds;
    } else {
        day->periods.append({qe, steps, end.seconds});
    }
    if (!StepDayFile::withinWalkingBound(day->periods)) {
        day->periods = before;
        return;
    }
    day->total += steps;
    day->source = tag;
    day->hasSource = true;
}

void PedometerStore::mergeRunningTotals(const QList<RunningTotal> &records, const QString &tag)
{
    bool skipping = !tag.contains(kCoprocessorTagPrefix);
    const int today = dayOf(Clock::current()->now());
    for (const RunningTotal &record : records) {
        if (skipping && record.date.contains(QLatin1String("23:59:59")))
            continue;
        skipping = false;
        const auto moment = Moment::parse(record.date);
        if (!moment)
            continue;
        const StepDay *day = findDay(moment->day);
        const QString owner = day ? day->source : QString();
        if (owner == tag) {
            const qint64 growth = record.walkSteps - (day ? day->total : 0);
            if (growth >= 1)
                addPeriod(*moment, *moment, growth, tag, today, Takeover::Replace);
        } else if (record.walkSteps >= 0) {
            addPeriod(*moment, *moment, record.walkSteps, tag, today, Takeover::Replace);
        }
    }
}

QString PedometerStore::sourceForDate(const QDateTime &moment) const
{
    const StepDay *day = findDay(dayOf(moment));
    return day ? day->source : QString();
}

qint64 PedometerStore::totalForDate(const QDateTime &moment) const
{
    const StepDay *day = findDay(dayOf(moment));
    return day ? day->total : 0;
}

qint64 PedometerStore::todayTotal() const
{
    return totalForDate(Clock::current()->now());
}

qint64 PedometerStore::totalNumberByDate(const QDateTime &moment) const
{
    return totalForDate(moment.addSecs(-28800));
}

bool PedometerStore::SectionOrder::operator()(int a, int b) const
{
    // Four-digit sections sort by number as their texts do; anything else by its text.
    if (inFourDigits(a) && inFourDigits(b))
        return a < b;
    return sectionKey(a) < sectionKey(b);
}

QMap<QString, PedometerStore::MapDay> PedometerStore::mapDays() const
{
    QMap<QString, MapDay> days; // a later day of the same date replaces an earlier one
    for (const StepDay &day : m_days) {
        if (day.source.isEmpty() || day.periods.isEmpty())
            continue;
        qint64 sum = 0;
        MapDay mapped{day.source, {}};
        for (const StepPeriod &period : day.periods) {
            sum += period.number;
            if (period.number >= 1)
                mapped.hours[period.section] += period.number;
        }
        if (day.serviceSteps && sum < *day.serviceSteps) {
            qCInfo(lcStepStore) << "day" << day.date << "holds" << sum << "steps, the service" << *day.serviceSteps
                                << "; it is not uploaded lower";
            continue;
        }
        if (sum > 0)
            days.insert(dashedDay(day.date), mapped);
    }
    return days;
}

QJsonObject PedometerStore::dayMap() const
{
    QJsonObject map;
    const QMap<QString, MapDay> days = mapDays();
    for (auto day = days.begin(); day != days.end(); ++day) {
        QJsonObject hours;
        for (const auto &[section, steps] : day->hours)
            hours.insert(sectionKey(section), steps);
        map.insert(day.key(), QJsonObject{{QStringLiteral("hours"), hours}, {QStringLiteral("ds"), day->source}});
    }
    return map;
}

QString PedometerStore::dayMapText() const
{
    // Written directly, keys sorted as the JSON writer sorts them: the same text as
    // QJsonDocument(dayMap()) in a fraction of its time.
    const QMap<QString, MapDay> days = mapDays();
    QString text;
    text.reserve(64 + days.size() * 48 * 14);
    text += QLatin1Char('{');
    for (auto day = days.begin(); day != days.end(); ++day) {
        if (day != days.begin())
            text += QLatin1Char(',');
        appendJsonString(text, day.key());
        text += QLatin1String(":{\"ds\":");
        appendJsonString(text, day->source);
        text += QLatin1String(",\"hours\":{");
        bool first = true;
        for (const auto &[section, steps] : day->hours) {
            if (!first)
                text += QLatin1Char(',');
            first = false;
            appendSectionKey(text, section);
            text += QLatin1Char(':');
            appendNumber(text, steps);
        }
        text += QLatin1String("}}");
    }
    text += QLatin1Char('}');
    return text;
}

void PedometerStore::keepThreeDays(const QString &acceptedDayMap)
{
    // The three days are counted back from today and from the newest day the store holds: a
    // clock set back leaves the days it counted before as they were, their floors with them.
    const int today = dayOf(Clock::current()->now());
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
        const QString key = dashedDay(day.date);
        return !current.contains(key) || current.value(key) == accepted.value(key);
    });
    // What the service accepted it holds now: the days are never uploaded below it.
    for (StepDay &day : m_days) {
        const QJsonObject hours = accepted.value(dashedDay(day.date)).toObject().value(QLatin1String("hours")).toObject();
        if (hours.isEmpty())
            continue;
        qint64 sum = 0;
        for (const QJsonValue &steps : hours)
            sum += steps.toInteger();
        day.serviceSteps = std::max(day.serviceSteps.value_or(0), sum);
    }
}

void PedometerStore::dropToday()
{
    const QString today = dayTextBack(0);
    m_days.removeIf([&](const StepDay &day) { return day.date == today; });
}

bool PedometerStore::releaseToday()
{
    StepDay *day = findDay(dayOf(Clock::current()->now()));
    if (!day || !day->serviceSteps)
        return false;
    day->serviceSteps.reset();
    return true;
}

QList<StepDay> PedometerStore::unsentDays() const
{
    QList<StepDay> unsent;
    for (const StepDay &day : m_days) {
        qint64 left = periodSum(day) - day.serviceSteps.value_or(0);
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
        keepWithinAWalk(*day, held, added);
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
        keepWithinAWalk(*day, held, keptDay);
    }
}

void PedometerStore::rebuildFromService(const ReplyValue &reply, int deviceType)
{
    // A day ahead of the clock is no day of the summary's: counted while the clock read it, it
    // keeps its figures and its floor until the clock comes back to it.
    const int today = dayOf(Clock::current()->now());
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
    const QString days[3] = {dayTextBack(0), dayTextBack(kDaySeconds), dayTextBack(2 * kDaySeconds)};
    const QByteArray keys[3] = {dashedDay(days[0]).toLatin1(), dashedDay(days[1]).toLatin1(),
                                dashedDay(days[2]).toLatin1()};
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
    return {dayTextBack(0).toInt(), dayTextBack(kDaySeconds).toInt(), dayTextBack(2 * kDaySeconds).toInt()};
}

bool PedometerStore::mergeServiceDay(int day, const ReplyValue &info)
{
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
