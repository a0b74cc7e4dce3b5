/*
 * Turns calendar replies into bar values and the texts shown beside them. The static shownDay()
 * and shownMonth() first reduce a reply without touching the shared instance, and hoursOfShown()
 * and daysOfShown() later read the bars back from that reduced map; bars can also be shaped
 * straight from a reply's info. Either way the shaping call leaves the step total in m_pace, from
 * which refreshWeekData() and refreshMonthData() derive their figures. So shape a page directly
 * before refreshing it: another page shaped in between replaces the total.
 */
#include "sporthistoryhandle.h"

#include "sporthistorydates.h"

#include "platform/backgroundwork.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfigure.h"
#include "shell/models/userinfo.h"
#include "steps/counter/activityfigures.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcHistory, "korvane.history", QtWarningMsg)

// A month page this far ahead of now has no steps yet: 27 days.
constexpr qint64 kFutureMonthSeconds = 2332800;

// The day of month a "days" key names: its text from the ninth character on, "01" to "31".
int dayOfKey(QUtf8StringView key)
{
    // Only the length and the last two characters count: any ten-character key ending in "07"
    // gives 7, whatever its year and month.
    if (key.size() != 10)
        return 0;
    const char tens = key.data()[8];
    const char ones = key.data()[9];
    if (tens < '0' || tens > '3' || ones < '0' || ones > '9')
        return 0;
    const int day = (tens - '0') * 10 + (ones - '0');
    // The digit test above still lets 32 to 39 through. "00" comes out as 0 too, which callers
    // take as no day, so day - 1 stays a valid index.
    return day <= SportHistoryHandle::kMonthDays ? day : 0;
}

} // namespace

SportHistoryHandle &SportHistoryHandle::shareSportHistoryHandle()
{
    static SportHistoryHandle handle;
    return handle;
}

namespace {

// The hour (0 to 23) a "hours" key counts for: exactly "HHmm" of a half hour's end, "0030"
// to "2400", the half hour ending at K counting for the hour L with L − 100 < K ≤ L; −1 for
// any other key.
int hourOfKey(QUtf8StringView key)
{
    if (key.size() != 4)
        return -1;
    for (const char c : key)
        if (c < '0' || c > '9')
            return -1;
    const int hours = (key.data()[0] - '0') * 10 + (key.data()[1] - '0');
    const int minutes = (key.data()[2] - '0') * 10 + (key.data()[3] - '0');
    const int end = hours * 100 + minutes;
    // "0000" gives 0 and "2430" gives 2430; both fall outside 30 to 2400, which keeps the returned
    // index within 0 to 23.
    if ((minutes != 0 && minutes != 30) || end <= 0 || end > SportHistoryHandle::kHours * 100)
        return -1;
    // Rounds up to the full hour, then counts from 0: 30 gives 129 / 100 - 1 = 0, 100 gives 199 /
    // 100 - 1 = 0, 130 gives 229 / 100 - 1 = 1, and 2400 gives 23.
    return (end + 99) / 100 - 1;
}

// A reply's total: missing or null reads as 0 steps, an empty text stays empty (the pages'
// empty form), a count past @p max or anything that is no count is empty too, and says so.
struct Pace {
    std::optional<qint64> steps;
    bool refused = false;
};

Pace paceOf(const ReplyValue &value, qint64 max)
{
    if (value.isUndefined() || value.isNull())
        return {0};
    // Tested before integerFigure(), so that an empty text has no steps but does not count as
    // refused.
    if (value.isString() && value.utf8().isEmpty())
        return {};
    const std::optional<qint64> steps = integerFigure(value, 0, max);
    return {steps, !steps};
}

// The hourly sums of a day's "hours", and which hours had a member.
struct HourSums {
    std::array<qint64, SportHistoryHandle::kHours> sums{};
    std::array<bool, SportHistoryHandle::kHours> seen{};
    bool refused = false;
};

// Two half hours add up in one slot: "0030" with 200 steps and "0100" with 300 make 500 for hour
// 0. A member with a bad key or count is skipped and the others still count.
HourSums hourSums(const ReplyValue &info)
{
    HourSums result;
    const ReplyValue hours = objectForKeyNotNull(info, "hours"_L1);
    for (const ReplyValue::Member &member : hours.members()) {
        const int hour = hourOfKey(member.key());
        const std::optional<qint64> steps = integerFigure(member.value(), 0, SportHistoryHandle::kMaxDaySteps);
        if (hour < 0 || !steps) {
            result.refused = true;
            continue;
        }
        result.sums[std::size_t(hour)] += *steps;
        // Set for a count of 0 as well, so that shownDay() can tell an hour with zero steps from
        // an hour without a member.
        result.seen[std::size_t(hour)] = true;
    }
    return result;
}

// A refused count becomes 0. The flag is raised but not lowered here, so one flag can gather the
// outcome of a whole loop. The cast fits because a count is at most kMaxDaySteps.
int daySteps(const ReplyValue &value, bool &refused)
{
    const std::optional<qint64> steps = integerFigure(value, 0, SportHistoryHandle::kMaxDaySteps);
    refused = refused || !steps;
    return int(steps.value_or(0));
}

void logRefused(QLatin1StringView what)
{
    qCWarning(lcHistory) << what << "holds a figure out of range or no figure at all: shown empty";
}

// No count gives the empty text, which refreshWeekData() shows as "--"; a "0" would read as a day
// without steps.
QString paceText(const std::optional<qint64> &steps)
{
    return steps ? QString::number(*steps) : QString(u""_s);
}

} // namespace

