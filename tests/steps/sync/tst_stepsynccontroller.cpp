#include "platform/applifecycle.h"
#include "platform/backgroundwork.h"
#include "platform/documents.h"
#include "support/manualclock.h"
#include "platform/web/webaccess.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/settings.h"
#include "shell/account/accountsignout.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/models/userinfo.h"
#include "steps/counter/phonecounterswitch.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"
#include "steps/sync/servicedays.h"
#include "steps/sync/stepsynccontroller.h"
#include "support/begunrequests.h"
#include "support/servicefigures.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"
#include "support/wallclocksteps.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>

using namespace std::chrono_literals;

namespace {
/// Writes down what the step sync shows, as short texts.
class RecordingFeedback final : public StepSyncFeedback
{
public:
    QStringList events;
    void refreshThreeDataUI() override { events << QStringLiteral("refresh"); }
    void queryMotionStepData() override { events << QStringLiteral("collect"); }
    void startCloudUpdate(int type) override { events << QStringLiteral("start %1").arg(type); }
    void stopCloudUpdate(int type, CloudSyncEnding ending) override
    {
        static const char *names[] = {"success", "failed", "no change"};
        events << QStringLiteral("stop %1 %2").arg(type).arg(QLatin1String(names[int(ending)]));
    }
    void equipmentSyncEnded(bool success) override { events << QStringLiteral("band %1").arg(success ? "success" : "failed"); }
    void showAlert(const QString &title, const QString &message) override { events << QStringLiteral("alert %1 %2").arg(title, message); }
    void showNetworkNotAvailable() override { events << QStringLiteral("network"); }
    void showToast(const QString &text) override { events << QStringLiteral("toast %1").arg(text); }
    QStringList endings() const
    {
        QStringList out;
        for (const QString &e : events)
            if (e.startsWith(QLatin1String("stop")) || e.startsWith(QLatin1String("toast")))
                out << e;
        return out;
    }
};

/// A "summary_day" reply holding only @p day ("yyyy-MM-dd"): @p hours under @p tag; no day
/// at all without hours.
TestService::Reply summaryOfDay(const QString &day, const QString &tag, const QJsonObject &hours)
{
    qint64 pace = 0;
    for (const QJsonValue &steps : hours)
        pace += steps.toInteger();
    const QJsonObject held{{QStringLiteral("ds"), tag},
                           {QStringLiteral("pace"), pace},
                           {QStringLiteral("upload_time"), Clock::current()->now().toSecsSinceEpoch() - 600},
                           {QStringLiteral("hours"), hours}};
    const QJsonObject info = hours.isEmpty() ? QJsonObject() : QJsonObject{{day, held}};
    return TestService::Reply::json({{QStringLiteral("rule"), 0}, {QStringLiteral("info"), info}});
}

/// The same of today (2026-12-14).
TestService::Reply summaryOfToday(const QString &tag, const QJsonObject &hours)
{
    return summaryOfDay(QStringLiteral("2026-12-14"), tag, hours);
}

/// Today's day (2026-12-14) of an upload: its tag and the sum of its hours.
QPair<QString, qint64> uploadedToday(const TestService::Request &upload)
{
    const QJsonObject day = QJsonDocument::fromJson(decipherField(upload.field(QStringLiteral("paces"))).toUtf8())
                                .object().value(QStringLiteral("2026-12-14")).toObject();
    qint64 steps = 0;
    for (const QJsonValue &hour : day.value(QStringLiteral("hours")).toObject())
        steps += hour.toInteger();
    return {day.value(QStringLiteral("ds")).toString(), steps};
}

/// Phone steps at @p time of 2026-12-14.
void walk(const char *time, qint64 steps)
{
    const QString at = QStringLiteral("2026-12-14 ") + QLatin1String(time);
    UtilDevice::sharedUtilDevice().addStepPeriodWithStartTime(at, at, steps, StepManager::sourceTag());
}

/// The step sync of a test on 2026-12-14 at @p time, the device link's store beside it.
struct SyncOnTheDay
{
    explicit SyncOnTheDay(QTime time)
        : clock(QDateTime(QDate(2026, 12, 14), time))
    {
    }
    ScopedManualClock clock;
    RecordingFeedback feedback;
    StepSyncController sync{&feedback};
    UtilDevice &link = UtilDevice::sharedUtilDevice();
};

QJsonObject dayOf(qint64 pace)
{
    return {{QStringLiteral("ds"), QStringLiteral("XM-1")},
            {QStringLiteral("pace"), pace},
            {QStringLiteral("upload_time"), 1765700000},
            {QStringLiteral("hours"), QJsonObject{{QStringLiteral("0930"), pace}}}};
}
} // namespace

class TestStepSyncController : public QObject
{
    Q_OBJECT

    void signIn(int deviceType, int userId = 42)
    {
        auto member = std::make_shared<UserInfo>();
        member->setUserId(userId);
        member->setVcode(QStringLiteral("v123"));
        member->setDeviceType(deviceType);
        AppDelegate::instance().setUserInfo(member);
    }


    /// Phone steps in the store on @p day ("yyyy-MM-dd"), between 08:40 and 08:50.
    static void addSteps(const QString &day, qint64 steps)
    {
        UtilDevice::sharedUtilDevice().addStepPeriodWithStartTime(day + QStringLiteral(" 08:40:00"),
                                                                  day + QStringLiteral(" 08:50:00"), steps,
                                                                  QStringLiteral("ZRT-1"));
    }

    /// Member @p userId signs in and their summary gives today @p accepted steps (at 12:00);
    /// false when it was not applied.
    bool signInWithToday(StepSyncController &sync, int userId, qint64 accepted)
    {
        signIn(0, userId);
        UtilDevice::sharedUtilDevice().memberSignedIn(userId);
        m_service.setReply(QStringLiteral("summary_day"), summaryOfToday(StepManager::sourceTag(), {{QStringLiteral("1200"), accepted}}));
        sync.loadThreeDayData();
        return TestWait::until([] { return !UtilDevice::sharedUtilDevice().awaitsSummary(); });
    }

    /// The file of the steps kept for @p userId.
    static QString keptFile(int userId) { return QStringLiteral("unsentSteps-%1.json").arg(userId); }

    /// Writes the kept steps of @p userId, kept now: @p days in the store's file form.
    static bool writeKeptSteps(int userId, const QJsonArray &days)
    {
        const QJsonObject file{{QStringLiteral("user_id"), userId}, {QStringLiteral("keptAt"), Clock::current()->now().toSecsSinceEpoch()},
                               {QStringLiteral("steps"), days}};
        return Documents::write(keptFile(userId), QJsonDocument(file).toJson());
    }

    /// A day of the store's file: @p period under @p source, its total the period's steps.
    static QJsonObject fileDay(const QString &date, const QString &source, int section, qint64 steps)
    {
        const QJsonObject period{{QStringLiteral("section"), section}, {QStringLiteral("number"), steps}, {QStringLiteral("time"), 1765600000}};
        return {{QStringLiteral("date"), date}, {QStringLiteral("source"), source}, {QStringLiteral("total"), steps},
                {QStringLiteral("period"), QJsonArray{period}}};
    }

