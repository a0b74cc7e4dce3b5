#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QString>

class SampleDays;

/// The member's step history as a service keeps it: the sport history's day ("calendar_day")
/// and month ("calendar_month") and the member's own 7-day bars ("every_day_pace") all read
/// one record of days. Days the service keeps for the member (SampleDays: the starting days
/// and every upload since) read as kept; the days before those are the member's history from
/// before the run, made from the fixtures' one sample day ("hours") and month ("days" keyed
/// "01" ... "31"): a day's total is the month's figure for its date, scaled by a factor of the
/// month, spread over the sample day's half hours. Other days hold nothing.
class SampleHistory
{
public:
    /// @p dayFixture and @p monthFixture are calendar_day.json and calendar_month.json;
    /// @p firstKept is the first day the service keeps (the earliest of the starting days).
    SampleHistory(const QByteArray &dayFixture, const QByteArray &monthFixture, const SampleDays &days,
                  const QDate &firstKept);

    /// "calendar_day" for @p day ("yyyy-MM-dd"): its half hours and their sum in "pace".
    /// Empty for a malformed day or fixture.
    QByteArray dayReply(const QString &day) const;
    /// "calendar_month" for @p month ("yyyy-MM"): the days of it that hold steps, keyed
    /// "yyyy-MM-dd", and their sum. Empty for a malformed month or fixture.
    QByteArray monthReply(const QString &month) const;
    /// @p reply, "every_day_pace" as served, with its seven days ("info", keyed "yyyy-MM-dd")
    /// the member's.
    QByteArray weekReply(const QByteArray &reply) const;

private:
    /// The half hours ("HHmm" to steps) of @p date, kept or from before the run.
    QJsonObject hoursOf(const QDate &date) const;
    qint64 stepsOf(const QDate &date) const;

    QJsonObject m_day;   // calendar_day.json's "info"
    QJsonObject m_month; // calendar_month.json's "info"
    const SampleDays &m_days;
    QDate m_firstKept;
};
