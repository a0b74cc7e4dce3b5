#include "sporthistoryhandle.h"

#include "sporthistorydates.h"

#include "platform/backgroundwork.h"
#include "shell/client/nullreplace.h"
#include "shell/models/userinfo.h"
#include "steps/counter/activityfigures.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A page this far ahead of now has no steps yet: half a day for a day page, 27 days for a month page.
constexpr qint64 kFutureDaySeconds = 43200;
constexpr qint64 kFutureMonthSeconds = 2332800;

// The day of month a "days" key names: its text from the ninth character on, "01" to "31".
int dayOfKey(QUtf8StringView key)
{
    if (key.size() != 10)
        return 0;
    const char tens = key.data()[8];
    const char ones = key.data()[9];
    if (tens < '0' || tens > '3' || ones < '0' || ones > '9')
        return 0;
    const int day = (tens - '0') * 10 + (ones - '0');
    return day <= SportHistoryHandle::kMonthDays ? day : 0;
}

} // namespace

SportHistoryHandle &SportHistoryHandle::shareSportHistoryHandle()
{
    static SportHistoryHandle handle;
    return handle;
}

void SportHistoryHandle::readPace(const ReplyValue &info)
{
    // A reply without a total reads as 0 steps; an empty text stays empty (the day page shows "--").
    const QString pace = textValueOf(objectForKeyNotNull(info, "pace"_L1));
    m_pace = pace.isNull() ? u"0"_s : pace;
}

namespace {

// The hourly sums of a day's "hours", and which hours had a member. Sums wrap as the 32-bit
// integers they are on the service's side, never overflowing here.
struct HourSums {
    std::array<quint32, SportHistoryHandle::kHours> sums{};
    std::array<bool, SportHistoryHandle::kHours> seen{};
};

HourSums hourSums(const ReplyValue &info)
{
    HourSums result;
    const ReplyValue hours = objectForKeyNotNull(info, "hours"_L1);
    for (const ReplyValue::Member &member : hours.members()) {
        // A half hour ends at key K (HHmm) and counts for the hour L (0100 ... 2400) with L − 100 < K ≤ L.
        const int key = intValueOf(member.key());
        if (key <= 0 || key > SportHistoryHandle::kHours * 100)
            continue;
        const std::size_t hour = std::size_t((key + 99) / 100 - 1);
        result.sums[hour] += quint32(intValueOf(member.value()));
        result.seen[hour] = true;
    }
    return result;
}

} // namespace

QList<int> SportHistoryHandle::getHoursArrayWithDic(const ReplyValue &info)
{
    readPace(info);
    const std::array<quint32, kHours> sums = hourSums(info).sums;
    QList<int> values;
    values.reserve(kHours);
    for (quint32 sum : sums)
        values << int(sum);
    return values;
}

QList<int> SportHistoryHandle::getDaysArrayWithDic(const ReplyValue &info)
{
    readPace(info);
    QList<int> values(kMonthDays, 0);
    const ReplyValue days = objectForKeyNotNull(info, "days"_L1);
    for (const ReplyValue::Member &member : days.members()) {
        if (const int day = dayOfKey(member.key()))
            values[day - 1] = intValueOf(member.value());
    }
    return values;
}

namespace {

bool isScalar(const ReplyValue &value)
{
    return !value.isArray() && !value.isObject();
}

// An object's members that are neither arrays nor objects.
QVariantMap scalarMembers(const ReplyValue &object)
{
    QVariantMap kept;
    for (const ReplyValue::Member &member : object.members())
        if (isScalar(member.value()))
            kept.insert(QString::fromUtf8(member.key()), member.value().toVariant());
    return kept;
}

} // namespace

