/*
 * Plays sequences of walks, clock changes, sign-ins, relaunches and band readings against the step
 * upload, and checks after each step that no upload took away steps the service already had. A
 * local test service gets its answers from a small model of the held days, which both answers the
 * queries and applies the uploads. The sequences are short texts in data rows, and one interpreter
 * turns their words into calls on the app's singletons, the sync controller and a manual clock. A
 * separate test covers a store file that cannot be written.
 */
#include "platform/documents.h"
#include "platform/notificationcenter.h"
#include "shell/app/appdelegate.h"
#include "shell/client/fieldcipher.h"
#include "shell/models/userinfo.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"
#include "steps/store/pedometerstore.h"
#include "steps/sync/servicedays.h"
#include "steps/sync/stepsynccontroller.h"
#include "support/manualclock.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {
using Hours = QMap<QString, qint64>; // "HHmm" -> steps

/// A service that holds its members' days as an upload leaves them (the upload replaces the
/// day), answers "summary_day" and "calendar_day" from what it holds, and writes down every
/// upload that sends a half hour below what it held: the one thing no upload may do.
class HoldingService
{
public:
    // The reply depends on what is held at that moment, so it is set anew while each request is
    // reported.
    explicit HoldingService(TestService &service)
        : m_service(service)
    {
        // The context object ends the connection when this holder goes. The TestService outlives
        // it, as each data row builds its own holder on the stack, and a later request would
        // otherwise reach a dead one.
        QObject::connect(&service, &TestService::requestReceived, &m_context,
                         [this](const TestService::Request &request) { received(request); });
    }

    QMap<QString, Hours> held; // "yyyy-MM-dd" -> its half hours
    QStringList lowered;       // what an upload lowered
    /// How the next "calendar_day" answers cannot be read: "text" (figures of texts that are no
    /// whole number), "keys" (half hours not named "HHmm"), "pace" (not its half hours' sum).
    QStringList unreadable;

    // A day that is not held counts as 0, since value() then gives an empty map.
    qint64 total(const QString &day) const
    {
        qint64 sum = 0;
        for (const qint64 steps : held.value(day))
            sum += steps;
        return sum;
    }

private:
    // Builds a day as the service words it. An empty form gives true figures; a day that is not
    // held comes out with no half hours and a pace of 0.
    QJsonObject dayOf(const QString &key, const QString &form) const
    {
        // "text": figures as texts with a thousands separator, which say no whole number.
        const QLocale english(QLocale::English);
        // In the "text" form 1781 goes out as "1,781". The grouping only shows from 1000 up, so a
        // row that relies on it needs figures at least that large.
        QJsonObject hours;
        const Hours &day = held.value(key);
        for (auto hour = day.begin(); hour != day.end(); ++hour) {
            const QString name = form == QLatin1String("keys") ? QString::number(hour.key().toInt()) : hour.key();
            hours.insert(name, form == QLatin1String("text") ? QJsonValue(english.toString(hour.value())) : QJsonValue(hour.value()));
        }
        // The surplus makes the total disagree with the half hours beside it: 1781 held goes out
        // as a pace of 2469.
        const qint64 pace = total(key) + (form == QLatin1String("pace") ? 688 : 0);
        return {{QStringLiteral("ds"), QStringLiteral("ZRT-OTHER-PHONE")},
                {QStringLiteral("pace"), form == QLatin1String("text") ? QJsonValue(english.toString(pace)) : QJsonValue(pace)},
                {QStringLiteral("upload_time"), 1765600000},
                {QStringLiteral("hours"), hours}};
    }