    /// A reply by its short name: the service's figures equal to the store's, other
    /// figures, a refusal, a pull accepted, or a dropped connection.
    TestService::Reply reply(const QString &kind) const
    {
        const QDateTime now = Clock::current()->now();
        if (kind == QLatin1String("same"))
            return TestService::Reply::json({{QStringLiteral("rule"), 0}, {QStringLiteral("info"), QJsonObject()}});
        if (kind == QLatin1String("differ"))
            return TestService::Reply::json({{QStringLiteral("rule"), 0},
                                             {QStringLiteral("info"), QJsonObject{{ServiceDays::dayKey(now), dayOf(5)}}}});
        if (kind == QLatin1String("refused"))
            return TestService::Reply::json({{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QStringLiteral("稍后再试")}});
        if (kind == QLatin1String("ok"))
            return TestService::Reply::json({{QStringLiteral("code"), 1}});
        return TestService::Reply::drop();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
    }

    void init()
    {
        m_env.resetData();
        UtilDevice::sharedUtilDevice().setPedometerData({});
        AppDelegate::instance().setUserInfo(nullptr);
        AppDelegate::instance().setUpDataString({});
        m_service.clearRequests();
        for (const char *func : {"upload_pace", "summary_day", "pull_data"})
            m_service.setReply(QLatin1String(func), TestService::Reply::json({{QStringLiteral("rule"), 0}}));
        // A day the service holds nothing of.
        m_service.setReply(QStringLiteral("calendar_day"), TestService::Reply::json({{QStringLiteral("rule"), 0}, {QStringLiteral("info"), QJsonObject()}}));
    }

    void cleanup()
    {
        AppDelegate::instance().setUserInfo(nullptr);
        Pedometer::instance().setStepCountingAvailable(false);
    }

