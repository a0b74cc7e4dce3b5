#pragma once

#include "pedometerstore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QLoggingCategory>

#include <optional>

class QDate;
class QJsonValue;

Q_DECLARE_LOGGING_CATEGORY(lcStepStore)

/// The file form of step days, one name for each key: the store file ("pedometerInfo.plist")
/// and the steps kept for a member's next sign-in hold their days alike, and both are read
/// through the same checks.
namespace StepDayFile {
inline const QString kSteps = QStringLiteral("steps");
inline const QString kDate = QStringLiteral("date");
inline const QString kSource = QStringLiteral("source");
inline const QString kTotal = QStringLiteral("total");
inline const QString kPeriod = QStringLiteral("period");
inline const QString kUploadTime = QStringLiteral("uploadTime");
inline const QString kServiceSteps = QStringLiteral("serviceSteps");
inline const QString kServiceHours = QStringLiteral("serviceHours");
inline const QString kCarried = QStringLiteral("carried");
inline const QString kSection = QStringLiteral("section");
inline const QString kNumber = QStringLiteral("number");
inline const QString kTime = QStringLiteral("time");

/// yyyyMMdd as an integer.
int dayValue(const QDate &date);
/// Whether @p section names a half hour: 30, 100, 130, ..., 2330, 2400.
bool isSection(int section);
/// Whether the steps by the end of each of @p periods' sections are what a person can walk
/// since midnight: a band's first record of a day brings the whole count into one section.
bool withinWalkingBound(const QList<StepPeriod> &periods);

QJsonObject toJson(const StepDay &day);
StepDay fromJson(const QJsonObject &object);
QJsonArray toJson(const QList<StepDay> &days);

/// The days of a file's "steps" list that pass the checks. A day that fails one (an entry that
/// is no day, a period that is no period, a day PedometerStore::dayRefusal() refuses) is dropped
/// alone, and so is a day more than PedometerStore::kOldestDayBack days before both @p today and
/// the newest day of @p steps; each
/// with one log line naming @p file. A day ahead of @p today is kept: it was counted while the
/// clock read that day, and a clock set back does not undo the steps. Nothing when @p steps is
/// no list: the whole file is then no store of the app's.
std::optional<QList<StepDay>> checkedDays(const QJsonValue &steps, const QDate &today, const QString &file);
} // namespace StepDayFile
