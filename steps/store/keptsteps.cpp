#include "keptsteps.h"

#include "stepdayfile.h"

#include "platform/clock.h"
#include "platform/documents.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>

namespace {
const QString kSingleKeptFile = QStringLiteral("unsentSteps.json");
const QString kUserId = QStringLiteral("user_id");
const QString kKeptAt = QStringLiteral("keptAt");
const QString kWalked = QStringLiteral("walked");

QString keptFileOf(int userId)
{
    return QStringLiteral("unsentSteps-%1.json").arg(userId);
}

/// The kept steps of the file @p name, and its member's id (0 when it names none); nothing when
/// the file is missing, too old (removed) or does not parse (set aside whole).
std::optional<std::pair<int, KeptSteps>> readKeptFile(const QString &name)
{
    const auto data = Documents::read(name, PedometerStore::kMaxFileBytes);
    if (!data)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        Documents::setAside(name, QStringLiteral("the kept steps do not parse"));
        return std::nullopt;
    }
    const QJsonObject file = doc.object();
    Clock *clock = Clock::current();
    const QDateTime now = clock->now();
    // A file of the earlier form has no time: it is taken as kept now. One older than its time
    // is not taken but left: the clock may be set ahead, and once it is right the file is taken;
    // the member's next kept steps replace it.
    if (file.contains(kKeptAt)) {
        const QDateTime keptAt = QDateTime::fromSecsSinceEpoch(file.value(kKeptAt).toInteger());
        if (keptAt.secsTo(now) > KeptSteps::kLongestSeconds) {
            qCInfo(lcStepStore) << "the steps kept at" << keptAt << "are older than 31 days and are not taken";
            return std::nullopt;
        }
    }
    const QDate today = now.toTimeZone(clock->timeZone()).date();
    const auto days = StepDayFile::checkedDays(file.value(StepDayFile::kSteps), today, name);
    // The earlier form holds no walked steps: its days are merged like any kept day.
    const auto walked = file.contains(kWalked) ? StepDayFile::checkedDays(file.value(kWalked), today, name)
                                               : std::optional<QList<StepDay>>(QList<StepDay>());
    if (!days || !walked) {
        Documents::setAside(name, QStringLiteral("the kept steps' days are no list"));
        return std::nullopt;
    }
    KeptSteps kept{*days, {}};
    kept.walked.reserve(walked->size());
    for (StepDay batch : *walked) {
        KeptSteps::markWalked(batch); // a file of the earlier form holds batches without their mark
        kept.walked.append(batch);
    }
    return std::pair{int(file.value(kUserId).toInteger()), kept};
}

/// The steps of @p userId's own file.
KeptSteps readMemberFile(int userId)
{
    const auto file = readKeptFile(keptFileOf(userId));
    if (!file)
        return {};
    if (file->first != userId) {
        qCWarning(lcStepStore) << "the kept steps of member" << userId << "name another member and are not taken";
        return {};
    }
    return file->second;
}

/// Moves the kept steps of the earlier single file to its member's own file.
void moveSingleFile()
{
    const auto single = readKeptFile(kSingleKeptFile);
    if (!single)
        return;
    const auto &[owner, steps] = *single;
    if (owner > 0) {
        KeptSteps kept = readMemberFile(owner);
        kept.add(steps);
        if (!kept.write(owner))
            return; // tried again at the next sign-in
    } else {
        qCWarning(lcStepStore) << "kept steps of no member are dropped";
    }
    Documents::remove(kSingleKeptFile);
}
} // namespace

QList<int> KeptSteps::dates() const
{
    QList<int> dates;
    for (const QList<StepDay> *list : {&days, &walked}) {
        for (const StepDay &day : *list)
            dates.append(day.dayNumber);
    }
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
}

KeptSteps KeptSteps::take(const QList<int> &dates)
{
    KeptSteps taken;
    const auto split = [&dates](QList<StepDay> &from, QList<StepDay> &into) {
        for (const StepDay &day : std::as_const(from)) {
            if (dates.contains(day.dayNumber))
                into.append(day);
        }
        from.removeIf([&dates](const StepDay &day) { return dates.contains(day.dayNumber); });
    };
    split(days, taken.days);
    split(walked, taken.walked);
    return taken;
}

void KeptSteps::add(const KeptSteps &more)
{
    PedometerStore merged;
    merged.setJson(QJsonObject{{StepDayFile::kSteps, StepDayFile::toJson(days)}});
    merged.mergeKeptDays(more.days);
    days = merged.days();
    // Each batch of walked steps stays whole under its mark: a day carries a batch or not.
    for (StepDay batch : more.walked) {
        markWalked(batch);
        if (std::none_of(walked.begin(), walked.end(), [&](const StepDay &kept) { return kept.carried == batch.carried; }))
            walked.append(batch);
    }
}

void KeptSteps::markWalked(StepDay &batch)
{
    if (!batch.carried.isEmpty())
        return;
    const QByteArray figures = QJsonDocument(StepDayFile::toJson(batch)).toJson(QJsonDocument::Compact);
    batch.carried = {QString::fromLatin1(QCryptographicHash::hash(figures, QCryptographicHash::Sha1).toHex().left(16))};
}

KeptSteps KeptSteps::read(int userId)
{
    if (Documents::exists(kSingleKeptFile))
        moveSingleFile();
    return readMemberFile(userId);
}

bool KeptSteps::write(int userId) const
{
    const QString name = keptFileOf(userId);
    if (isEmpty()) {
        if (Documents::remove(name))
            return true;
        qCWarning(lcStepStore) << "the kept steps that went up could not be removed";
        return false;
    }
    const QJsonObject file{{kUserId, userId},
                           {kKeptAt, Clock::current()->now().toSecsSinceEpoch()},
                           {StepDayFile::kSteps, StepDayFile::toJson(days)},
                           {kWalked, StepDayFile::toJson(walked)}};
    if (Documents::write(name, QJsonDocument(file).toJson(QJsonDocument::Compact)))
        return true;
    qCWarning(lcStepStore) << "the unsent steps could not be kept for the next sign-in";
    return false;
}