void SportHistoryHandle::readPace(const ReplyValue &info, qint64 max)
{
    m_pace = paceText(paceOf(objectForKeyNotNull(info, "pace"_L1), max).steps);
}

// Relies on keepPace() storing text only for the empty form, so any text is read as empty here
// without looking at its content.
void SportHistoryHandle::readShownPace(const QVariantMap &info)
{
    // Kept as a count, as "" (the empty form), or not at all (0 steps).
    const QVariant pace = info.value(u"pace"_s);
    m_pace = !pace.isValid() ? u"0"_s : pace.typeId() == QMetaType::QString ? u""_s : QString::number(pace.toLongLong());
}

// The total comes from the reply's own "pace" and not from adding up the bars, so the two can
// differ.
QList<int> SportHistoryHandle::getHoursArrayWithDic(const ReplyValue &info)
{
    readPace(info, kMaxDaySteps);
    const HourSums sums = hourSums(info);
    QList<int> values;
    values.reserve(kHours);
    for (const qint64 sum : sums.sums)
        values << int(sum);
    return values;
}

QList<int> SportHistoryHandle::getDaysArrayWithDic(const ReplyValue &info)
{
    readPace(info, kMaxMonthSteps);
    // A shorter month has all 31 slots too; those without a member stay 0.
    QList<int> values(kMonthDays, 0);
    bool refused = false;
    const ReplyValue days = objectForKeyNotNull(info, "days"_L1);
    for (const ReplyValue::Member &member : days.members()) {
        if (const int day = dayOfKey(member.key()))
            values[day - 1] = daySteps(member.value(), refused);
    }
    return values;
}

// Assigns where hourSums() adds, because shownDay() writes one finished sum an hour. Raw half-hour
// keys would lose steps here: "0030" and "0100" both lead to slot 0, and the later would replace
// the earlier.
QList<int> SportHistoryHandle::hoursOfShown(const QVariantMap &info)
{
    readShownPace(info);
    QList<int> values(kHours, 0);
    const QVariantMap hours = info.value(u"hours"_s).toMap();
    for (auto it = hours.cbegin(); it != hours.cend(); ++it) {
        const int hour = hourOfKey(it.key().toLatin1());
        if (hour >= 0)
            values[hour] = it.value().toInt();
    }
    return values;
}

// The counts are not checked against a range again, so the map has to be one that shownMonth()
// made.
QList<int> SportHistoryHandle::daysOfShown(const QVariantMap &info)
{
    readShownPace(info);
    QList<int> values(kMonthDays, 0);
    const QVariantMap days = info.value(u"days"_s).toMap();
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        if (const int day = dayOfKey(it.key().toLatin1()))
            values[day - 1] = it.value().toInt();
    return values;
}

namespace {

// A top-level member worth keeping: a number, a boolean, null or a short text ("rule", "msg").
// A huge text is the service's fault, and nothing on the pages reads it.
constexpr qsizetype kKeptTextBytes = 256;

// An object's short scalar members.
QVariantMap shortScalarMembers(const ReplyValue &object)
{
    QVariantMap kept;
    for (const ReplyValue::Member &member : object.members()) {
        const ReplyValue value = member.value();
        if (value.isArray() || value.isObject() || value.utf8().size() > kKeptTextBytes)
            continue;
        kept.insert(QString::fromUtf8(member.key()), value.toVariant());
    }
    return kept;
}

// The pace as kept: a count, "" for the empty form, nothing when the reply has none.
void keepPace(QVariantMap &info, const ReplyValue &value, qint64 max, bool &refused)
{
    const Pace pace = paceOf(value, max);
    refused = refused || pace.refused;
    // A missing total is left out instead of stored as 0; readShownPace() reads the gap as "0".
    if (value.isUndefined() || value.isNull())
        return;
    info.insert(u"pace"_s, pace.steps ? QVariant(*pace.steps) : QVariant(u""_s));
}

// The step source prefix: the first two characters of "ds", all the pages read of it.
QString dsPrefix(const ReplyValue &value)
{
    // A UTF-8 character takes four bytes at most, so eight bytes hold the first two whole and a
    // long text need not be decoded. A cut through a later character cannot reach the part kept.
    if (value.isString())
        return QString::fromUtf8(value.utf8().left(8)).left(2);
    return value.isNumber() ? textValueOf(value).left(2) : QString();
}

} // namespace

