#include "pedometerstore.h"

#include "stepdayfile.h"
#include "storedays.h"

#include "platform/clock.h"
#include "platform/documents.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>

Q_LOGGING_CATEGORY(lcStepStore, "korvane.steps", QtWarningMsg)

namespace {
const QString kCoprocessorTagPrefix = QStringLiteral("IH-370D9C01BAD9-");
constexpr qint64 kLongestRecord = 1800;

int sectionOf(int hour, int minute)
{
    return hour * 100 + (minute < 30 ? 30 : 100);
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
        addPeriod(*s, *e, steps, tag, StoreDays::today(), Takeover::GoOn);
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
            fresh.serviceHours = day->serviceHours;
            fresh.carried = day->carried;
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
    const int today = StoreDays::today();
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
    const StepDay *day = findDay(StoreDays::dayOf(moment));
    return day ? day->source : QString();
}

qint64 PedometerStore::totalForDate(const QDateTime &moment) const
{
    const StepDay *day = findDay(StoreDays::dayOf(moment));
    return day ? day->total : 0;
}

qint64 PedometerStore::todayTotal() const
{
    const StepDay *day = findDay(StoreDays::today());
    return day ? day->total : 0;
}

qint64 PedometerStore::totalNumberByDate(const QDateTime &moment) const
{
    return totalForDate(moment.addSecs(-28800));
}

void PedometerStore::dropToday()
{
    const int today = StoreDays::today();
    const StepDay *held = findDay(today);
    if (!held)
        return;
    // The service keeps what it accepted of today: the day's next upload is merged with it.
    std::optional<StepDay> floor;
    if (held->serviceSteps || held->serviceHours) {
        floor.emplace();
        floor->date = held->date;
        floor->dayNumber = today;
        floor->hasSource = false;
        floor->serviceSteps = held->serviceSteps;
        floor->serviceHours = held->serviceHours;
        floor->carried = held->carried;
    }
    m_days.removeIf([&](const StepDay &day) { return day.dayNumber == today; });
    if (floor)
        m_days.append(*floor);
}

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
        if (!StepDayFile::isSection(period.section) || !inDay(period.number) || period.time < 0)
            return QStringLiteral("a period of day %1 out of its range").arg(day.date);
    }
    if (day.serviceHours) {
        for (auto hour = day.serviceHours->begin(); hour != day.serviceHours->end(); ++hour) {
            if (!StepDayFile::isSection(hour.key()) || !inDay(hour.value()))
                return QStringLiteral("a service figure of day %1 out of its range").arg(day.date);
        }
    }
    if (!StepDayFile::withinWalkingBound(day.periods))
        return QStringLiteral("day %1 holds more steps than a person walks").arg(day.date);
    return {};
}

void PedometerStore::load()
{
    clear();
    const auto data = Documents::read(fileName(), kMaxFileBytes);
    if (!data)
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
    // A file that cannot be read as a store is kept aside for a look, never overwritten unseen.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        Documents::setAside(fileName(), QStringLiteral("the step store does not parse"));
        return;
    }
    const QJsonObject store = doc.object();
    if (!store.contains(StepDayFile::kSteps))
        return; // a store emptied at a sign-out
    const QDate today = Clock::current()->now().toTimeZone(Clock::current()->timeZone()).date();
    const auto days = StepDayFile::checkedDays(store.value(StepDayFile::kSteps), today, fileName());
    if (!days) {
        Documents::setAside(fileName(), QStringLiteral("the step store's steps are no list"));
        return;
    }
    m_days = *days;
    m_hasSteps = true;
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

QJsonObject PedometerStore::toJson() const
{
    if (!m_hasSteps)
        return {};
    return QJsonObject{{StepDayFile::kSteps, StepDayFile::toJson(m_days)}};
}

void PedometerStore::setJson(const QJsonObject &store)
{
    clear();
    const QJsonValue steps = store.value(StepDayFile::kSteps);
    if (!steps.isArray())
        return;
    m_hasSteps = true;
    for (const QJsonValue &day : steps.toArray()) {
        if (day.isObject())
            m_days.append(StepDayFile::fromJson(day.toObject()));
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
