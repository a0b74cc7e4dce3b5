#pragma once

#include "pedometerstore.h"

#include <QString>

class QDateTime;

/// What the store's concerns share of days: the device's calendar and the walking bound.
namespace StoreDays {
/// The device-calendar day of @p moment as yyyyMMdd.
int dayOf(const QDateTime &moment);
/// The device-calendar day of now as yyyyMMdd. A walk asks at every step: the day is kept
/// with the span of time it covers, and worked out again only once now leaves that span (its
/// local midnight) or the device's zone changes.
int today();
/// The calendar day @p days before @p day (both yyyyMMdd): whole days of the calendar, never
/// multiples of 24 hours, which across a daylight-saving change land a day off. Every count of
/// days back goes through it. @p day itself when it is no real day.
int dayBefore(int day, int days);
/// The calendar day @p days before today (yyyyMMdd).
int daysBack(int days);
/// The service's day key "yyyy-MM-dd" of a "yyyyMMdd" text.
QString dashedDay(const QString &day);
/// The steps of @p day's periods, negative ones as none.
qint64 periodSum(const StepDay &day);
/// Where @p day, made of @p held and @p other (each within what a person walks), goes beyond
/// what a person walks, the two counted the same steps in different sections: the day becomes
/// the one that holds more, whole, with the service's figure still its floor. The file never
/// holds what its next read would refuse.
void keepWithinAWalk(StepDay &day, const StepDay &held, const StepDay &other);
} // namespace StoreDays