    void received(const TestService::Request &request)
    {
        const QString func = request.func();
        if (func == QLatin1String("summary_day")) {
            QJsonObject info;
            // The days follow the manual clock, so a sequence that moves the clock also moves
            // which days are answered. On 2026-12-14 they are the 14th, 13th and 12th; the 11th
            // has to be asked for as a calendar day.
            const QDateTime now = Clock::current()->now();
            for (int back = 0; back < 3; ++back) {
                const QString key = ServiceDays::dayKey(ServiceDays::dayBefore(now, back));
                // A day without steps is left out of the answer instead of being sent as zero.
                if (held.contains(key))
                    info.insert(key, dayOf(key, {}));
            }
            m_service.setReply(func, TestService::Reply::json({{QStringLiteral("rule"), 0}, {QStringLiteral("info"), info}}));
        } else if (func == QLatin1String("calendar_day")) {
            const QString key = request.field(QStringLiteral("day"));
            // Each answer uses up one queued form, so two queued forms spoil two answers and the
            // third goes out plain. Summary answers never take from this queue.
            const QString form = unreadable.isEmpty() ? QString() : unreadable.takeFirst();
            m_service.setReply(func, TestService::Reply::json({{QStringLiteral("rule"), 0}, {QStringLiteral("info"), dayOf(key, form)}}));
        } else if (func == QLatin1String("upload_pace")) {
            // The upload's field is enciphered JSON that maps each day to an object with its
            // "hours". Days the upload does not name stay as they are.
            const QJsonObject days = QJsonDocument::fromJson(decipherField(request.field(QStringLiteral("paces"))).toUtf8()).object();
            for (auto day = days.begin(); day != days.end(); ++day) {
                const QJsonObject sent = day.value().toObject().value(QStringLiteral("hours")).toObject();
                // A day seen for the first time is created empty here, so there is nothing to
                // compare and nothing can be lowered.
                Hours &hours = held[day.key()];
                // The walk goes over the held half hours, not the sent ones, because a half hour
                // missing from the upload is lost too: it reads as 0 and counts as lowered if
                // anything was held. Equal figures pass.
                for (auto hour = hours.begin(); hour != hours.end(); ++hour) {
                    const qint64 now = sent.value(hour.key()).toInteger();
                    // With 1041 held at 1200 and 90 sent, the entry reads "2026-12-14 1200: 90
                    // over 1041".
                    if (now < hour.value())
                        lowered << QStringLiteral("%1 %2: %3 over %4").arg(day.key(), hour.key()).arg(now).arg(hour.value());
                }
                // Clearing comes after the comparison, which needs the old figures. Without it,
                // half hours the upload dropped would live on and the day would no longer be what
                // the upload left.
                hours.clear();
                for (auto hour = sent.begin(); hour != sent.end(); ++hour)
                    hours.insert(hour.key(), hour.value().toInteger());
            }
            m_service.setReply(func, TestService::Reply::json({{QStringLiteral("code"), 1}}));
        }
    }

    TestService &m_service;
    // Declared last and so destroyed first: the connection is gone before the maps its handler
    // uses.
    QObject m_context;
};
} // namespace

// AppDelegate and UtilDevice are singletons that outlast a test, so init() empties them before
// each row. The controller is held by pointer because a sequence replaces it to play a relaunch.
class TestUploadGate : public QObject
{
    Q_OBJECT

    void signIn()
    {
        // The member is set before the device and the controller hear of the sign-in. The wait at
        // the end lets later steps start from a device that has its summary. The id 42 also
        // appears in the name of the kept-steps file that the disk test writes.
        auto member = std::make_shared<UserInfo>();
        member->setUserId(42);
        member->setVcode(QStringLiteral("v123"));
        AppDelegate::instance().setUserInfo(member);
        UtilDevice::sharedUtilDevice().memberSignedIn(42);
        m_sync->resetForLogin();
        m_sync->loadThreeDayData();
        QVERIFY(TestWait::until([] { return !UtilDevice::sharedUtilDevice().awaitsSummary(); }));
    }

    /// Lets answers and the retries after them run: a minute of the steady clock in steps.
    void settle(ManualClock &clock)
    {
        // Thirty rounds of 2 seconds. Waiting before each advance lets answers arrive before time
        // moves on, and the wait after the loop takes in what the last advance set off.
        for (int i = 0; i < 30; ++i) {
            QVERIFY(m_service.waitForAnswers());
            clock.advance(2s);
        }
        QVERIFY(m_service.waitForAnswers());
    }

