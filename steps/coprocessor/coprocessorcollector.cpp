/*
 * Collects the phone's own step counts in half-hour steps and hands them to the device store as
 * one batch. queryMotionStepData() picks the starting offset, repeatGetDataWithTimes() runs one
 * query after another, and endChain() tidies the records and passes them on. Only
 * healthDataUpdateDone() moves the stored date forward, so a chain that fails is collected again
 * later. One chain runs at a time, because its records gather in a shared member.
 */
#include "coprocessorcollector.h"

#include "platform/clock.h"
#include "platform/mainqueue.h"
#include "platform/pedometer.h"
#include "platform/settings.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "steps/device/utildevice.h"

#include <QSysInfo>

#include <algorithm>

namespace {
const QString kDate = QStringLiteral("date");
const QString kGetTodayDate = QStringLiteral("getTodayDate");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr qint64 kHalfHour = 1800;
constexpr qint64 kWeek = 604800;

QDateTime now()
{
    return Clock::current()->now();
}

QDateTime parseDate(const QString &text)
{
    return QDateTime::fromString(text, kDateFormat).toTimeZone(Clock::current()->timeZone());
}

// These are the step sources that the Xiaomi (7) and Misfit (10) grants set.
bool isCloudBand(int deviceType)
{
    return deviceType == 7 || deviceType == 10;
}
} // namespace

// The feedback is called without a null check, so it must be there whenever a collection runs. An
// empty version means the running system's own.
CoprocessorCollector::CoprocessorCollector(CoprocessorFeedback *feedback, const QString &systemVersion, QObject *parent)
    : QObject(parent)
    , m_feedback(feedback)
    , m_systemVersion(systemVersion.isEmpty() ? QSysInfo::productVersion() : systemVersion)
{
}

CoprocessorCollector::~CoprocessorCollector() = default;

QDateTime CoprocessorCollector::zeroDate(const QDateTime &date)
{
    const QTimeZone zone = Clock::current()->timeZone();
    return QDateTime(date.toTimeZone(zone).date(), QTime(0, 0), zone);
}

// Gives the end of the half hour that holds the date, but never later than now: at 11:05, 10:12
// gives 10:30, 10:30 gives 11:00 and 11:20 gives 11:05.
QDateTime CoprocessorCollector::halfHourDate(const QDateTime &date)
{
    const QDateTime current = now();
    if (date >= current)
        return current;
    const QTimeZone zone = Clock::current()->timeZone();
    const QDateTime local = date.toTimeZone(zone);
    const QDateTime hourStart(local.date(), QTime(local.time().hour(), 0), zone);
    return hourStart.addSecs(local.time().minute() >= 30 ? 3600 : kHalfHour);
}

// Exact midnight is written as 23:59:58 of the day before, so a count that closes a day keeps that
// day's date.
QString CoprocessorCollector::stringWithDate(const QDateTime &date)
{
    const QDateTime local = date.toTimeZone(Clock::current()->timeZone());
    if (local.time() == QTime(0, 0))
        return local.addSecs(-2).toString(kDateFormat);
    return local.toString(kDateFormat);
}

void CoprocessorCollector::queryMotionStepData()
{
    const auto member = AppDelegate::instance().userInfo();
    // Reported before any of the early returns, so the feedback hears of an ask that collects
    // nothing.
    m_feedback->motionCollectionAsked(member && isCloudBand(member->deviceType()));
    if (m_collecting) {
        // Two chains would share dataArray: this one runs once the running chain ends.
        m_again = true;
        return;
    }
    Settings &settings = Settings::standard();
    const QString today = now().toString(QStringLiteral("yyyyMMdd"));
    const QString lastDay = settings.stringValue(kGetTodayDate);
    // The first collection of another day forgets that the service held today's steps.
    if (member && !lastDay.isEmpty() && lastDay.toInt() != today.toInt()) {
        member->setDsHasUpload(false);
        AppDelegate::instance().setUserInfo(member);
    }
    // An ask turned away here leaves the stored day as it was, so the next one still sees a change
    // of day.
    if (!Pedometer::instance().isStepCountingAvailable() || !member || member->vcode().isEmpty()
        || !UtilDevice::getPairDevices().isEmpty())
        return;
    settings.setString(kGetTodayDate, today);
    settings.sync();
    if (member->dsHasUpload()) {
        m_feedback->showRepeatedSourceNotice();
        return;
    }
    m_feedback->showPhoneCounterTitle();
    // Also drops the closing answer's record, which the last chain may have left behind.
    m_dataArray.clear();
    if (!settings.contains(kDate) || !settings.dateValue(kDate).isValid()) {
        settings.setDate(kDate, zeroDate(now().addSecs(-3600)));
        settings.sync();
    }
    // The offset runs from now back to the midnight of the stored date: at 10:10, with a date of
    // today, it is -36600.
    qint64 offset = now().secsTo(zeroDate(settings.dateValue(kDate)));
    // A stored date on a later day would give a positive offset and end the chain at once; one day
    // back is used instead.
    if (offset > 0)
        offset = -86400;
    // Seven days back is the limit, so a date ten days old starts at -604800.
    offset = std::max(offset, -kWeek);
    m_collecting = true;
    repeatGetDataWithTimes(offset);
}

