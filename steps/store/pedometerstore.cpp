#include "pedometerstore.h"

#include "platform/clock.h"
#include "platform/documents.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyvalue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {
const QString kSteps = QStringLiteral("steps");
const QString kDate = QStringLiteral("date");
const QString kSource = QStringLiteral("source");
const QString kTotal = QStringLiteral("total");
const QString kPeriod = QStringLiteral("period");
const QString kUploadTime = QStringLiteral("uploadTime");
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

/// The service's day key "yyyy-MM-dd" of a "yyyyMMdd" text.
QString dashedDay(const QString &day)
{
    return day.mid(0, 4) + QLatin1Char('-') + day.mid(4, 2) + QLatin1Char('-') + day.mid(6, 2);
}

StepPeriod periodFromJson(const QJsonObject &object)
{
    return {intValueOf(object.value(kSection)), int64ValueOf(object.value(kNumber)), int64ValueOf(object.value(kTime))};
}

StepDay dayFromJson(const QJsonObject &object)
{
    StepDay day;
    day.date = textValueOf(object.value(kDate));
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
        const QDateTime moment(date, time, Clock::current()->timeZone());
        return Moment{dayValue(date), time.hour(), time.minute(), moment.toSecsSinceEpoch()};
    }
};

QString PedometerStore::fileName()
{
    return QStringLiteral("pedometerInfo.plist");
}

void PedometerStore::load()
{
    clear();
    const auto data = Documents::read(fileName());
    if (!data)
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject())
        setJson(doc.object());
}

bool PedometerStore::save() const
{
    return Documents::write(fileName(), QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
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
        if (entry.date.toInt() == day)
            return &entry;
    }
    return nullptr;
}

StepDay *PedometerStore::findDay(int day)
{
    return const_cast<StepDay *>(std::as_const(*this).findDay(day));
}

void PedometerStore::addStepPeriod(const QString &start, const QString &end, qint64 steps, const QString &tag)
{
    const auto s = Moment::parse(start);
    const auto e = Moment::parse(end);
    if (s && e)
        addPeriod(*s, *e, steps, tag, dayOf(Clock::current()->now()));
}

void PedometerStore::addPeriod(const Moment &start, const Moment &end, qint64 steps, const QString &tag, int today)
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
    if (!day || owned) {
        // Today belongs to the source that wrote last: the other source's day goes.
        if (day) {
            const int index = int(day - m_days.data());
            m_days.removeAt(index);
        }
        StepDay fresh;
        fresh.date = QString::number(start.day);
        fresh.source = tag;
        fresh.total = steps;
        if (split)
            fresh.periods = {{qs, first, start.seconds}, {qe, steps - first, end.seconds}};
        else
            fresh.periods = {{qs, steps, end.seconds}};
        stepsList().append(fresh);
        return;
    }

    StepPeriod *last = day->periods.isEmpty() ? nullptr : &day->periods.last();
    if (start.seconds < (last ? last->time : 0))
        return;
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
                addPeriod(*moment, *moment, growth, tag, today);
        } else if (record.walkSteps >= 0) {
            addPeriod(*moment, *moment, record.walkSteps, tag, today);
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

QJsonObject PedometerStore::dayMap() const
{
    QJsonObject map;
    for (const StepDay &day : m_days) {
        if (day.source.isEmpty() || day.periods.isEmpty())
            continue;
        qint64 sum = 0;
        QJsonObject hours;
        for (const StepPeriod &period : day.periods) {
            sum += period.number;
            if (period.number < 1)
                continue;
            const QString key = sectionKey(period.section);
            hours.insert(key, hours.value(key).toInteger() + period.number);
        }
        if (sum > 0)
            map.insert(dashedDay(day.date), QJsonObject{{QStringLiteral("hours"), hours}, {QStringLiteral("ds"), day.source}});
    }
    return map;
}

QString PedometerStore::dayMapText() const
{
    return QString::fromUtf8(QJsonDocument(dayMap()).toJson(QJsonDocument::Compact));
}

void PedometerStore::keepThreeDays()
{
    const QStringList keep{dayTextBack(0), dayTextBack(kDaySeconds), dayTextBack(2 * kDaySeconds)};
    m_days.removeIf([&](const StepDay &day) { return !keep.contains(day.date); });
}

void PedometerStore::dropToday()
{
    const QString today = dayTextBack(0);
    m_days.removeIf([&](const StepDay &day) { return day.date == today; });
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
    for (const auto &member : info.members()) {
        const ReplyValue value = member.value();
        if (!value.isObject())
            continue;
        const QString key = QString::fromUtf8(member.key().data(), member.key().size());
        // A key that is none of the three days names no day of ours (off UTC+8 the service's
        // days do not line up with the device's): it is skipped.
        const auto dayIt = std::find_if(std::begin(days), std::end(days), [&](const QString &d) { return dashedDay(d) == key; });
        if (dayIt == std::end(days))
            continue;
        StepDay day;
        day.date = *dayIt;
        day.total = int64ValueOf(objectForKeyNotNull(value, QLatin1StringView("pace")));
        const ReplyValue ds = objectForKeyNotNull(value, QLatin1StringView("ds"));
        day.hasSource = !ds.isUndefined();
        day.source = textValueOf(ds);
        const qint64 uploadTime = int64ValueOf(objectForKeyNotNull(value, QLatin1StringView("upload_time")));
        day.uploadTime = uploadTime;
        for (const auto &hour : objectForKeyNotNull(value, QLatin1StringView("hours")).members()) {
            bool ok = false;
            const int section = QString::fromUtf8(hour.key().data(), hour.key().size()).toInt(&ok);
            if (!ok || section < 1 || section > 2400)
                continue;
            day.periods.append({section, int64ValueOf(hour.value()), uploadTime});
        }
        if (dayIt == std::begin(days) && !ownTag.isEmpty() && day.source != ownTag)
            continue;
        m_days.append(day);
    }
}