QVariantMap SportHistoryHandle::shownMonth(const ReplyValue &reply)
{
    BackgroundWork::probeHere("history month reduced"_L1);
    QVariantMap kept = scalarMembers(reply);
    const ReplyValue info = reply.value("info"_L1);
    if (!info.isObject())
        return kept;
    QVariantMap shownInfo = scalarMembers(info);
    const ReplyValue days = info.value("days"_L1);
    if (days.isObject()) {
        std::array<std::optional<ReplyValue::Member>, kMonthDays> shown;
        for (const ReplyValue::Member &member : days.members())
            if (const int day = dayOfKey(member.key()))
                shown[std::size_t(day - 1)] = member;
        QVariantMap shownDays;
        for (const auto &member : shown)
            if (member)
                shownDays.insert(QString::fromUtf8(member->key()),
                                 isScalar(member->value()) ? member->value().toVariant() : QVariant::fromValue(nullptr));
        shownInfo.insert(u"days"_s, shownDays);
    }
    kept.insert(u"info"_s, shownInfo);
    return kept;
}

QVariantMap SportHistoryHandle::shownDay(const ReplyValue &reply)
{
    BackgroundWork::probeHere("history day reduced"_L1);
    QVariantMap kept = scalarMembers(reply);
    const ReplyValue info = reply.value("info"_L1);
    if (!info.isObject())
        return kept;
    QVariantMap shownInfo;
    for (const QLatin1StringView name : {"pace"_L1, "ds"_L1}) {
        const ReplyValue value = info.value(name);
        if (!value.isUndefined() && isScalar(value))
            shownInfo.insert(QString(name), value.toVariant());
    }
    if (info.value("hours"_L1).isObject()) {
        const HourSums hours = hourSums(info);
        QVariantMap shownHours;
        for (std::size_t h = 0; h < hours.sums.size(); ++h)
            if (hours.seen[h])
                shownHours.insert(QString::asprintf("%02d00", int(h) + 1), int(hours.sums[h]));
        shownInfo.insert(u"hours"_s, shownHours);
    }
    kept.insert(u"info"_s, shownInfo);
    return kept;
}

int SportHistoryHandle::biggest(const QList<int> &values)
{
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

void SportHistoryHandle::deriveFigures(const UserInfo *member)
{
    const qint64 steps = intValueOf(m_pace.toUtf8());
    const ActivityFigures::Figures figures = ActivityFigures::forDay(steps, member);
    m_kilometre = QString::asprintf("%f", figures.distanceCm / 100000);
    m_activeTime = QString::asprintf("%f", figures.activeSeconds);
    m_calorie = QString::asprintf("%f", figures.calories);
}

SportHistoryDayTexts SportHistoryHandle::refreshWeekData(int top, const QDateTime &currentDate, const QDateTime &now,
                                                         const UserInfo *member)
{
    deriveFigures(member);
    if (SportHistoryDates::shifted(now).secsTo(currentDate) >= kFutureDaySeconds)
        resetFigures();
    SportHistoryDayTexts texts;
    const int steps = intValueOf(m_pace.toUtf8());
    texts.steps = m_pace.isEmpty() ? u"--"_s : QString::number(steps);
    texts.pageSteps = m_pace.isEmpty() ? u"--"_s : QString::number(steps) + u"步"_s;
    texts.calorie = QString::number(intValueOf(m_calorie.toUtf8())) + u"千卡"_s;
    texts.time = formatedTotalTimeWithTimes(intValueOf(m_activeTime.toUtf8()));
    texts.kilometre = QString::asprintf("%0.1f公里", double(m_kilometre.toFloat()));
    texts.top = exchangeStepsTextWith(top);
    texts.mid = QString::number(top / 2);
    return texts;
}

SportHistoryMonthTexts SportHistoryHandle::refreshMonthData(int top, int days, const QDateTime &currentMonth,
                                                            const QDateTime &now, const QTimeZone &zone,
                                                            const UserInfo *member)
{
    const int divisor = SportHistoryDates::isNowMonth(currentMonth, now, zone) ? SportHistoryDates::dayInNowMonth(now)
                                                                                : days;
    deriveFigures(member);
    if (SportHistoryDates::shifted(now).secsTo(currentMonth) >= kFutureMonthSeconds)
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
    return QString::asprintf("%0.1fw", tenths / 10.0);
}

QString SportHistoryHandle::formatedTotalTimeWithTimes(int seconds)
{
    if (seconds >= 3600)
        return QString::asprintf("%d时%d分", seconds / 3600, (seconds / 60) % 60);
    if (seconds >= -59)
        return QString::asprintf("%d分", seconds / 60);
    return u"--"_s;
}