void CoprocessorCollector::repeatGetDataWithTimes(qint64 offset)
{
    // From -36600 the steps reach -600, then 1200 for the closing query; 3000 is past the limit
    // and ends the chain.
    if (offset >= kHalfHour) {
        endChain();
        return;
    }
    const QDateTime current = now();
    // The closing query (its moment at or after now) counts from the midnight of an hour ago,
    // so that the last minutes of a day are not lost just after midnight.
    const QDateTime from = offset > 0 ? zeroDate(current.addSecs(-3600)) : zeroDate(current.addSecs(offset));
    const QDateTime to = halfHourDate(current.addSecs(offset));
    Pedometer::instance().queryPedometerData(from, to, this, [this, offset, to](const PedometerAnswer &answer) {
        if (answer.failed) {
            // A failure hands nothing over and leaves the stored date alone, so the next
            // collection covers these half hours again.
            m_feedback->showHealthReminder();
            chainEnded();
            return;
        }
        m_feedback->dismissHealthReminders();
        // The next step first: the closing answer's own record lands after the end step.
        repeatGetDataWithTimes(offset + kHalfHour);
        // Each count runs from midnight, so records of one day hold running totals, not half-hour
        // amounts. An end of 10:30 is stamped 10:29:58.
        m_dataArray.append(Record{stringWithDate(to.addSecs(-2)), answer.numberOfSteps});
    });
}

void CoprocessorCollector::endChain()
{
    const QDateTime current = now();
    QList<Record> batch = m_dataArray;
    if (!batch.isEmpty()) {
        // Takes the last count before its record may be removed. At 10:10 the record stamped
        // 10:29:58 gives way to one stamped 10:10:00 with the same steps.
        const Record closing{stringWithDate(current), batch.last().walkSteps};
        // The running half hour is stamped at its end, in the future.
        if (parseDate(batch.last().date) > current.addSecs(-2))
            batch.removeLast();
        batch.append(closing);
    }
    // Year-first, zero-padded dates sort correctly as text.
    std::stable_sort(batch.begin(), batch.end(), [](const Record &a, const Record &b) { return a.date < b.date; });
    const auto dropFirstAt = [&batch](QLatin1StringView time) {
        if (!batch.isEmpty() && batch.first().date.mid(11) == time)
            batch.removeFirst();
    };
    // A chain that starts at midnight has 00:29:58 as its first stamp, and that record is dropped.
    // The order of the two calls matters: a leading 23:59:58 must go before a 00:29:58 behind it
    // can be seen.
    dropFirstAt(QLatin1StringView("23:59:58"));
    dropFirstAt(QLatin1StringView("00:29:58"));
    if (batch.isEmpty()) {
        chainEnded();
        return;
    }
    if (m_systemVersion.startsWith(QLatin1Char('8'))) {
        const QString minuteSecond = current.toString(QStringLiteral("mm:ss"));
        // At these two moments nothing is handed over, and the stored date stays for the next
        // collection.
        if (minuteSecond == QLatin1String("29:58") || minuteSecond == QLatin1String("59:58")) {
            chainEnded();
            return;
        }
        const QString today = current.toString(QStringLiteral("yyyy-MM-dd"));
        const qint64 last = batch.last().walkSteps;
        // A running total cannot fall within a day, so with a closing count of 4000, a record of
        // today with 4200 is removed.
        batch.removeIf([&](const Record &r) { return r.date.left(10) == today && r.walkSteps > last; });
    }
    QVariantList records;
    records.reserve(batch.size());
    for (const Record &r : std::as_const(batch))
        records.append(QVariantMap{{kDate, r.date}, {QStringLiteral("walkSteps"), QString::number(r.walkSteps)}});
    // The store merges, then posts "healthkitDataWorkingDone" (healthDataUpdateDone).
    UtilDevice::sharedUtilDevice().getHealthKitData(records);
    Q_EMIT batchHandedOver(records);
    chainEnded();
}

void CoprocessorCollector::chainEnded()
{
    // Every way out of a running chain must come through here, or later asks would only set
    // m_again and never collect.
    m_collecting = false;
    if (m_again) {
        m_again = false;
        // However many asks came in meanwhile, one new collection follows, queued so that it
        // starts after the current call has returned.
        MainQueue::async(this, [this] { queryMotionStepData(); });
    }
}

void CoprocessorCollector::healthDataUpdateDone()
{
    Settings &settings = Settings::standard();
    // The next collection goes back to this day's midnight, so today's half hours are read again.
    settings.setDate(kDate, now());
    settings.sync();
    m_dataArray.clear();
    m_feedback->refreshThreeDataUI();
    m_feedback->uploadAction();
}

void CoprocessorCollector::finishHealthGoSetBtnClicked()
{
    m_feedback->dismissHealthReminders();
}

void CoprocessorCollector::finishHealthIgnoreBtnClicked()
{
    m_feedback->dismissHealthReminders();
    // With a paired device the steps can still be counted, so the warning is left out.
    if (UtilDevice::getPairDevices().isEmpty())
        m_feedback->showAlert({}, QStringLiteral("无法计步,请开启“运动与健身”或者绑定设备"));
}

#include "moc_coprocessorcollector.cpp"