    void uploadDebounce_data()
    {
        QTest::addColumn<int>("apartMs");
        QTest::addColumn<int>("requests");
        QTest::newRow("0.5 s apart: one") << 500 << 1;
        QTest::newRow("exactly 1 s apart: still one") << 1000 << 1;
        QTest::newRow("1.5 s apart: two") << 1500 << 2;
    }
    void uploadDebounce()
    {
        QFETCH(int, apartMs);
        QFETCH(int, requests);
        ScopedManualClock clock;
        signIn(0);
        serviceHoldsNothing();
        addSteps(QStringLiteral("2026-12-14"), 120);
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.uploadAction();
        clock->advance(std::chrono::milliseconds(apartMs));
        sync.uploadAction();
        QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), requests));
        const auto request = m_service.requestsFor(QStringLiteral("upload_pace")).first();
        QCOMPARE(request.field(QStringLiteral("device")), QStringLiteral("1"));
        QCOMPARE(decipherField(request.field(QStringLiteral("paces"))),
                 UtilDevice::sharedUtilDevice().getPedometerDataForServer());
    }

    void uploadSendsNothingWithoutDataOrMemberButRenewsTheDebounce_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("data");
        QTest::newRow("empty day map") << true << false;
        QTest::newRow("nobody signed in") << false << true;
    }
    void uploadSendsNothingWithoutDataOrMemberButRenewsTheDebounce()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, data);
        ScopedManualClock clock;
        if (signedIn)
            signIn(0);
        if (data)
            addSteps(QStringLiteral("2026-12-14"), 120);
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        const int begun = begunRequests();
        sync.uploadAction();
        QCOMPARE(begunRequests(), begun);
        QCOMPARE(Settings::standard().dateValue(QStringLiteral("uploadDateOnce")), clock->now());
    }

    // The last upload before a sign-out tells its end even when nothing goes, so the sign-out
    // waiting for it is not held up.
    void lastUploadWithNothingToSendEndsAtOnce_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("data");
        QTest::addColumn<bool>("summaryAwaited");
        QTest::newRow("empty day map") << true << false << false;
        QTest::newRow("nobody signed in") << false << true << false;
        QTest::newRow("the summary still awaited") << true << true << true;
    }
    void lastUploadWithNothingToSendEndsAtOnce()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, data);
        QFETCH(bool, summaryAwaited);
        ScopedManualClock clock;
        if (signedIn)
            signIn(0);
        if (summaryAwaited)
            UtilDevice::sharedUtilDevice().memberSignedIn(42);
        if (data)
            addSteps(QStringLiteral("2026-12-14"), 120);
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        int ended = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notification_upload_pedometer_data_ended"),
                                                        [&](const Notification &) { ++ended; });
        const int begun = begunRequests();
        sync.uploadBeforeSignOut();
        QCOMPARE(ended, 1);
        QCOMPARE(begunRequests(), begun);
    }

    void uploadReplies_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("unbound");
        QTest::newRow("code 1: the pending check clears")
            << QJsonObject{{QStringLiteral("code"), 1}} << true << false;
        QTest::newRow("code 0, rule 3: the device is unbound here too")
            << QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("rule"), 3}, {QStringLiteral("msg"), QStringLiteral("设备已解绑")}}
            << false << true;
        QTest::newRow("rule 3 without code counts as code 0")
            << QJsonObject{{QStringLiteral("rule"), 3}, {QStringLiteral("msg"), QStringLiteral("设备已解绑")}} << false << true;
        QTest::newRow("rule 1 starts no forced re-login")
            << QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("rule"), 1}} << false << false;
    }
    void uploadReplies()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, accepted);
        QFETCH(bool, unbound);
        ScopedManualClock clock;
        signIn(0);
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(3, QStringLiteral("42"), QStringLiteral("jibuqi"))));
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        serviceHoldsNothing();
        addSteps(QStringLiteral("2026-12-14"), 120);
        const QString sent = link.getPedometerDataForServer();
        QVERIFY(!link.isUploadNewData());
        m_service.setReply(QStringLiteral("upload_pace"), TestService::Reply::json(answer));
        int deleted = 0;
        int loginAgain = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("pedometerDeviceDeleteSuccess"),
                                                        [&](const Notification &) { ++deleted; });
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notification_loginAgain"),
                                                        [&](const Notification &) { ++loginAgain; });
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.uploadAction();
        QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));
        QCOMPARE(AppDelegate::instance().upDataString(), accepted ? sent : QString());
        // Accepted: nothing waits for upload until a new step.
        QCOMPARE(link.isUploadNewData(), accepted);
        QCOMPARE(UtilDevice::getPairDevices().isEmpty(), unbound);
        QCOMPARE(deleted, unbound ? 1 : 0);
        QCOMPARE(link.getTodayTotalNumber(), unbound ? 0 : 120);
        QCOMPARE(feedback.events.contains(QStringLiteral("alert 提示 设备已解绑")), unbound);
        QCOMPARE(loginAgain, 0);
    }

    void anAcceptedUploadKeepsThreeDays()
    {
        ScopedManualClock clock;
        signIn(0);
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        serviceHoldsNothing();
        for (const char *day : {"2026-12-10", "2026-12-12"})
            addSteps(QLatin1String(day), 70);
        m_service.setReply(QStringLiteral("upload_pace"), TestService::Reply::json({{QStringLiteral("code"), 1}}));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.uploadAction();
        // The older day goes up once its calendar day came, and leaves the store once accepted.
        QTRY_VERIFY(m_service.requestsFor(QStringLiteral("upload_pace")).size() == 2
                    && decipherField(m_service.requestsFor(QStringLiteral("upload_pace")).last().field(QStringLiteral("paces")))
                           .contains(QLatin1String("2026-12-10")));
        QTRY_COMPARE(link.getDateCurrentNumber(QDateTime(QDate(2026, 12, 10), QTime(12, 0))), 0);
        QVERIFY(link.getPedometerDataForServer().contains(QLatin1String("2026-12-12")));
        QVERIFY(m_service.waitForAnswers());
    }

    // A band sync reaches a week back and may land while an upload is out; its follow-up upload
    // is debounced or refused. The acceptance of the earlier text must not trim that day away.
    void aDayBookedWhileAnUploadIsOutWaitsForTheNextUpload_data()
    {
        QTest::addColumn<int>("followUpAfterMs");
        QTest::addColumn<int>("followUps"); // requests the follow-up sends
        QTest::newRow("the follow-up debounced") << 500 << 0;
        QTest::newRow("the follow-up refused") << 1500 << 1;
    }
    void aDayBookedWhileAnUploadIsOutWaitsForTheNextUpload()
    {
        QFETCH(int, followUpAfterMs);
        QFETCH(int, followUps);
        ScopedManualClock clock;
        signIn(0);
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        serviceHoldsNothing();
        addSteps(QStringLiteral("2026-12-14"), 120);
        m_service.enqueueReply(QStringLiteral("upload_pace"), TestService::Reply::json({{QStringLiteral("code"), 1}}).held());
        m_service.setReply(QStringLiteral("upload_pace"), reply(QStringLiteral("refused")));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.uploadAction();
        QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));

        link.handlePedometerDataForAndroidstytle({QVariantMap{{QStringLiteral("date"), QStringLiteral("2026-12-09 10:00:00")},
                                                              {QStringLiteral("walkSteps"), 300}}},
                                                 QStringLiteral("VX-A1"));
        clock->advance(std::chrono::milliseconds(followUpAfterMs));
        sync.uploadAction();
        // The band's day asks its calendar day first: its answer may send one more.
        QTRY_VERIFY(m_service.requestsFor(QStringLiteral("upload_pace")).size() >= 1 + followUps);
        m_service.sendDelayedNow();
        QTRY_VERIFY(!AppDelegate::instance().upDataString().isEmpty());

        QCOMPARE(link.getDateCurrentNumber(clock->now().addDays(-5)), 300);
        QVERIFY(!link.isUploadNewData());
        // The band's day goes up once its calendar day is merged in, a refused upload's pause on.
        const auto lastPaces = [this] {
            const auto uploads = m_service.requestsFor(QStringLiteral("upload_pace"));
            return decipherField(uploads.last().field(QStringLiteral("paces")));
        };
        clock->advance(2s);
        sync.uploadAction();
        QTRY_VERIFY2(lastPaces().contains(QLatin1String("\"2026-12-09\":{\"ds\":\"VX-A1\",\"hours\":{\"1030\":300}}")),
                     qPrintable(lastPaces()));
    }

    void uploadTransportFailureShowsTheNetworkNotice()
    {
        signIn(0);
        addSteps(QStringLiteral("2026-12-14"), 1);
        m_service.setReply(QStringLiteral("upload_pace"), TestService::Reply::drop());
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.uploadAction();
        QTRY_VERIFY(feedback.events.contains(QStringLiteral("network")));
    }

    // The summary, pull and change-check paths: what goes out and how a cloud sync ends.
    void summaryPullAndChangeCheck_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<bool>("coprocessor");
        QTest::addColumn<QStringList>("pulls");
        QTest::addColumn<QStringList>("summaries");
        QTest::addColumn<int>("pullCount");
        QTest::addColumn<int>("summaryCount");
        QTest::addColumn<QStringList>("endings");
        QTest::addColumn<int>("retries");

        const QStringList none;
        // Phone members: a summary refused at once is still resent, three times at most.
        QTest::newRow("phone: success") << 0 << false << none << QStringList{"differ"} << 0 << 1 << none << 0;
        QTest::newRow("phone: refused, three resends inside one second")
            << 0 << false << none << QStringList{"refused", "refused", "refused", "refused"} << 0 << 4 << none << 3;
        QTest::newRow("phone: refused twice, then a success resets the count")
            << 0 << false << none << QStringList{"refused", "refused", "same"} << 0 << 3 << none << 0;
        QTest::newRow("phone: transport failure is not resent") << 0 << false << none << QStringList{"drop"} << 0 << 1 << none << 0;
        QTest::newRow("coprocessor: refused four times") << 0 << true << none << QStringList{"refused", "refused", "refused", "refused"} << 0 << 4 << none << 3;
        // The pedometer app's refresh asks only for the summary.
        QTest::newRow("pedometer app") << 3 << false << none << QStringList{"differ"} << 0 << 1 << none << 0;
        // Cloud bands: pull, 5 s, summary, compare.
        QTest::newRow("xiaomi: no change") << 7 << false << QStringList{"ok"} << QStringList{"same"} << 1 << 1
                                           << QStringList{"stop 7 no change"} << 0;
        QTest::newRow("xiaomi: new data") << 7 << false << QStringList{"ok"} << QStringList{"differ"} << 1 << 1
                                          << QStringList{"stop 7 success"} << 0;
        QTest::newRow("misfit: second pull accepted") << 10 << false << QStringList{"refused", "ok"} << QStringList{"differ"} << 2 << 1
                                                      << QStringList{"stop 10 success"} << 0;
        QTest::newRow("xiaomi: pull refused twice") << 7 << false << QStringList{"refused", "refused"} << none << 2 << 0
                                                    << QStringList{"toast 稍后再试", "stop 7 failed"} << 0;
        QTest::newRow("misfit: pull dropped twice") << 10 << false << QStringList{"drop", "drop"} << none << 2 << 0
                                                    << QStringList{"toast 请稍后重试", "stop 10 failed"} << 0;
        QTest::newRow("xiaomi: summary refused, second send at once") << 7 << false << QStringList{"ok"} << QStringList{"refused", "same"} << 1 << 2
                                                                      << QStringList{"stop 7 no change"} << 0;
        QTest::newRow("xiaomi: summary refused twice ends in failure") << 7 << false << QStringList{"ok"} << QStringList{"refused", "refused"} << 1 << 2
                                                                       << QStringList{"stop 7 failed"} << 0;
        QTest::newRow("misfit: summary dropped twice ends in failure") << 10 << false << QStringList{"ok"} << QStringList{"drop", "drop"} << 1 << 2
                                                                       << QStringList{"stop 10 failed"} << 0;
    }
    void summaryPullAndChangeCheck()
    {
        QFETCH(int, deviceType);
        QFETCH(bool, coprocessor);
        QFETCH(QStringList, pulls);
        QFETCH(QStringList, summaries);
        QFETCH(int, pullCount);
        QFETCH(int, summaryCount);
        QFETCH(QStringList, endings);
        QFETCH(int, retries);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
        signIn(deviceType);
        Pedometer::instance().setStepCountingAvailable(coprocessor);
        for (const QString &kind : pulls)
            m_service.enqueueReply(QStringLiteral("pull_data"), reply(kind));
        for (const QString &kind : summaries)
            m_service.enqueueReply(QStringLiteral("summary_day"), reply(kind));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        if (deviceType == 0)
            sync.loadThreeDayData();
        else
            sync.checkXiaoMiOrMisfitBanding();
        if (pullCount)
            QVERIFY(m_service.waitForRequests(QStringLiteral("pull_data"), pullCount));
        // The summary follows an accepted pull only after 5 s.
        if (pullCount && summaryCount) {
            QCOMPARE(m_service.requestsFor(QStringLiteral("summary_day")).size(), 0);
            clock->advance(4900ms);
            QVERIFY(m_service.waitForAnswers()); // a summary asked meanwhile would have come
            QCOMPARE(m_service.requestsFor(QStringLiteral("summary_day")).size(), 0);
            clock->advance(100ms);
        }
        if (summaryCount)
            QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), summaryCount));
        QTRY_COMPARE(feedback.endings(), endings);
        // Once the sync has ended, nothing it would have asked is on its way.
        QCOMPARE(m_service.requestsFor(QStringLiteral("pull_data")).size(), pullCount);
        QCOMPARE(m_service.requestsFor(QStringLiteral("summary_day")).size(), summaryCount);
        QCOMPARE(sync.threeDayRequestCount(), retries);
        if (deviceType == 7 || deviceType == 10)
            QCOMPARE(feedback.events.first(), QStringLiteral("start %1").arg(deviceType));
        if (deviceType == 0 && summaries.contains(QStringLiteral("differ")))
            QCOMPARE(UtilDevice::sharedUtilDevice().getTodayTotalNumber(), 5);
        QCOMPARE(feedback.events.contains(QStringLiteral("collect")), coprocessor);
        const auto first = m_service.requestsFor(summaryCount ? QStringLiteral("summary_day") : QStringLiteral("pull_data"));
        QCOMPARE(first.first().field(QStringLiteral("user_id")), QStringLiteral("42"));
    }

    // A slow "summary_day" asked for one member must not rebuild the next member's store: the
    // next member's upload would carry the first member's steps under their own id.
    void aLateSummaryForAMemberWhoLeftIsDropped()
    {
        ScopedManualClock clock;
        signIn(0, 42);
        const QJsonObject theirDay{{QStringLiteral("ds"), StepManager::sourceTag()},
                                   {QStringLiteral("pace"), 77777},
                                   {QStringLiteral("upload_time"), 1765700000},
                                   {QStringLiteral("hours"), QJsonObject{{QStringLiteral("0830"), 77777}}}};
        m_service.setReply(QStringLiteral("summary_day"),
                           TestService::Reply::json({{QStringLiteral("rule"), 0},
                                                     {QStringLiteral("info"), QJsonObject{{QStringLiteral("2026-12-14"), theirDay}}}})
                               .held());
        m_service.setReply(QStringLiteral("upload_pace"), reply(QStringLiteral("ok")));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.loadThreeDayData();
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 1));

        AccountSignOut::forgetMember();
        signIn(0, 43);
        addSteps(QStringLiteral("2026-12-14"), 120);
        m_service.sendDelayedNow();
        QVERIFY(m_service.waitForAnswers()); // the late summary, and what its handler did

        UtilDevice &link = UtilDevice::sharedUtilDevice();
        QCOMPARE(link.getTodayTotalNumber(), 120);
        QVERIFY(!feedback.events.contains(QStringLiteral("refresh")));
        QVERIFY(!feedback.events.contains(QStringLiteral("network")));
        clock->advance(2s);
        sync.uploadAction();
        QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));
        const auto upload = m_service.requestsFor(QStringLiteral("upload_pace")).first();
        QCOMPARE(upload.field(QStringLiteral("user_id")), QStringLiteral("43"));
        QVERIFY(!decipherField(upload.field(QStringLiteral("paces"))).contains(QLatin1String("77777")));
    }

    // A band member signs out and in again: the band's record is gone, the phone counts, and the
    // summary gives today under the band's tag. The phone's steps go on from the band's day.
    void thePhoneGoesOnFromTheBandsDayAfterSigningInAgain()
    {
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        signIn(0);
        link.memberSignedIn(42);
        m_service.setReply(QStringLiteral("summary_day"),
                           summaryOfToday(QStringLiteral("VX-A1B2C3"), {{QStringLiteral("0930"), 4000}, {QStringLiteral("1200"), 466}}));
        m_service.setReply(QStringLiteral("upload_pace"), reply(QStringLiteral("ok")));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.loadThreeDayData();
        QTRY_COMPARE(link.getTodayTotalNumber(), 4466);
        walk("18:00:00", 13);
        QCOMPARE(link.getTodayTotalNumber(), 4479);
        clock->advance(2s);
        sync.uploadAction();
        QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));
        QCOMPARE(uploadedToday(m_service.requestsFor(QStringLiteral("upload_pace")).first()),
                 qMakePair(StepManager::sourceTag(), qint64(4479)));
    }

    // Sign-in: 32 steps were walked on the login screen (nobody's), 31 after it. The summary
    // fails once in transport, or comes late; the Me tab asks for an upload meanwhile.
    void noUploadBeforeTheMembersSummary_data()
    {
        QTest::addColumn<bool>("late");
        QTest::newRow("the summary dropped once") << false;
        QTest::newRow("the summary answered late") << true;
    }
    void noUploadBeforeTheMembersSummary()
    {
        QFETCH(bool, late);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        walk("17:50:00", 32);
        signIn(0);
        link.memberSignedIn(42);
        walk("17:55:00", 31);
        const TestService::Reply summary = summaryOfToday(StepManager::sourceTag(), {{QStringLiteral("1200"), 1047}});
        if (late) {
            m_service.setReply(QStringLiteral("summary_day"), summary.held());
        } else {
            m_service.enqueueReply(QStringLiteral("summary_day"), reply(QStringLiteral("drop")));
            m_service.setReply(QStringLiteral("summary_day"), summary);
        }
        m_service.setReply(QStringLiteral("upload_pace"), reply(QStringLiteral("ok")));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.loadThreeDayData();
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 1));
        const int begun = begunRequests();
        sync.uploadAction();
        QCOMPARE(begunRequests(), begun);
        if (late) {
            m_service.sendDelayedNow();
        } else {
            // Asked again after the backoff, without anyone asking.
            clock->advance(std::chrono::seconds(StepSyncController::kSummaryBackoffFirstSeconds));
            QTRY_COMPARE(m_service.requestsFor(QStringLiteral("summary_day")).size(), 2);
        }
        // Applied, the member's day goes up with what they walked since the sign-in.
        QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));
        const auto upload = m_service.requestsFor(QStringLiteral("upload_pace")).first();
        QCOMPARE(upload.field(QStringLiteral("user_id")), QStringLiteral("42"));
        QCOMPARE(uploadedToday(upload), qMakePair(StepManager::sourceTag(), qint64(1047 + 31)));
        QCOMPARE(link.getTodayTotalNumber(), 1047 + 31);
    }

    // The token is refused after the member walked 290 steps the service has not seen. On the
    // login screen 5 more are counted (nobody's). Then the same member, or another, signs in.
    void aForcedReloginKeepsTheUnsentStepsForTheSameMember_data()
    {
        QTest::addColumn<int>("next");
        QTest::addColumn<qint64>("uploaded");
        QTest::newRow("the same member: the 290 go up") << 42 << qint64(69 + 290);
        QTest::newRow("another member: none of them") << 43 << qint64(69);
    }
    void aForcedReloginKeepsTheUnsentStepsForTheSameMember()
    {
        QFETCH(int, next);
        QFETCH(qint64, uploaded);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        m_service.setReply(QStringLiteral("upload_pace"), reply(QStringLiteral("ok")));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        QVERIFY(signInWithToday(sync, 42, 69));
        walk("18:00:00", 290);

        AppDelegate::instance().loginAgain(Notification{QStringLiteral("notification_loginAgain"), {}, {}});
        QCOMPARE(link.getTodayTotalNumber(), 0);
        walk("18:05:00", 5);
        signIn(0, next);
        link.memberSignedIn(next);
        clock->advance(2s);
        sync.resetForLogin();
        sync.loadThreeDayData();
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 2));
        QTRY_VERIFY(!link.awaitsSummary());
        QCOMPARE(link.getTodayTotalNumber(), uploaded);
        if (next != 42) {
            clock->advance(2s);
            sync.uploadAction();
        }
        QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));
        const auto upload = m_service.requestsFor(QStringLiteral("upload_pace")).first();
        QCOMPARE(upload.field(QStringLiteral("user_id")), QString::number(next));
        QCOMPARE(uploadedToday(upload).second, uploaded);
    }

    // The token is refused after the member walked 131 steps beyond the 1041 the service
    // accepted; they sign in again later. What the phone held of the day is kept whole and meets
    // the service's day section by section: the day is neither lowered nor counted twice.
    void keptDaysMeetTheServicesDays_data()
    {
        QTest::addColumn<QString>("upload"); // the upload of the first 90: "none", "lost" or "racing"
        QTest::addColumn<int>("daysLater");
        QTest::addColumn<qint64>("uploaded"); // the day 2026-12-14 of the first upload; 0: none goes
        QTest::addColumn<bool>("refusedAgain"); // once more, 7 steps later, before the summary came
        QTest::newRow("one day on: the larger figure of each section") << "none" << 1 << qint64(1172) << false;
        QTest::newRow("three days on: the day left the summary, met by its calendar day") << "none" << 3 << qint64(1172) << false;
        QTest::newRow("an upload booked, its answer lost") << "lost" << 1 << qint64(1172) << false;
        QTest::newRow("an upload booked, its answer lost, three days on") << "lost" << 3 << qint64(1172) << false;
        QTest::newRow("the token refused while an upload is out") << "racing" << 1 << qint64(1172) << false;
        QTest::newRow("eight days on") << "none" << 8 << qint64(1172) << false;
        QTest::newRow("32 days on: the kept steps are dropped") << "none" << 32 << qint64(0) << false;
        QTest::newRow("refused again before the summary: both sessions kept") << "lost" << 0 << qint64(1172 + 7) << true;
    }
    void keptDaysMeetTheServicesDays()
    {
        QFETCH(QString, upload);
        QFETCH(int, daysLater);
        QFETCH(qint64, uploaded);
        QFETCH(bool, refusedAgain);
        SyncOnTheDay on(QTime(14, 0));
        auto &[clock, feedback, sync, link] = on;
        QVERIFY(signInWithToday(sync, 42, 1041));
        walk("14:10:00", 90);
        // What the service holds of the day at the next sign-in: the upload of the 90 was booked
        // unless none went.
        QJsonObject booked{{QStringLiteral("1200"), 1041}};
        if (upload != QLatin1String("none")) {
            booked.insert(QStringLiteral("1430"), 90);
            const TestService::Reply answer = TestService::Reply::json({{QStringLiteral("code"), 1}});
            m_service.setReply(QStringLiteral("upload_pace"), upload == QLatin1String("lost") ? reply(QStringLiteral("drop")) : answer.held());
            clock->advance(2s);
            sync.uploadAction();
            QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));
            if (upload == QLatin1String("lost"))
                QTRY_VERIFY(feedback.events.contains(QStringLiteral("network")));
        }
        walk("14:20:00", 41);
        AppDelegate::instance().loginAgain(Notification{QStringLiteral("notification_loginAgain"), {}, {}});
        if (upload == QLatin1String("racing")) {
            m_service.sendDelayedNow();
            QVERIFY(m_service.waitForAnswers());
        }

        clock->advance(std::chrono::hours(24 * daysLater) + 2s);
        m_service.clearRequests();
        // The summary covers the last three days: the day is in it only one day on.
        m_service.setReply(QStringLiteral("summary_day"),
                           summaryOfDay(QStringLiteral("2026-12-14"), StepManager::sourceTag(),
                                        daysLater < 3 ? booked : QJsonObject()));
        m_service.setReply(QStringLiteral("upload_pace"), reply(QStringLiteral("ok")));
        signIn(0, 42);
        link.memberSignedIn(42);
        if (refusedAgain) {
            walk("14:30:00", 7);
            AppDelegate::instance().loginAgain(Notification{QStringLiteral("notification_loginAgain"), {}, {}});
            signIn(0, 42);
            link.memberSignedIn(42);
        }
        sync.resetForLogin();
        sync.loadThreeDayData();
        QTRY_VERIFY(!link.awaitsSummary());
        if (uploaded)
            QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));
        else
            QVERIFY(noUploadOnceAllIsAnswered());
        if (uploaded) {
            const auto sent = m_service.requestsFor(QStringLiteral("upload_pace")).first();
            QCOMPARE(uploadedToday(sent), qMakePair(StepManager::sourceTag(), uploaded));
        }
        // Accepted, a day older than the day before yesterday leaves the store.
        if (daysLater < 3)
            QCOMPARE(link.getDateCurrentNumber(QDateTime(QDate(2026, 12, 14), QTime(12, 0))), uploaded);
    }

    // Kept files that are not the member's to take: another member's (kept for them), and files
    // that cannot be read as kept steps, set aside whole for a look.
    void keptFilesNotTakenWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("stays"); // the file that holds the steps afterwards, if any
        QTest::addColumn<bool>("setAside");
        const QByteArray day = "{\"date\":\"20261213\",\"source\":\"ZRT-1\",\"total\":7,\"period\":[{\"section\":1200,\"number\":7,\"time\":1765600000}]}";
        QTest::newRow("another member's") << keptFile(43) << "{\"user_id\":43,\"steps\":[" + day + "]}" << keptFile(43) << false;
        QTest::newRow("another member's, in the earlier single file")
            << QStringLiteral("unsentSteps.json") << "{\"user_id\":43,\"steps\":[" + day + "]}" << keptFile(43) << false;
        QTest::newRow("a file that does not parse") << keptFile(42) << "{\"user_id\":42,\"steps\":[" + day << QString() << true;
        QTest::newRow("steps that are no list") << keptFile(42) << "{\"user_id\":42,\"steps\":" + day + "}" << QString() << true;
    }
    void keptFilesNotTakenWhole()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, file);
        QFETCH(QString, stays);
        QFETCH(bool, setAside);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        signIn(0, 42);
        link.memberSignedIn(42);
        QVERIFY(Documents::write(name, file));
        m_service.setReply(QStringLiteral("summary_day"), summaryOfToday(StepManager::sourceTag(), {{QStringLiteral("1200"), 69}}));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.loadThreeDayData();
        QTRY_VERIFY(!link.awaitsSummary());
        QCOMPARE(link.getTodayTotalNumber(), 69);
        QCOMPARE(link.getDateCurrentNumber(clock->now().addDays(-1)), 0);
        QVERIFY(noUploadOnceAllIsAnswered());
        QCOMPARE(QFile::exists(Documents::path(name + QStringLiteral(".refused"))), setAside);
        if (!stays.isEmpty()) {
            const auto kept = Documents::read(stays);
            QVERIFY(kept);
            QVERIFY(kept->contains("\"user_id\":43"));
        }
    }

    // A kept day that fails a check (a month of failed uploads behind it, figures no step source
    // gives) is dropped alone: the member's other kept day goes up.
    void keptDaysThatFailACheckAreDroppedAlone_data()
    {
        QTest::addColumn<QJsonObject>("day");
        const QString phone = StepManager::sourceTag();
        QTest::newRow("32 days before the newest kept day") << fileDay("20261111", phone, 1200, 40);
        QTest::newRow("10^12 steps") << fileDay("20261212", phone, 1200, 1000000000000);
        QTest::newRow("a negative figure") << fileDay("20261212", phone, 1200, -3887);
        QTest::newRow("section 9999") << fileDay("20261212", phone, 9999, 40);
        QTest::newRow("source tag 7") << fileDay("20261212", QStringLiteral("7"), 1200, 40);
    }
    void keptDaysThatFailACheckAreDroppedAlone()
    {
        QFETCH(QJsonObject, day);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        signIn(0, 42);
        link.memberSignedIn(42);
        const QString phone = StepManager::sourceTag();
        QVERIFY(writeKeptSteps(42, {fileDay("20261213", phone, 1200, 7), day}));
        m_service.setReply(QStringLiteral("summary_day"), summaryOfToday(phone, {{QStringLiteral("1200"), 69}}));
        m_service.setReply(QStringLiteral("upload_pace"), reply(QStringLiteral("ok")));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.loadThreeDayData();
        QTRY_VERIFY(!link.awaitsSummary());
        QCOMPARE(link.getTodayTotalNumber(), 69);
        QCOMPARE(link.getDateCurrentNumber(clock->now().addDays(-1)), 7);
        QCOMPARE(link.getDateCurrentNumber(clock->now().addDays(-2)), 0);
        QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));
        const QString paces = decipherField(m_service.requestsFor(QStringLiteral("upload_pace")).first().field(QStringLiteral("paces")));
        QVERIFY2(paces.contains(QLatin1String("\"2026-12-13\":{\"ds\":\"") + phone + QLatin1String("\",\"hours\":{\"1200\":7}}")),
                 qPrintable(paces));
        QVERIFY2(!paces.contains(QLatin1String("2026-11-11")) && !paces.contains(QLatin1String("2026-12-12")), qPrintable(paces));
        QVERIFY(m_service.requestsFor(QStringLiteral("calendar_day")).isEmpty());
        QVERIFY(!QFile::exists(Documents::path(keptFile(42) + QStringLiteral(".refused"))));
    }

    // Signed out by a sign-in on their other phone, the member comes back three days on. The
    // other phone raised the kept day's 15:00 half hour to 500; the service holds only 100 of the
    // 131 this phone walked at 14:30. The day left the summary: it goes up only once its calendar day is
    // merged in, each half hour the larger figure, and stays kept while that does not come. A
    // kept file of the earlier form (only the steps above the accepted upload, no time) is
    // merged the same way, never added.
    void aKeptDayOutsideTheSummaryMeetsItsCalendarDay_data()
    {
        QTest::addColumn<bool>("earlierForm");
        QTest::addColumn<QString>("firstCalendar"); // "answers", "drop" or "no day"
        QTest::newRow("the calendar day answers") << false << "answers";
        QTest::newRow("the calendar day dropped once: the day waits") << false << "drop";
        QTest::newRow("the calendar day without its day once: the day waits") << false << "no day";
        QTest::newRow("a kept file of the earlier form") << true << "answers";
    }
    void aKeptDayOutsideTheSummaryMeetsItsCalendarDay()
    {
        QFETCH(bool, earlierForm);
        QFETCH(QString, firstCalendar);
        const bool calendarFailsOnce = firstCalendar != QLatin1String("answers");
        SyncOnTheDay on(QTime(14, 0));
        auto &[clock, feedback, sync, link] = on;
        clock->advance(std::chrono::hours(24 * 3));
        const QString phone = StepManager::sourceTag();
        const QJsonObject walkedHere{{QStringLiteral("section"), 1430}, {QStringLiteral("number"), 131}, {QStringLiteral("time"), 1765693800}};
        QJsonObject file;
        if (earlierForm) {
            const QJsonObject day{{QStringLiteral("date"), QStringLiteral("20261214")}, {QStringLiteral("source"), phone},
                                  {QStringLiteral("total"), 131}, {QStringLiteral("period"), QJsonArray{walkedHere}}};
            file = {{QStringLiteral("user_id"), 42}, {QStringLiteral("steps"), QJsonArray{day}}};
            QVERIFY(Documents::write(QStringLiteral("unsentSteps.json"), QJsonDocument(file).toJson()));
        } else {
            const QJsonObject accepted{{QStringLiteral("section"), 1200}, {QStringLiteral("number"), 1041}, {QStringLiteral("time"), 1765684800}};
            const QJsonObject day{{QStringLiteral("date"), QStringLiteral("20261214")}, {QStringLiteral("source"), phone},
                                  {QStringLiteral("total"), 1172}, {QStringLiteral("serviceSteps"), 1041},
                                  {QStringLiteral("period"), QJsonArray{accepted, walkedHere}}};
            file = {{QStringLiteral("user_id"), 42}, {QStringLiteral("keptAt"), clock->now().toSecsSinceEpoch() - 3 * 86400},
                    {QStringLiteral("steps"), QJsonArray{day}}, {QStringLiteral("walked"), QJsonArray()}};
            QVERIFY(Documents::write(keptFile(42), QJsonDocument(file).toJson()));
        }
        // 100 of the 131 were booked by an upload whose answer was lost.
        const QJsonObject held{{QStringLiteral("1200"), 1041}, {QStringLiteral("1430"), 100}, {QStringLiteral("1500"), 500}};
        const TestService::Reply calendar = TestService::Reply::json(
            {{QStringLiteral("rule"), 0},
             {QStringLiteral("info"), QJsonObject{{QStringLiteral("pace"), 1641}, {QStringLiteral("ds"), phone},
                                                  {QStringLiteral("hours"), held}}}});
        if (calendarFailsOnce)
            m_service.enqueueReply(QStringLiteral("calendar_day"), firstCalendar == QLatin1String("drop")
                                                                       ? reply(QStringLiteral("drop"))
                                                                       : TestService::Reply::json({{QStringLiteral("rule"), 0}}));
        m_service.setReply(QStringLiteral("calendar_day"), calendar);
        m_service.setReply(QStringLiteral("summary_day"), TestService::Reply::json({{QStringLiteral("rule"), 0}, {QStringLiteral("info"), QJsonObject()}}));
        m_service.setReply(QStringLiteral("upload_pace"), reply(QStringLiteral("ok")));
        signIn(0, 42);
        link.memberSignedIn(42);
        sync.loadThreeDayData();
        QTRY_VERIFY(!link.awaitsSummary());
        if (calendarFailsOnce) {
            QVERIFY(noUploadOnceAllIsAnswered());
            QVERIFY(Documents::exists(keptFile(42)));
            clock->advance(2s);
            sync.uploadAction();
        }
        QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));
        const auto calendars = m_service.requestsFor(QStringLiteral("calendar_day"));
        QCOMPARE(calendars.size(), calendarFailsOnce ? 2 : 1);
        QCOMPARE(calendars.last().field(QStringLiteral("day")), QStringLiteral("2026-12-14"));
        const QJsonObject sent = QJsonDocument::fromJson(decipherField(m_service.requestsFor(QStringLiteral("upload_pace")).first().field(QStringLiteral("paces"))).toUtf8()).object();
        QCOMPARE(sent.value(QStringLiteral("2026-12-14")).toObject().value(QStringLiteral("hours")).toObject(),
                 (QJsonObject{{QStringLiteral("1200"), 1041}, {QStringLiteral("1430"), 131}, {QStringLiteral("1500"), 500}}));
        QVERIFY(!Documents::exists(keptFile(42)));
        QVERIFY(!Documents::exists(QStringLiteral("unsentSteps.json")));
    }

    // A summary asked for before the member signed out and in again answers nobody: the new
    // session's store is built from its own summary, not from an older day arriving late.
    void aSummaryOfAnEndedSessionLandsNowhere()
    {
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        signIn(0, 42);
        link.memberSignedIn(42);
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        m_service.setReply(QStringLiteral("summary_day"),
                           summaryOfToday(StepManager::sourceTag(), {{QStringLiteral("1200"), 300}}).held());
        sync.loadThreeDayData();
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 1));

        signIn(0, 42);
        link.memberSignedIn(42);
        sync.resetForLogin();
        clock->advance(2s);
        m_service.setReply(QStringLiteral("summary_day"), summaryOfToday(StepManager::sourceTag(), {{QStringLiteral("1200"), 700}}));
        sync.loadThreeDayData();
        QTRY_VERIFY(!link.awaitsSummary());
        QCOMPARE(link.getTodayTotalNumber(), 700);
        m_service.sendDelayedNow();
        QVERIFY(QTest::qWaitFor([] { return begunRequests() == 0; }, 30000));
        QCOMPARE(link.getTodayTotalNumber(), 700);
    }

    // Two members take turns on one phone: B is signed out with 70 steps the service has not
    // accepted, D signs in, walks and is signed out too, then B signs in again. B's kept steps
    // waited for B: another member's sign-in removed them, and B's 70 never went up.
    void keptStepsArePerMember()
    {
        SyncOnTheDay on(QTime(18, 0));
        m_service.setReply(QStringLiteral("upload_pace"), reply(QStringLiteral("ok")));
        const auto signOut = [] { AppDelegate::instance().loginAgain(Notification{QStringLiteral("notification_loginAgain"), {}, {}}); };
        const auto signInAgain = [this, &clock = on.clock, &sync = on.sync](int userId, qint64 accepted) {
            clock->advance(2s);
            sync.resetForLogin();
            return signInWithToday(sync, userId, accepted);
        };
        QVERIFY(signInWithToday(on.sync, 42, 1056));
        walk("18:00:00", 70);
        signOut();
        QVERIFY(signInAgain(43, 300));
        walk("18:10:00", 20);
        signOut();
        m_service.clearRequests();
        QVERIFY(signInAgain(42, 1056));
        QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));
        const auto upload = m_service.requestsFor(QStringLiteral("upload_pace")).first();
        QCOMPARE(upload.field(QStringLiteral("user_id")), QStringLiteral("42"));
        QCOMPARE(uploadedToday(upload).second, qint64(1056 + 70));
        QVERIFY(Documents::exists(keptFile(43)));
    }

    // Signed out twice before the summary came, the member walked 300 steps in the first session
    // and 200 in the second: both are the service's to add, 1000 + 500, not the last session's alone.
    void stepsWalkedBeforeTwoSummariesAreBothKept()
    {
        SyncOnTheDay on(QTime(18, 0));
        auto &[clock, feedback, sync, link] = on;
        m_service.setReply(QStringLiteral("upload_pace"), reply(QStringLiteral("ok")));
        for (const char *at : {"18:00:00", "18:10:00"}) {
            signIn(0, 42);
            link.memberSignedIn(42);
            walk(at, at[3] == '0' ? 300 : 200);
            AppDelegate::instance().loginAgain(Notification{QStringLiteral("notification_loginAgain"), {}, {}});
        }
        QVERIFY(signInWithToday(sync, 42, 1000));
        QVERIFY(m_service.waitForRequests(QStringLiteral("upload_pace"), 1));
        QCOMPARE(uploadedToday(m_service.requestsFor(QStringLiteral("upload_pace")).first()).second, qint64(1000 + 500));
    }

    // The summary is dropped; the service answers another request of the member before the
    // backoff's next step: the summary is asked again then, not minutes later.
    void anAwaitedSummaryIsAskedAgainOnceTheServiceAnswersTheMember()
    {
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        signIn(0, 42);
        link.memberSignedIn(42);
        m_service.enqueueReply(QStringLiteral("summary_day"), reply(QStringLiteral("drop")));
        m_service.setReply(QStringLiteral("summary_day"), summaryOfToday(StepManager::sourceTag(), {{QStringLiteral("1200"), 2512}}));
        m_service.setReply(QStringLiteral("today_rank"), TestService::Reply::json({{QStringLiteral("rule"), 0}}));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.loadThreeDayData();
        // The drop is handled, and the backoff armed, before time moves.
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 1));
        clock->advance(1500ms); // past the summary's debounce, short of the backoff's 2 s
        APIClient::sharedClient()->requestPath({}, {{QStringLiteral("func"), QStringLiteral("today_rank")}},
                                               [](const ReplyValue &) {}, [](const APIError &) {});
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 2));
        QTRY_COMPARE(link.getTodayTotalNumber(), 2512);
    }

    // Between a binding's success and the return to the Me tab the phone must not count on.
    void aBindingStopsThePhoneCounterAtOnce()
    {
        signIn(0);
        PhoneCounterSwitch::setOff(false);
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(3, QStringLiteral("42"), QStringLiteral("xiaomi"))));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.bandingDeviceSucceed();
        QVERIFY(PhoneCounterSwitch::isOff());
    }

    void summaryIsDebouncedForOneSecond()
    {
        ScopedManualClock clock;
        signIn(0);
        m_service.setReply(QStringLiteral("summary_day"), reply(QStringLiteral("same")));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.loadThreeDayData();
        sync.loadThreeDayData();
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 1));
        clock->advance(1001ms);
        sync.loadThreeDayData();
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 2));
    }

    // The summary's retry backoff (2 s after the first failure) and its 1 s debounce wait on
    // the steady clock: the wall clock set back or forward an hour while they wait neither
    // stalls them nor cuts them short.
    void summaryBackoffAndDebounceOnTheSteadyClock_data()
    {
        addWallClockStepRows();
    }
    void summaryBackoffAndDebounceOnTheSteadyClock()
    {
        QFETCH(int, stepSeconds);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
        signIn(0);
        UtilDevice::sharedUtilDevice().memberSignedIn(42);
        Pedometer::instance().setStepCountingAvailable(true); // a failure asks for a collection first
        m_service.enqueueReply(QStringLiteral("summary_day"), reply(QStringLiteral("drop")));
        m_service.setReply(QStringLiteral("summary_day"), reply(QStringLiteral("same")));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.loadThreeDayData();
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 1));
        QTRY_VERIFY(feedback.events.contains(QStringLiteral("collect"))); // the backoff is armed
        clock->stepWallClock(std::chrono::seconds(stepSeconds));
        sync.loadThreeDayData(); // inside the debounce
        clock->advance(1999ms);
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 1));
        clock->advance(1ms);
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 2));
        QTRY_VERIFY(!UtilDevice::sharedUtilDevice().awaitsSummary());

        clock->stepWallClock(std::chrono::seconds(-stepSeconds));
        sync.loadThreeDayData();
        clock->advance(1001ms);
        sync.loadThreeDayData();
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 3));
    }

    void cloudRefreshAtMostEveryFiveSeconds()
    {
        ScopedManualClock clock;
        signIn(7);
        m_service.setReply(QStringLiteral("pull_data"), TestService::Reply::json({{QStringLiteral("code"), 1}}));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.checkXiaoMiOrMisfitBanding();
        clock->advance(3s);
        sync.checkXiaoMiOrMisfitBanding();
        QVERIFY(m_service.waitForRequests(QStringLiteral("pull_data"), 1));
        QCOMPARE(feedback.events.count(QStringLiteral("start 7")), 1);
        QVERIFY(sync.isCheck());
        clock->advance(2001ms);
        sync.checkXiaoMiOrMisfitBanding();
        QVERIFY(m_service.waitForRequests(QStringLiteral("pull_data"), 2));
    }

    void anUnbindingIgnoresTheCloudSummary()
    {
        ScopedManualClock clock;
        signIn(7);
        m_service.setReply(QStringLiteral("summary_day"), reply(QStringLiteral("differ")));
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.deleteDeviceSucceed();
        QCOMPARE(feedback.events, (QStringList{"stop 10 no change", "stop 7 no change", "collect"}));
        sync.loadThreeDayData();
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 1)); // answered, and handled
        QCOMPARE(UtilDevice::sharedUtilDevice().getTodayTotalNumber(), 0);
    }

    void ownBandSyncEndsOnlyWhenItBegan()
    {
        signIn(0);
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        sync.equipmentDataUpdateDone();
        QVERIFY(!feedback.events.contains(QStringLiteral("band success")));
        sync.equipmentDataUpdateBegin();
        QVERIFY(sync.isEquipment());
        sync.equipmentDataUpdateFailed();
        sync.equipmentDataUpdateFailed();
        QCOMPARE(feedback.events.count(QStringLiteral("band failed")), 1);
        sync.equipmentDataUpdateBegin();
        sync.equipmentDataUpdateDone();
        QCOMPARE(feedback.events.count(QStringLiteral("band success")), 1);
        QVERIFY(!sync.isEquipment());
    }

    void todayTotalIsWrittenForTheWidget()
    {
        ScopedManualClock clock;
        signIn(1);
        addSteps(QStringLiteral("2026-12-14"), 321);
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        // Where the widget's file is written, and how often.
        QStringList writers;
        BackgroundWork::setProbe([&writers](QLatin1StringView label) {
            if (label == BackgroundWork::kWriteLabel)
                writers << QStringLiteral("writer");
        });
        const auto noProbe = qScopeGuard([] { BackgroundWork::setProbe({}); });
        sync.updateTodayExtension();
        // Read back as the widget does: from the file, in its own settings object, at the
        // latest a write gap later (the sign-in may have just written the file).
        const auto shared = [] {
            BackgroundWork::waitForDone();
            return QSettings(Settings::group().filePath(), QSettings::IniFormat).value(QStringLiteral("MyNumberKey"));
        };
        clock->advance(Settings::kGroupWriteGap);
        QCOMPARE(shared().toInt(), 321);

        // Walking, the totals of a gap go into one write at its end, made on the writing
        // thread; the last one is kept.
        const auto total = [] { return int(UtilDevice::sharedUtilDevice().getTodayTotalNumber()); };
        // The file's own text: a reader's cache may not see a rewrite of the same size at once.
        const auto written = [] {
            BackgroundWork::waitForDone();
            QFile file(Settings::group().filePath());
            if (!file.open(QIODevice::ReadOnly))
                return -1;
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (line.startsWith("MyNumberKey="))
                    return line.mid(12).toInt();
            }
            return -1;
        };
        int minute = 0;
        const auto walk = [&sync, &minute] {
            ++minute;
            const QString start = QStringLiteral("2026-12-14 09:%1:00").arg(minute, 2, 10, QLatin1Char('0'));
            const QString end = QStringLiteral("2026-12-14 09:%1:30").arg(minute, 2, 10, QLatin1Char('0'));
            UtilDevice::sharedUtilDevice().addStepPeriodWithStartTime(start, end, 10, QStringLiteral("ZRT-1"));
            sync.updateTodayExtension();
        };
        clock->advance(Settings::kGroupWriteGap);
        writers.clear();
        walk();
        const int first = total();
        QCOMPARE(written(), first); // the gap after the last write is over
        QCOMPARE(writers, QStringList{QStringLiteral("writer")});
        // Twenty changes over two gaps: a write at the end of each, not twenty.
        int atGapEnd = 0;
        for (int step = 0; step < 20; ++step) {
            walk();
            if (step == 9)
                atGapEnd = total();
            if (step < 19)
                clock->advance(Settings::kGroupWriteGap / 10);
        }
        QVERIFY(total() > atGapEnd);
        QCOMPARE(Settings::group().intValue(QStringLiteral("MyNumberKey")), total());
        QCOMPARE(written(), atGapEnd);
        QCOMPARE(writers.size(), 2);
        clock->advance(Settings::kGroupWriteGap / 10);
        QCOMPARE(written(), total());
        QCOMPARE(writers.size(), 3);

        // As the app goes to the background, and as it ends, the count waiting for its gap is
        // written at once.
        AppDelegate &app = AppDelegate::instance();
        for (const auto leave : {&AppDelegate::applicationDidEnterBackground, &AppDelegate::applicationWillTerminate}) {
            const int before = total();
            walk();
            walk();
            QCOMPARE(written(), before);
            (app.*leave)();
            QCOMPARE(written(), total());
        }
        AppLifecycle::instance().expireBackgroundTasks(); // the background's task ends as the system ends it
        QCoreApplication::sendPostedEvents();

        // Signed out, at once, the steps still counted are nobody's: the widget gets no count,
        // and a count waiting in the gap or the writer's queue never lands after that.
        walk();
        walk();
        AppDelegate::instance().setUserInfo(nullptr);
        QVERIFY(!shared().isValid());
        addSteps(QStringLiteral("2026-12-14"), 400);
        sync.updateTodayExtension();
        clock->advance(Settings::kGroupWriteGap);
        QVERIFY(!shared().isValid());
    }

    // While the start holds the writes (until its first frame), the widget's count is not
    // set, nor the file shared with the widget read: once they are released, the count of
    // that moment is set, once however many steps asked for it.
    void theWidgetsCountWaitsForTheHeldWrites()
    {
        ScopedManualClock clock;
        signIn(1);
        addSteps(QStringLiteral("2026-12-14"), 321);
        RecordingFeedback feedback;
        StepSyncController sync(&feedback);
        Settings::reset();
        Settings::holdWrites();
        auto release = qScopeGuard([] { Settings::releaseWrites(); });
        sync.updateTodayExtension();
        addSteps(QStringLiteral("2026-12-14"), 400);
        sync.updateTodayExtension();
        QVERIFY(!Settings::group().contains(QStringLiteral("MyNumberKey")));
        release.dismiss();
        Settings::releaseWrites();
        QCOMPARE(Settings::group().value(QStringLiteral("MyNumberKey")).toInt(),
                 int(UtilDevice::sharedUtilDevice().getTodayTotalNumber()));
    }

    void serviceDayKeyIsTheDevicesDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("key");
        // 17:00 in UTC is past UTC+8's midnight, and still the device's 14th, as the store keeps it.
        QTest::newRow("UTC 17:00") << QByteArray("UTC") << QStringLiteral("2026-12-14");
        QTest::newRow("Shanghai 17:00") << QByteArray("Asia/Shanghai") << QStringLiteral("2026-12-14");
    }
    void serviceDayKeyIsTheDevicesDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, key);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(17, 0), QTimeZone(zone)), QTimeZone(zone));
        QCOMPARE(ServiceDays::dayKey(QDateTime(QDate(2026, 12, 14), QTime(17, 0), QTimeZone(zone))), key);
    }

private:
    // An upload, if the summary called for one, was begun within its answer: once every
    // request the client began has been answered, the service has seen all there was to see.
    bool noUploadOnceAllIsAnswered()
    {
        return QTest::qWaitFor([] { return begunRequests() == 0; }, 30000)
            && m_service.requestsFor(QStringLiteral("upload_pace")).isEmpty();
    }

    TestEnv m_env;
    TestService m_service;
};

KORVANE_TEST_MAIN(TestStepSyncController)
#include "tst_stepsynccontroller.moc"
