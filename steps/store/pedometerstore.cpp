#include "pedometerstore.h"

#include "platform/clock.h"
#include "platform/documents.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyvalue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTimeZone>

#include <QLoggingCategory>

#include <algorithm>
#include <bitset>
#include <charconv>
#include <limits>

Q_LOGGING_CATEGORY(lcStepStore, "korvane.steps", QtWarningMsg)

namespace {
const QString kSteps = QStringLiteral("steps");
const QString kDate = QStringLiteral("date");
const QString kSource = QStringLiteral("source");
const QString kTotal = QStringLiteral("total");
const QString kPeriod = QStringLiteral("period");
const QString kUploadTime = QStringLiteral("uploadTime");
const QString kServiceSteps = QStringLiteral("serviceSteps");
const QString kSection = QStringLiteral("section");
const QString kNumber = QStringLiteral("number");
const QString kTime = QStringLiteral("time");
const QString kCoprocessorTagPrefix = QStringLiteral("IH-370D9C01BAD9-");
constexpr qint64 kDaySeconds = 86400;
constexpr qint64 kLongestRecord = 1800;

int dayValue(const QDate &date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}

/// The device-calendar day of @p moment as yyyyMMdd.
int dayOf(const QDateTime &moment)
{
    return dayValue(moment.toTimeZone(Clock::current()->timeZone()).date());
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

/// Whether @p section names a half hour: 30, 100, 130, ..., 2330, 2400.
bool isSection(int section)
{
    const int minutes = section % 100;
    return (minutes == 30 && section <= 2330) || (minutes == 0 && section >= 100 && section <= 2400);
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

/// Whether the steps by the end of each of @p periods' sections are what a person can walk
/// since midnight: a band's first record of a day brings the whole count into one section.
bool withinWalkingBound(const QList<StepPeriod> &periods)
{
    std::map<int, qint64> bySection;
    for (const StepPeriod &period : periods)
        bySection[period.section] += period.number;
    qint64 walked = 0;
    for (const auto &[section, steps] : bySection) {
        walked += steps;
        const qint64 minutes = section / 100 * 60 + section % 100;
        if (walked * 60 > minutes * PedometerStore::kMostStepsAnHour)
            return false;
    }
    return true;
}

/// The steps of @p day's periods, negative ones as none.
qint64 periodSum(const StepDay &day)
{
    qint64 sum = 0;
    for (const StepPeriod &period : day.periods)
        sum += std::max<qint64>(period.number, 0);
    return sum;
}

/// Where @p day, made of @p held and @p other (each within what a person walks), goes beyond
/// what a person walks, the two counted the same steps in different sections: the day becomes
/// the one that holds more, whole, with the service's figure still its floor. The file never
/// holds what its next read would refuse.
void keepWithinAWalk(StepDay &day, const StepDay &held, const StepDay &other)
{
    if (withinWalkingBound(day.periods))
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

StepPeriod periodFromJson(const QJsonObject &object)
{
    return {intValueOf(object.value(kSection)), int64ValueOf(object.value(kNumber)), int64ValueOf(object.value(kTime))};
}

StepDay dayFromJson(const QJsonObject &object)
{
    StepDay day;
    day.date = textValueOf(object.value(kDate));
    day.dayNumber = day.date.toInt();
    const QJsonValue source = object.value(kSource);
    day.hasSource = !source.isUndefined() && !source.isNull();
    day.source = textValueOf(source);
    day.total = int64ValueOf(object.value(kTotal));
    for (const QJsonValue &period : object.value(kPeriod).toArray()) {
        if (period.isObject())
            day.periods.append(periodFromJson(period.toObject()));
    }
    if (object.contains(kUploadTime))
        day.uploadTime = int64ValueOf(object.value(kUploadTime));
    if (object.contains(kServiceSteps))
        day.serviceSteps = int64ValueOf(object.value(kServiceSteps));
    return day;
}

QJsonObject dayToJson(const StepDay &day)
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
    return object;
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
        return Moment{dayValue(date), time.hour(), time.minute(), localToUnix(date, time)};
    }
};

QString PedometerStore::fileName()
{
    return QStringLiteral("pedometerInfo.plist");
}

bool PedometerStore::isKnownSource(const QString &tag)
{
    static const QLatin1StringView prefixes[] = {QLatin1StringView("ZRT-"), QLatin1StringView("IH-"),
                                                 QLatin1StringView("VX-"),  QLatin1StringView("XM-"),
                                                 QLatin1StringView("MS-"),  QLatin1StringView("JBQ-")};
    if (tag.isEmpty())
        return true;
    if (tag.size() > kMaxSourceBytes || tag.toUtf8().size() > kMaxSourceBytes)
        return false;
    return std::any_of(std::begin(prefixes), std::end(prefixes), [&](QLatin1StringView prefix) { return tag.startsWith(prefix); });
}

QString PedometerStore::dayRefusal(const StepDay &day, int earliestDay, int latestDay)
{
    const bool digits = day.date.size() == 8
                        && std::all_of(day.date.begin(), day.date.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits || !QDate::fromString(day.date, QStringLiteral("yyyyMMdd")).isValid() || day.dayNumber < earliestDay
        || day.dayNumber > latestDay)
        return QStringLiteral("a day %1 out of its range").arg(day.date.left(16));
    if (!isKnownSource(day.source))
        return QStringLiteral("the unknown source tag of day %1").arg(day.date);
    constexpr qint64 mostInADay = 24 * kMostStepsAnHour;
    const auto inDay = [](qint64 steps) { return steps >= 0 && steps <= mostInADay; };
    if (!inDay(day.total) || !inDay(day.serviceSteps.value_or(0)) || day.uploadTime.value_or(0) < 0)
        return QStringLiteral("a total of day %1 out of its range").arg(day.date);
    for (const StepPeriod &period : day.periods) {
        if (!isSection(period.section) || !inDay(period.number) || period.time < 0)
            return QStringLiteral("a period of day %1 out of its range").arg(day.date);
    }
    if (!withinWalkingBound(day.periods))
        return QStringLiteral("day %1 holds more steps than a person walks").arg(day.date);
    return {};
}

QString PedometerStore::refusal(const QJsonObject &store)
{
    const QJsonValue steps = store.value(kSteps);
    if (!steps.isArray())
        return {};
    for (const QJsonValue &entry : steps.toArray()) {
        if (!entry.isObject())
            return QStringLiteral("an entry that is no day");
        const QJsonObject object = entry.toObject();
        const QJsonValue periods = object.value(kPeriod);
        if (!periods.isUndefined() && !periods.isArray())
            return QStringLiteral("a period list that is no list");
        for (const QJsonValue &period : periods.toArray()) {
            if (!period.isObject())
                return QStringLiteral("a period that is no period");
        }
        QString why = dayRefusal(dayFromJson(object), 0, std::numeric_limits<int>::max());
        if (!why.isEmpty())
            return why;
    }
    return {};
}

QJsonObject PedometerStore::withinReach(QJsonObject store, const QDateTime &writtenAt)
{
    const QJsonValue steps = store.value(kSteps);
    if (!steps.isArray())
        return store;
    const QDate written = writtenAt.toTimeZone(Clock::current()->timeZone()).date();
    const int earliest = dayValue(written.addDays(-kOldestDayBack));
    // A zone moved east since the write may make the device's day up to two later (UTC-12
    // to UTC+14).
    const int latest = dayValue(written.addDays(2));
    QJsonArray within;
    for (const QJsonValue &entry : steps.toArray()) {
        const int day = textValueOf(entry.toObject().value(kDate)).toInt();
        if (day >= earliest && day <= latest)
            within.append(entry);
        else
            qCWarning(lcStepStore) << "day" << day << "is out of reach of" << written.toString(Qt::ISODate) << "and is dropped";
    }
    store.insert(kSteps, within);
    return store;
}

void PedometerStore::load()
{
    clear();
    const auto data = Documents::read(fileName(), kMaxFileBytes);
    if (!data)
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    // Figures the app never writes are taken neither whole nor in part: uploaded, they would
    // become the member's days on the service.
    const QString why = refusal(doc.object());
    if (!why.isEmpty()) {
        Documents::setAside(fileName(), QStringLiteral("the step store holds ") + why);
        return;
    }
    setJson(withinReach(doc.object(), Clock::current()->now()));
}

bool PedometerStore::save() const
{
    // Never a file that the next start would refuse (and so lose its steps).
    const QJsonDocument doc(toJson());
    QByteArray data = doc.toJson(QJsonDocument::Indented);
    if (data.size() > kMaxFileBytes)
        data = doc.toJson(QJsonDocument::Compact);
    if (data.size() > kMaxFileBytes)
        return false;
    return Documents::write(fileName(), data);
}

void PedometerStore::removeFile()
{
    Documents::remove(fileName());
}

void PedometerStore::clear()
{
    m_days.clear();
    m_hasSteps = false;
}

QJsonObject PedometerStore::toJson() const
{
    if (!m_hasSteps)
        return {};
    QJsonArray days;
    for (const StepDay &day : m_days)
        days.append(dayToJson(day));
    return QJsonObject{{kSteps, days}};
}

void PedometerStore::setJson(const QJsonObject &store)
{
    clear();
    const QJsonValue steps = store.value(kSteps);
    if (!steps.isArray())
        return;
    m_hasSteps = true;
    for (const QJsonValue &day : steps.toArray()) {
        if (day.isObject())
            m_days.append(dayFromJson(day.toObject()));
    }
}

QVariantMap PedometerStore::toVariantMap() const
{
    return toJson().toVariantMap();
}

void PedometerStore::setVariantMap(const QVariantMap &store)
{
    setJson(QJsonObject::fromVariantMap(store));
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
        if (!withinWalkingBound(fresh.periods))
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
    if (!withinWalkingBound(day->periods)) {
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
    const QStringList keep{dayTextBack(0), dayTextBack(kDaySeconds), dayTextBack(2 * kDaySeconds)};
    const QJsonObject accepted = QJsonDocument::fromJson(acceptedDayMap.toUtf8()).object();
    const QJsonObject current = dayMap();
    // A band sync or a coprocessor batch reaches a week back and may land while an upload is
    // out: an older day goes only when what it would upload is what the service accepted.
    m_days.removeIf([&](const StepDay &day) {
        if (keep.contains(day.date))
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
    clear();
    stepsList();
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
        StepDay day;
        day.date = days[index];
        day.dayNumber = day.date.toInt();
        day.total = int64ValueOf(objectForKeyNotNull(value, QLatin1StringView("pace")));
        day.hasSource = !ds.isUndefined();
        day.source = textValueOf(ds);
        const qint64 uploadTime = int64ValueOf(objectForKeyNotNull(value, QLatin1StringView("upload_time")));
        day.uploadTime = uploadTime;
        // One period for each half hour the day has, the first one named: "930" and "0930"
        // are the same section.
        std::bitset<2401> seen;
        for (const auto &hour : objectForKeyNotNull(value, QLatin1StringView("hours")).members()) {
            bool ok = false;
            const int section = QString::fromUtf8(hour.key().data(), hour.key().size()).toInt(&ok);
            if (!ok || !isSection(section) || seen.test(size_t(section)))
                continue;
            seen.set(size_t(section));
            day.periods.append({section, int64ValueOf(hour.value()), uploadTime});
        }
        day.serviceSteps = periodSum(day);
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