QVariantMap SportHistoryHandle::shownMonth(const ReplyValue &reply)
{
    BackgroundWork::probeHere(kMonthReducedLabel);
    QVariantMap kept = shortScalarMembers(reply);
    const ReplyValue info = reply.value("info"_L1);
    if (!info.isObject())
        return kept;
    bool refused = false;
    QVariantMap shownInfo;
    keepPace(shownInfo, info.value("pace"_L1), kMaxMonthSteps, refused);
    const ReplyValue days = info.value("days"_L1);
    if (days.isObject()) {
        // Collects the last member for each day before any count is checked, so a bad count that a
        // later member replaces does not raise the refused flag.
        std::array<std::optional<ReplyValue::Member>, kMonthDays> shown;
        for (const ReplyValue::Member &member : days.members())
            if (const int day = dayOfKey(member.key()))
                shown[std::size_t(day - 1)] = member;
        QVariantMap shownDays;
        for (const auto &member : shown)
            if (member)
                shownDays.insert(QString::fromUtf8(member->key()), daySteps(member->value(), refused));
        shownInfo.insert(u"days"_s, shownDays);
    }
    if (refused)
        logRefused("a month of the history"_L1);
    kept.insert(u"info"_s, shownInfo);
    return kept;
}

QVariantMap SportHistoryHandle::shownDay(const ReplyValue &reply)
{
    BackgroundWork::probeHere(kDayReducedLabel);
    QVariantMap kept = shortScalarMembers(reply);
    const ReplyValue info = reply.value("info"_L1);
    if (!info.isObject())
        return kept;
    bool refused = false;
    QVariantMap shownInfo;
    keepPace(shownInfo, info.value("pace"_L1), kMaxDaySteps, refused);
    const ReplyValue ds = info.value("ds"_L1);
    if (!ds.isUndefined() && !ds.isArray() && !ds.isObject())
        shownInfo.insert(u"ds"_s, dsPrefix(ds));
    if (info.value("hours"_L1).isObject()) {
        const HourSums hours = hourSums(info);
        refused = refused || hours.refused;
        QVariantMap shownHours;
        // Hour 0 is written as "0100" and hour 23 as "2400", full hours that hourOfKey() turns
        // back into the same index.
        for (std::size_t h = 0; h < hours.sums.size(); ++h)
            if (hours.seen[h])
                shownHours.insert(QString::asprintf("%02d00", int(h) + 1), int(hours.sums[h]));
        shownInfo.insert(u"hours"_s, shownHours);
    }
    if (refused)
        logRefused("a day of the history"_L1);
    kept.insert(u"info"_s, shownInfo);
    return kept;
}

int SportHistoryHandle::biggest(const QList<int> &values)
{
    // On an empty list max_element() returns the end iterator, which must not be read.
    return std::max(0, values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend()));
}

int SportHistoryHandle::getBiggestHourStepWithDic(const ReplyValue &info)
{
    return biggest(getHoursArrayWithDic(info));
}

int SportHistoryHandle::getBiggestDayStepWithDic(const ReplyValue &info)
{
    return biggest(getDaysArrayWithDic(info));
}

void SportHistoryHandle::resetFigures()
{
    m_pace = m_calorie = m_activeTime = m_kilometre = u"0"_s;
}

// Reads m_pace and overwrites the other three figures, so the total has to be set first. The
// distance comes in centimetres, 100000 to the kilometre.
void SportHistoryHandle::deriveFigures(const UserInfo *member)
{
    const qint64 steps = intValueOf(m_pace.toUtf8());
    const ActivityFigures::Figures figures = ActivityFigures::forDay(steps, member);
    m_kilometre = QString::asprintf("%f", figures.distanceCm / 100000);
    m_activeTime = QString::asprintf("%f", figures.activeSeconds);
    m_calorie = QString::asprintf("%f", figures.calories);
}

