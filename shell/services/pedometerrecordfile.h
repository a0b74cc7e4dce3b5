#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class VDPedometerData;

/// The pedometer record file "pedometerData.plist": one entry per day, the one
/// with the most walking steps, as an XML property list whose root is an array
/// of dictionaries of texts (keys "date", "userNo", "walkSteps", ...).
///
/// An entry without a "date" of at least 10 characters has no day: it is never
/// written and is passed over when the file is read.
namespace PedometerRecordFile {

QString fileName();

/// Merges @p entry into the file: appended when its day is new, otherwise it
/// replaces every entry of that day with fewer walking steps. The file is
/// rewritten (atomically) even when nothing changed. False when the entry has no
/// day or the write failed.
bool merge(const QVariantMap &entry);
/// The file's last entry when it is of today (device time zone); nothing otherwise.
std::optional<QVariantMap> todaysEntry();
/// The day ("yyyy-MM-dd") of every entry, in file order.
QStringList getDateArray();
/// Day -> that day's "walkSteps" text; a later entry of the same day wins.
QVariantMap getBlueToothData();
/// True when the first 10 characters of @p date are today's "yyyy-MM-dd".
bool isSameTodayWith(const QString &date);
/// The first 10 characters of @p date.
QString getDateStringWith(const QString &date);
/// Trims the file to today's last entry; leaves it as it was when none is of today.
void clearBlueToothData();

/// The entry of a measurement: every value as text ("examount" and "calories" with
/// six decimals), "deviceId" only when the record has one; voltage and broadcast
/// id are not kept.
QVariantMap entryFromRecord(const VDPedometerData &record);
/// The measurement of an entry (numbers read leniently; no "deviceId": none).
VDPedometerData recordFromEntry(const QVariantMap &entry);
/// Makes FQCacheUtil write and read "pedometerData.plist" through this file: a
/// VDPedometerData written is merged, a read gives today's last one (or nothing).
void installInCache();

} // namespace PedometerRecordFile
