#include "home/walking/walkingviewcontroller.h"
#include "platform/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "platform/ui/alertview.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

class TestWalkingViewController : public QObject
{
    Q_OBJECT

    void signIn(int deviceType = 0, const QString &vcode = QStringLiteral("v123"))
    {
        auto member = std::make_shared<UserInfo>();
        member->setUserId(42);
        member->setVcode(vcode);
        member->setDeviceType(deviceType);
        AppDelegate::instance().setUserInfo(member);
    }

    /// Waits until @p func was asked @p count times, then a little longer so a further request would show.
    bool waitForRequests(const QString &func, int count)
    {
        const bool reached = QTest::qWaitFor([&] { return m_service.requestsFor(func).size() >= count; }, 5000);
        QTest::qWait(50);
        return reached && m_service.requestsFor(func).size() == count;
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
        AppDelegate::instance().setUserInfo(nullptr);
        m_service.clearRequests();
        m_window = std::make_unique<Window>();
        m_window->makeKeyAndVisible();
    }

    void cleanup()
    {
        m_window.reset();
        AppDelegate::instance().setUserInfo(nullptr);
        Pedometer::instance().setStepCountingAvailable(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void timersRunOnlyForAMember_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }

    void timersRunOnlyForAMember()
    {
        QFETCH(bool, signedIn);
        ScopedManualClock clock;
        if (signedIn)
            signIn();
        AppDelegate::instance().setIsShowToash(false);
        auto *screen = new WalkingViewController;
        m_window->setRootViewController(screen);
        QVERIFY(screen->refreshTimer() && screen->counterTimer());
        QCOMPARE(screen->refreshTimer()->interval(), 600s);
        QVERIFY(screen->refreshTimer()->isRepeating());
        QCOMPARE(screen->refreshTimer()->isPaused(), !signedIn);
        QCOMPARE(screen->counterTimer()->isPaused(), !signedIn);
        // Handed to the application delegate, which moves their fire dates.
        QCOMPARE(AppDelegate::instance().refreshTimer(), screen->refreshTimer());
        QCOMPARE(AppDelegate::instance().timer(), screen->counterTimer());
        QVERIFY(AppDelegate::instance().isShowToash());
    }

    void phoneCountingFollowsMemberSwitchAndCoprocessor_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("switchedOff");
        QTest::addColumn<bool>("coprocessor");
        QTest::addColumn<bool>("atLoad");
        QTest::addColumn<bool>("afterLogin");
        QTest::newRow("a member, no coprocessor") << true << false << false << true << true;
        QTest::newRow("nobody signed in: from the login on") << false << false << false << false << true;
        QTest::newRow("the phone counter switched off") << true << true << false << false << false;
        QTest::newRow("a coprocessor counts instead") << true << false << true << false << false;
    }
    void phoneCountingFollowsMemberSwitchAndCoprocessor()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, switchedOff);
        QFETCH(bool, coprocessor);
        QFETCH(bool, atLoad);
        QFETCH(bool, afterLogin);
        StepManager &manager = StepManager::sharedManager();
        manager.stopCounting();
        Pedometer::instance().setStepCountingAvailable(coprocessor);
        Settings::standard().setBool(QStringLiteral("mobileStepCounterOff"), switchedOff);
        if (signedIn)
            signIn();
        m_window->setRootViewController(new WalkingViewController);
        QCOMPARE(manager.isCounting(), atLoad);
        signIn();
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_login_success"));
        QCOMPARE(manager.isCounting(), afterLogin);
        manager.stopCounting();
    }

    void launchPushIsHandedOnWhenTheViewLoads_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out keeps it") << false;
        QTest::newRow("signed in takes it") << true;
    }

    void launchPushIsHandedOnWhenTheViewLoads()
    {
        QFETCH(bool, signedIn);
        if (signedIn)
            signIn();
        const QVariantMap payload{{QStringLiteral("type"), QStringLiteral("other")}};
        AppDelegate::instance().setRemoteNotification(payload);
        m_window->setRootViewController(new WalkingViewController);
        // The push handling takes the payload (and forgets it) only for a signed-in member.
        QCOMPARE(AppDelegate::instance().remoteNotification().isEmpty(), signedIn);
        AppDelegate::instance().setRemoteNotification({});
    }

    void uploadIsDebouncedForOneSecond()
    {
        ScopedManualClock clock;
        signIn();
        m_service.setReply(QStringLiteral("upload_pace"), TestService::Reply::json({{QStringLiteral("code"), 1}}));
        auto *screen = new WalkingViewController;
        m_window->setRootViewController(screen);
        screen->uploadAction();
        screen->uploadAction();
        QVERIFY(waitForRequests(QStringLiteral("upload_pace"), 1));
        const auto request = m_service.requestsFor(QStringLiteral("upload_pace")).first();
        QCOMPARE(request.field(QStringLiteral("user_id")), QStringLiteral("42"));
        QCOMPARE(request.field(QStringLiteral("vcode")), QStringLiteral("v123"));
        QCOMPARE(request.field(QStringLiteral("device")), QStringLiteral("1"));
        const QString dayMap = UtilDevice::sharedUtilDevice().getPedometerDataForServer();
        QCOMPARE(decipherField(request.field(QStringLiteral("paces"))), dayMap);
        QVERIFY(QTest::qWaitFor([&] { return AppDelegate::instance().upDataString() == dayMap; }, 2000));

        clock->advance(1s);
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_upload_pedometer_data"));
        QVERIFY(waitForRequests(QStringLiteral("upload_pace"), 2));
    }

    void refusedRankIsAskedThreeTimesMore()
    {
        signIn();
        m_service.setReply(QStringLiteral("today_rank"),
                           TestService::Reply::json({{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QStringLiteral("x")}}));
        auto *screen = new WalkingViewController;
        m_window->setRootViewController(screen);
        screen->loadTodayRankData();
        QVERIFY(waitForRequests(QStringLiteral("today_rank"), 4));

        m_service.clearRequests();
        const QJsonObject info{{QStringLiteral("group"), QJsonObject{{QStringLiteral("rank"), 3}}}};
        m_service.setReply(QStringLiteral("today_rank"),
                           TestService::Reply::json({{QStringLiteral("rule"), 0}, {QStringLiteral("info"), info}}));
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_login_success"));
        QVERIFY(waitForRequests(QStringLiteral("today_rank"), 1));
        QVERIFY(QTest::qWaitFor([&] { return screen->todayRank() == info; }, 2000));
    }

    void stepSourceCheck_data()
    {
        QTest::addColumn<bool>("coprocessor");
        QTest::addColumn<bool>("counterOff");
        QTest::addColumn<bool>("alert");
        QTest::newRow("nothing counts") << false << true << true;
        QTest::newRow("phone counter on") << false << false << false;
        QTest::newRow("coprocessor") << true << true << false;
    }

    void stepSourceCheck()
    {
        QFETCH(bool, coprocessor);
        QFETCH(bool, counterOff);
        QFETCH(bool, alert);
        Pedometer::instance().setStepCountingAvailable(coprocessor);
        Settings::standard().setBool(QStringLiteral("mobileStepCounterOff"), counterOff);
        auto *screen = new WalkingViewController;
        m_window->setRootViewController(screen);
        screen->checkEquipmentStepCount();
        const auto alerts = m_window->findChildren<AlertView *>();
        QCOMPARE(alerts.size(), alert ? 1 : 0);
        if (alert)
            QCOMPARE(alerts.first()->message(), QStringLiteral("无法计步，请开启手机计步或者绑定设备"));
    }

    void cloudRefreshAtMostEveryFiveSeconds()
    {
        ScopedManualClock clock;
        signIn(7);
        auto *screen = new WalkingViewController;
        QSignalSpy started(screen, &WalkingViewController::cloudRefreshStarted);
        screen->checkXiaoMiOrMisfitBanding();
        clock->advance(4s);
        screen->checkXiaoMiOrMisfitBanding();
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().first().toInt(), 7);
        clock->advance(1s);
        screen->checkXiaoMiOrMisfitBanding();
        QCOMPARE(started.size(), 2);
        delete screen;
    }

    void versionCheckNeedsALoginToken_data()
    {
        QTest::addColumn<QString>("vcode");
        QTest::addColumn<int>("secondsSinceUpdate");
        QTest::addColumn<int>("requests");
        QTest::newRow("never updated") << QStringLiteral("v1") << -1 << 1;
        QTest::newRow("updated yesterday") << QStringLiteral("v1") << 86400 << 1;
        QTest::newRow("updated an hour ago") << QStringLiteral("v1") << 3600 << 0;
        QTest::newRow("no token") << QString() << -1 << 0;
    }

    void versionCheckNeedsALoginToken()
    {
        QFETCH(QString, vcode);
        QFETCH(int, secondsSinceUpdate);
        QFETCH(int, requests);
        ScopedManualClock clock;
        signIn(0, vcode);
        if (secondsSinceUpdate >= 0)
            Settings::standard().setDate(QStringLiteral("updateTime"), clock->now().addSecs(-secondsSinceUpdate));
        m_service.setReply(QStringLiteral("check"), TestService::Reply::json({{QStringLiteral("rule"), 0}}));
        WalkingViewController screen;
        screen.checkVersion();
        QVERIFY(waitForRequests(QStringLiteral("check"), requests));
        if (requests)
            QCOMPARE(m_service.requestsFor(QStringLiteral("check")).first().field(QStringLiteral("type")),
                     QStringLiteral("1"));
    }

private:
    TestEnv m_env;
    TestService m_service;
    std::unique_ptr<Window> m_window;
};

QTEST_MAIN(TestWalkingViewController)
#include "tst_walkingviewcontroller.moc"
