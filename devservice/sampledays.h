#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

/// The sample member's step days as a service that keeps uploads does: each day is what the
/// last upload naming it sent (its "ds" tag and hours, its "pace" their sum, its "upload_time"
/// the moment it came), days of earlier uploads stay, and "summary_day" answers today,
/// yesterday and the day before from them. The app runs on this machine and keeps its days by
/// its local calendar, so today is this machine's local day: the day the app asks about.
/// The days start as summary_day.json's three, placed on the local days of the start.
class SampleDays
{
public:
    /// @p summaryFixture is summary_day.json as written ("{{day-N}}" keys, "{{now-N}}" times);
    /// @p now the start in Unix seconds.
    SampleDays(const QByteArray &summaryFixture, qint64 now);

    /// The local day ("yyyy-MM-dd") @p daysBack days before Unix second @p moment.
    static QString localDay(qint64 moment, int daysBack = 0);

    /// An upload's day map (deciphered), received at @p now: each day it names is booked as sent.
    void uploaded(const QByteArray &dayMap, qint64 now);
    /// @p reply (the summary's fixture as served) with its "info" made of the kept days of
    /// today, yesterday and the day before at @p now.
    QByteArray summary(const QByteArray &reply, qint64 now) const;
    /// The steps kept for @p day ("yyyy-MM-dd"); 0 without any.
    qint64 steps(const QString &day) const;
    /// The day kept for @p day ("yyyy-MM-dd": "ds", "pace", "upload_time", "hours"); empty without one.
    QJsonObject day(const QString &day) const { return m_days.value(day); }

private:
    QMap<QString, QJsonObject> m_days;
};