SportHistoryDayTexts SportHistoryHandle::refreshWeekData(int top, const QDateTime &currentDate, const QDateTime &now,
                                                         const QTimeZone &zone, const UserInfo *member)
{
    deriveFigures(member);
    // Resetting comes after deriving, so nothing overwrites the zeros. It replaces an empty total
    // too: a coming day shows 0, not "--".
    if (SportHistoryDates::isAfterToday(currentDate, now, zone))
        resetFigures();
    SportHistoryDayTexts texts;
    const int steps = intValueOf(m_pace.toUtf8());
    texts.steps = m_pace.isEmpty() ? u"--"_s : QString::number(steps);
    texts.pageSteps = m_pace.isEmpty() ? u"--"_s : QString::number(steps) + u"步"_s;
    texts.calorie = QString::number(intValueOf(m_calorie.toUtf8())) + u"千卡"_s;
    texts.time = formatedTotalTimeWithTimes(intValueOf(m_activeTime.toUtf8()));
    texts.kilometre = QString::asprintf("%0.1f公里", double(m_kilometre.toFloat()));
    texts.top = exchangeStepsTextWith(top);
    // Half the top in whole steps, not shortened like the top itself: 15500 gives "1.6w" above and
    // "7750" here.
    texts.mid = QString::number(top / 2);
    return texts;
}

SportHistoryMonthTexts SportHistoryHandle::refreshMonthData(int top, int days, const QDateTime &currentMonth,
                                                            const QDateTime &now, const QTimeZone &zone,
                                                            const UserInfo *member)
{
    // With 31000 steps on the tenth of the current month the average is 3100; once the month is
    // over, with 31 days, it is 1000.
    const int divisor = SportHistoryDates::isNowMonth(currentMonth, now, zone)
                            ? SportHistoryDates::dayInNowMonth(now, zone)
                            : days;
    deriveFigures(member);
    // The same day and time a month later is at least 28 days away, so 27 days leave room for a
    // clock change.
    if (now.secsTo(currentMonth) >= kFutureMonthSeconds)
        resetFigures();
    SportHistoryMonthTexts texts;
    texts.steps = m_pace;
    const qint64 pace = intValueOf(m_pace.toUtf8());
    texts.average = QString::number(divisor > 0 ? pace / divisor : 0) + u"步"_s;
    texts.calorie = QString::number(intValueOf(m_calorie.toUtf8())) + u"千卡"_s;
    texts.time = formatedTotalTimeWithTimes(intValueOf(m_activeTime.toUtf8()));
    texts.kilometre = QString::asprintf("%0.1f公里", double(m_kilometre.toFloat()));

    const int capped = std::min(top, kMonthTopCap);
    const int goal = member ? member->goal() : 0;
    texts.top = exchangeStepsTextWith(capped);
    // Without a top or a goal there is no line to place (and nothing to divide by).
    texts.lineVisible = capped > 0 && goal > 0 && capped >= goal;
    if (texts.lineVisible) {
        // The goal's share of the axis, measured up from the base: goal 10000 under a top of 20000
        // gives 140 - 45 = 95, and a goal equal to the top gives 50, the upper edge of the bars.
        texts.lineTop = int(std::trunc(kBarBase - double(goal) * kBarHeight / capped));
        texts.midTop = texts.lineTop >= kMidLabelMinTop ? texts.lineTop - 5 : kMidLabelMinTop;
    }
    texts.mid = goal >= 10000 ? QString::asprintf("%.1fw", goal / 10000.0) : QString::number(goal);
    return texts;
}

QString SportHistoryHandle::exchangeStepsTextWith(int steps)
{
    if (steps < 0)
        return u"0"_s;
    if (steps <= 9999)
        return QString::number(steps);
    // Tenths of ten thousand, rounded once at the hundreds: 15400 is 1.5w, 15500 is 1.6w.
    const int tenths = steps / 1000 + (steps % 1000 >= 500 ? 1 : 0);
    // Rounding in whole tenths avoids binary fractions: 16500 gives 17 and "1.7w", while 1.65 is
    // stored slightly low and would print as 1.6.
    return QString::asprintf("%0.1fw", tenths / 10.0);
}

QString SportHistoryHandle::formatedTotalTimeWithTimes(int seconds)
{
    // 3725 seconds are 1 hour and 62 % 60 = 2 minutes; the remaining seconds are dropped.
    if (seconds >= 3600)
        return QString::asprintf("%d时%d分", seconds / 3600, (seconds / 60) % 60);
    // Division truncates towards zero, so -59 to 59 all read as 0 minutes.
    if (seconds >= -59)
        return QString::asprintf("%d分", seconds / 60);
    return u"--"_s;
}