    /// Runs one step of a sequence; see gateHoldsThroughEverySequence_data().
    void run(const QString &step, ManualClock &clock, HoldingService &service)
    {
        // value() gives an empty text for a missing word, which reads as the number 0, so a step
        // with a forgotten figure still runs. A failed check returns from this function only; the
        // caller has to ask whether the test failed.
        const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString what = words.value(0);
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        // Dates are taken in the clock's own zone, not the machine's, so that a walk lands on the
        // day the sequence means.
        const auto local = [&clock] { return clock.now().toTimeZone(clock.timeZone()); };
        if (what == QLatin1String("walk")) {
            // "walk 14:10 90" on 2026-12-14 adds 90 steps with "2026-12-14 14:10:00" as both start
            // and end. The file is saved at once, so a relaunch right after has the walk on disk.
            const QString at = local().date().toString(QStringLiteral("yyyy-MM-dd ")) + words.value(1) + QStringLiteral(":00");
            link.addStepPeriodWithStartTime(at, at, words.value(2).toLongLong(), StepManager::sourceTag());
            link.savePedometerDataFile();
        } else if (what == QLatin1String("days")) {
            // The clock set a number of days ahead or back, as a member may.
            clock.setNow(clock.now().addDays(words.value(1).toInt()));
        } else if (what == QLatin1String("at")) {
            // Unlike "days", this sets the wall clock outright, read in the clock's zone: "at
            // 2027-03-15 00:30".
            clock.setNow(QDateTime(QDate::fromString(words.value(1), Qt::ISODate), QTime::fromString(words.value(2)), clock.timeZone()));
        } else if (what == QLatin1String("upload")) {
            clock.advance(2s);
            m_sync->uploadAction();
            settle(clock);
        } else if (what == QLatin1String("relaunch")) {
            // The process keeps running, so a relaunch is a new controller plus a fresh
            // initPedometerData(). The new controller is built before the old one is destroyed.
            m_sync = std::make_unique<StepSyncController>(&m_feedback);
            link.initPedometerData();
        } else if (what == QLatin1String("store")) {
            // The store file replaced (a disk error, a half-written file), then a relaunch.
            QVERIFY(Documents::write(PedometerStore::fileName(), words.mid(1).join(QLatin1Char(' ')).toUtf8()));
            // The content is the rest of the step's words joined by single spaces; "store" alone
            // writes an empty file. It cannot contain a ";", which ends a step.
            run(QStringLiteral("relaunch"), clock, service);
        } else if (what == QLatin1String("band")) {
            // A band's running total of the day N days back.
            const QString at = local().date().addDays(-words.value(1).toInt()).toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
            // "band 5 3958" on 2026-12-14 reports 3958 steps for 2026-12-09 at 10:00.
            link.handlePedometerDataForAndroidstytle({QVariantMap{{QStringLiteral("date"), at}, {QStringLiteral("walkSteps"), words.value(2).toLongLong()}}},
                                                     QStringLiteral("VX-A1"));
        } else if (what == QLatin1String("unbind")) {
            link.clearTodayDataAfterUnbindingDevice();
        } else if (what == QLatin1String("unreadable")) {
            // Each further word is queued as one form: "unreadable text text" covers two calendar
            // answers.
            service.unreadable << words.mid(1);
        } else if (what == QLatin1String("signout")) {
            AppDelegate::instance().loginAgain(Notification{QStringLiteral("notification_loginAgain"), {}, {}});
        } else if (what == QLatin1String("signin")) {
            signIn();
            settle(clock);
        } else if (what == QLatin1String("yesterday")) {
            // What home's yesterday page reads.
            QCOMPARE(link.getTotalNumberByDate(ServiceDays::storeMomentOfDayBefore(clock.now(), 1)), words.value(1).toLongLong());
        } else if (what == QLatin1String("holds")) {
            // Compares the day's sum, not its half hours. A shift between half hours is caught by
            // the list of lowered ones instead.
            QCOMPARE(service.total(words.value(1)), words.value(2).toLongLong());
        } else {
            // A misspelt step fails the row instead of being passed over. So does an empty one,
            // such as a ";" at the end of a sequence leaves.
            QFAIL(qPrintable(QStringLiteral("no step ") + step));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The address is only taken once the service has started.
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
    }

    void init()
    {
        // Files go first, then what the singletons hold in memory, and the controller is built
        // last, on the emptied state. Without this a row would start with the steps or the member
        // of the one before.
        m_env.resetData();
        UtilDevice::sharedUtilDevice().setPedometerData({});
        AppDelegate::instance().setUserInfo(nullptr);
        AppDelegate::instance().setUpDataString({});
        m_service.clearRequests();
        m_sync = std::make_unique<StepSyncController>(&m_feedback);
    }

    void cleanup()
    {
        // The controller goes while the member is still set, and before the next init() resets the
        // data.
        m_sync.reset();
        AppDelegate::instance().setUserInfo(nullptr);
    }

    // Every sequence below once lowered a day the service held, or lost steps walked: driven
    // through a service that holds what it accepted, no upload of any of them may send a half
    // hour below what the service holds, and every step walked ends on the service.
    void gateHoldsThroughEverySequence_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("start"); // in the zone
        QTest::addColumn<QString>("held");    // what the service holds at the start: "yyyy-MM-dd HHmm=steps ..."
        QTest::addColumn<QString>("steps");   // the sequence, steps apart by ";"
        const QByteArray china = "Asia/Shanghai";
        const QDateTime afternoon(QDate(2026, 12, 14), QTime(14, 0));
        const QString today = QStringLiteral("2026-12-14 1200=1041");
        // 1041 held plus 90 walked makes the 1131 most rows start from.
        const QString walkedToday = QStringLiteral("signin; walk 14:10 90; upload; holds 2026-12-14 1131");
        // Three days is the smallest jump ahead that takes the 14th out of the three-day summary.
        // The 5 steps belong to the 17th, so the 14th ends at 1131 + 7 + 3 = 1141.
        QTest::newRow("the clock 3 days ahead, then right") << china << afternoon << today
            << walkedToday + "; days 3; walk 10:00 5; upload; days -3; walk 15:00 7; upload; relaunch; walk 16:00 3; upload; holds 2026-12-14 1141";
        // The 5 steps fall on 2027-01-23, which leaves 1041 + 90 + 3 = 1134 for the 14th.
        QTest::newRow("the clock 40 days ahead, a relaunch and a step there, then right") << china << afternoon << today
            << QStringLiteral("signin; walk 14:10 90; days 40; relaunch; walk 10:00 5; days -40; relaunch; walk 16:00 3; upload; holds 2026-12-14 1134");
        // The 90 steps were never uploaded before the sign-out, so they have to survive it and two
        // more sign-ins to reach 1131.
        QTest::newRow("signed out, then in with the clock 40 days ahead, then right") << china << afternoon << today
            << QStringLiteral("signin; walk 14:10 90; signout; days 40; signin; days -40; signin; upload; holds 2026-12-14 1131");
        QTest::newRow("the clock a year ahead, then right") << china << afternoon << today
            << walkedToday + "; days 365; walk 10:00 5; upload; days -365; walk 16:00 4; upload; holds 2026-12-14 1135";
        // Steps walked under the wrong clock count for that clock's day: 5000 + 120 = 5120 on the
        // 13th, while the 14th keeps its 1131.
        QTest::newRow("the clock a day back: the day of that clock is asked first") << china << afternoon
            << "2026-12-13 1200=5000; 2026-12-14 1200=1041"
            << walkedToday + "; days -1; walk 15:00 120; upload; holds 2026-12-13 5120; days 1; upload; holds 2026-12-14 1131";
        QTest::newRow("the clock 3 days back") << china << afternoon << "2026-12-11 1200=5000; 2026-12-14 1200=1041"
            << walkedToday + "; days -3; walk 15:00 68; upload; holds 2026-12-11 5068; days 3; walk 16:00 2; upload; holds 2026-12-14 1133";
        // The band's 3958 is below the 6500 held for a day outside the summary, so the held figure
        // has to stand.
        QTest::newRow("a band's day 5 days old") << china << afternoon << "2026-12-09 1030=6500; 2026-12-14 1200=1041"
            << QStringLiteral("signin; band 5 3958; upload; holds 2026-12-09 6500");
        // The store loses the day's 1131 steps, which then exist only on the service. The 40
        // walked later must be added to them, giving 1171.
        QTest::newRow("an empty store set aside") << china << afternoon << today
            << walkedToday + "; store ; walk 15:00 40; upload; holds 2026-12-14 1171";
        QTest::newRow("a store whose steps are no list") << china << afternoon << today
            << walkedToday + "; store {\"steps\":{}}; walk 15:00 40; upload; holds 2026-12-14 1171";
        // Nothing is held at the start. Unbinding must not take back the 7931 already uploaded,
        // and the 51 walked afterwards come on top: 7982.
        QTest::newRow("a band unbound the day it synced") << china << afternoon << QString()
            << QStringLiteral("signin; band 0 7931; upload; holds 2026-12-14 7931; unbind; walk 15:00 51; upload; holds 2026-12-14 7982");
        // The single arg() fills both places, so the form is queued for two calendar answers and a
        // plain one can follow. In each row the band's 1093 is below the 1781 held, which must
        // stay.
        for (const char *form : {"text", "keys", "pace"}) {
            QTest::addRow("a calendar day that cannot be read (%s), then one that can", form) << china << afternoon
                << "2026-12-09 1030=1781; 2026-12-14 1200=1041"
                << QStringLiteral("signin; unreadable %1 %1; band 5 1093; upload; holds 2026-12-09 1781").arg(QLatin1String(form));
        }
        // The summary's days are calendar days: across a daylight-saving change now less 24 or
        // 48 hours lands a day off.
        QTest::newRow("New York, spring forward") << QByteArray("America/New_York") << QDateTime(QDate(2027, 3, 12), QTime(18, 0))
            << "2027-03-12 1200=1641; 2027-03-14 1200=8130"
            << QStringLiteral("signin; walk 18:10 100; signout; at 2027-03-15 00:30; signin; yesterday 8130; upload; holds 2027-03-12 1741");
        QTest::newRow("Berlin, spring forward") << QByteArray("Europe/Berlin") << QDateTime(QDate(2027, 3, 26), QTime(18, 0))
            << "2027-03-26 1200=1641; 2027-03-28 1200=8130"
            << QStringLiteral("signin; walk 18:10 100; signout; at 2027-03-29 00:30; signin; yesterday 8130; upload; holds 2027-03-26 1741");
        // The opposite case: November 1 has 25 hours, so 24 hours before 23:30 is 00:30 on the
        // same day, not October 31.
        QTest::newRow("New York, fall back") << QByteArray("America/New_York") << QDateTime(QDate(2026, 10, 29), QTime(18, 0))
            << "2026-10-29 1200=1641; 2026-10-31 1200=8130"
            << QStringLiteral("signin; walk 18:10 100; signout; at 2026-11-01 23:30; signin; yesterday 8130; upload; holds 2026-10-29 1741");
    }
    void gateHoldsThroughEverySequence()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, start);
        QFETCH(QString, held);
        QFETCH(QString, steps);
        const QTimeZone tz(zone);
        // The row's start was built without a zone; only its date and time are used, and read anew
        // in the row's zone.
        ScopedManualClock clock(QDateTime(start.date(), start.time(), tz), tz);
        HoldingService service(m_service);
        for (const QString &day : held.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList words = day.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // "2026-12-14 1200=1041" becomes the day's entry 1200 with 1041 steps. An empty text
            // leaves the service holding nothing.
            for (const QString &hour : words.mid(1))
                service.held[words.first()].insert(hour.section(QLatin1Char('='), 0, 0), hour.section(QLatin1Char('='), 1).toLongLong());
        }
        for (const QString &step : steps.split(QLatin1Char(';'))) {
            run(step.trimmed(), clock.clock(), service);
            // Stops at the first failed step, since those after it would run on a state the
            // sequence did not intend.
            if (QTest::currentTestFailed())
                return;
            // Asked after each step, so the message names the step whose upload lowered something.
            QVERIFY2(service.lowered.isEmpty(), qPrintable(step + QStringLiteral(" lowered ") + service.lowered.join(QStringLiteral(", "))));
        }
    }

    // A full or read-only disk: the kept steps of a day outside the summary cannot be written
    // into the store. They stay kept and go up once a write succeeds, with their walked steps
    // once; no request follows a failure without a pause.
    void aStoreThatCannotBeWrittenMultipliesNothing()
    {
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(14, 0)));
        HoldingService service(m_service);
        // December 10 is four days before the clock's day and so outside the summary, which
        // reaches back to the 12th.
        service.held[QStringLiteral("2026-12-10")].insert(QStringLiteral("1200"), 656);
        const QJsonObject walked{{QStringLiteral("date"), QStringLiteral("20261210")},
                                 {QStringLiteral("source"), StepManager::sourceTag()},
                                 {QStringLiteral("total"), 660},
                                 {QStringLiteral("period"), QJsonArray{QJsonObject{{QStringLiteral("section"), 1500},
                                                                                   {QStringLiteral("number"), 660},
                                                                                   {QStringLiteral("time"), 1765350000}}}}};
        const QJsonObject file{{QStringLiteral("user_id"), 42},
                               {QStringLiteral("keptAt"), clock->now().toSecsSinceEpoch()},
                               {QStringLiteral("steps"), QJsonArray()},
                               {QStringLiteral("walked"), QJsonArray{walked}}};
        // Written before signing in, under the id signIn() uses, so that the file is already there
        // when the member arrives.
        QVERIFY(Documents::write(QStringLiteral("unsentSteps-42.json"), QJsonDocument(file).toJson()));
        // A folder in the store file's place: no write replaces it, not even root's, as on a
        // full or read-only disk.
        const QString store = Documents::path(PedometerStore::fileName());
        // The inner folder keeps the outer one from being empty, so it cannot simply be removed or
        // replaced by a file either.
        QVERIFY(QDir().mkpath(store + QStringLiteral("/held")));
        signIn();
        // Counted from here so that the sign-in's own requests stay out of the limit below.
        const qsizetype before = m_service.requests().size();
        for (int second = 0; second < 60; ++second) {
            QVERIFY(m_service.waitForAnswers());
            clock->advance(1s);
            // Twelve upload calls in the minute, at seconds 0, 5 and so on to 55. With at most 8
            // requests allowed, not even each call may lead to one.
            if (second % 5 == 0)
                m_sync->uploadAction();
        }
        QVERIFY(m_service.waitForAnswers());
        const qsizetype minute = m_service.requests().size() - before;
        QVERIFY2(minute <= 8, qPrintable(QString::number(minute)));
        // Still the starting figure: while the store cannot be written, nothing of the kept 660
        // has gone up, and the file that keeps them must remain.
        QCOMPARE(service.total(QStringLiteral("2026-12-10")), 656);
        QVERIFY(Documents::exists(QStringLiteral("unsentSteps-42.json")));

        // Writable again: the day goes up once, its walked steps with it.
        QVERIFY(QDir(store).removeRecursively());
        // Twenty minutes in steps of five, which gives a pause after the failures time to run out.
        for (int i = 0; i < 4; ++i) {
            clock->advance(std::chrono::minutes(5));
            m_sync->uploadAction();
            QVERIFY(m_service.waitForAnswers());
        }
        // 1316, with the 660 counted once in spite of the repeated attempts. The kept file must
        // then be gone, or a later sign-in could find the same steps again.
        QCOMPARE(service.total(QStringLiteral("2026-12-10")), 656 + 660);
        QVERIFY(!Documents::exists(QStringLiteral("unsentSteps-42.json")));
        QVERIFY(service.lowered.isEmpty());
    }

private:
    TestEnv m_env;
    TestService m_service;
    StepSyncFeedback m_feedback;
    // Declared after the feedback object it points to, so it is destroyed before it.
    std::unique_ptr<StepSyncController> m_sync;
};

KORVANE_TEST_MAIN(TestUploadGate)
#include "tst_uploadgate.moc"
