#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariantMap>

class QDateTime;
class QTimeZone;
class ReplyValue;
class UserInfo;

/// What a day page and the day summary show after a refresh.
struct SportHistoryDayTexts {
    QString steps;     ///< the summary's steps
    QString pageSteps; ///< the page's step total, with "步"
    QString calorie;
    QString time;
    QString kilometre;
    QString top; ///< the step axis at the top
    QString mid; ///< the step axis at half height
};

/// What a month page and the month summary show after a refresh.
struct SportHistoryMonthTexts {
    QString steps;
    QString average;
    QString calorie;
    QString time;
    QString kilometre;
    QString top;
    QString mid; ///< the goal, beside the goal line
    bool lineVisible = false;
    int lineTop = 0; ///< the goal line's top in the page
    int midTop = 0;  ///< the goal label's top in the page
};

/// The sport history's reply shaper: turns a "calendar_day" or "calendar_month" reply's
/// "info" into bar values, and the period's step total into the summary's texts.
///
/// One process-wide instance on the main thread. It keeps the step total of the page
/// shaped last (and the figures derived from it), which the refreshes read.
class SportHistoryHandle final
{
    Q_DISABLE_COPY_MOVE(SportHistoryHandle)
public:
    /// BackgroundWork's labels of shownMonth() and shownDay(), wherever they are called from.
    static constexpr QLatin1StringView kMonthReducedLabel{"history month reduced"};
    static constexpr QLatin1StringView kDayReducedLabel{"history day reduced"};

    static constexpr int kHours = 24;
    static constexpr int kMonthDays = 31;
    /// The step axis of a month page stops here; the goal line is placed against it.
    static constexpr int kMonthTopCap = 36000;
    /// The month page's bar area: 90 points upward from y = 140.
    static constexpr int kBarBase = 140;
    static constexpr int kBarHeight = 90;
    static constexpr int kMidLabelMinTop = 60;

    static SportHistoryHandle &shareSportHistoryHandle();

    /// The most steps a day holds; a month holds 31 such days at most.
    static constexpr qint64 kMaxDaySteps = 480000;
    static constexpr qint64 kMaxMonthSteps = kMonthDays * kMaxDaySteps;

    /// The 24 hourly sums "0100" ... "2400": a half hour's key K, exactly "HHmm" of a half
    /// hour's end ("0030" ... "2400"), counts for hour L when L − 100 < K ≤ L. A key or a
    /// step count out of its range counts nowhere. Sets pace().
    QList<int> getHoursArrayWithDic(const ReplyValue &info);
    /// The 31 daily values "01" ... "31" by the key's day from its ninth character on
    /// (the last match wins); a count out of range is 0. Sets pace().
    QList<int> getDaysArrayWithDic(const ReplyValue &info);
    /// What a month page shows of a "calendar_month" reply, for its cache and its page: the
    /// reply's short scalar members, and of its "info" the checked "pace" and the "days"
    /// members that getDaysArrayWithDic() takes, as checked counts (one a day at most).
    static QVariantMap shownMonth(const ReplyValue &reply);
    /// What a day page shows of a "calendar_day" reply, for its cache and its page: the
    /// reply's short scalar members, and of its "info" the checked "pace", the prefix of
    /// "ds" and the 24 hourly sums of getHoursArrayWithDic() as "hours" ("0100" ... "2400",
    /// the hours with a member). A "pace" out of range is kept as "", the empty form, and
    /// logged. Costs what the reply holds: off the UI thread.
    static QVariantMap shownDay(const ReplyValue &reply);
    /// The bars of a day's or a month's "info" as shownDay() and shownMonth() keep it, read
    /// without building a reply again. Set pace().
    QList<int> hoursOfShown(const QVariantMap &info);
    QList<int> daysOfShown(const QVariantMap &info);
    /// The largest hourly sum (daily value), at least 0. Shapes again, so sets pace().
    int getBiggestHourStepWithDic(const ReplyValue &info);
    int getBiggestDayStepWithDic(const ReplyValue &info);
    static int biggest(const QList<int> &values);

    /// Before refreshing a page whose request was refused: its figures are zeros, never the
    /// page shaped before.
    void resetFigures();

    /// The day refresh: the figures of pace() for @p member, zeros for a day after today
    /// in @p zone; @p top the largest hourly sum.
    SportHistoryDayTexts refreshWeekData(int top, const QDateTime &currentDate, const QDateTime &now,
                                         const QTimeZone &zone, const UserInfo *member);
    /// The month refresh: as the day's, with the month's average over @p days (over the
    /// days so far in the current month), its step axis and the goal line.
    SportHistoryMonthTexts refreshMonthData(int top, int days, const QDateTime &currentMonth, const QDateTime &now,
                                            const QTimeZone &zone, const UserInfo *member);

    /// The step axis: the number up to 9999, from 10000 in ten-thousands with one decimal
    /// and a "w", rounded at the hundreds; "0" below 0.
    static QString exchangeStepsTextWith(int steps);
    /// "%d时%d分" from an hour on, "%d分" below (under a minute is 0分), "--" below −59.
    static QString formatedTotalTimeWithTimes(int seconds);

    QString pace() const { return m_pace; }
    QString calorie() const { return m_calorie; }
    QString activeTime() const { return m_activeTime; }
    QString kilometre() const { return m_kilometre; }

private:
    SportHistoryHandle() = default;
    void readPace(const ReplyValue &info, qint64 max);
    void readShownPace(const QVariantMap &info);
    void deriveFigures(const UserInfo *member);

    QString m_pace = QStringLiteral("0");
    QString m_calorie = QStringLiteral("0");
    QString m_activeTime = QStringLiteral("0");
    QString m_kilometre = QStringLiteral("0");
};
