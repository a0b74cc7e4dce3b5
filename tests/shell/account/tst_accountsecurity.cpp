#include "platform/clock.h"
#include "support/manualclock.h"
#include "platform/documents.h"
#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/progresshud.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/accountforms.h"
#include "shell/account/accountsignout.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/models/userinfo.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"
#include "steps/sync/stepsynccontroller.h"
#include "support/servicefigures.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/begunrequests.h"
#include "support/testmain.h"

#include "screenfixture.h"

#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>

using Reply = TestService::Reply;
using namespace std::chrono_literals;

/// The account and security screen and logout's local sign-out.
class TestAccountSecurity : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;

    void signIn(int deviceType, const QString &phone = QStringLiteral("13812345678"))
    {
        signInWalker(phone, deviceType);
    }
    /// Waits 50 ms of real time for @p ended, and on until every request the app has begun is
    /// one the service keeps back: true when it ended. The test's clock may move only then, or a
    /// loopback answer slow on a busy machine would come after the app's bound.
    template<typename Ended>
    static bool waitForKeptBackAnswers(ScreenFixture &f, Ended ended)
    {
        if (QTest::qWaitFor(ended, 50))
            return true;
        static_cast<void>(TestWait::until([&] { return ended() || begunRequests() <= f.service.keptBack(); }));
        return ended();
    }
    /// Nothing waits for upload: the day map equals what the service accepted last.
    void nothingWaiting()
    {
        AppDelegate::instance().setUpDataString(UtilDevice::sharedUtilDevice().getPedometerDataForServer());
    }
    void leaveTraces()
    {
        Settings &s = Settings::standard();
        s.setValue(QStringLiteral("getTodayDate"), 1);
        s.setValue(QStringLiteral("dailyDateOncePerDay"), 1);
        s.setValue(QStringLiteral("keyPushDeviceToken"), QStringLiteral("abc"));
        s.setValue(QStringLiteral("com.tessaly.korvane.account"), QStringLiteral("walker"));
        QVERIFY(AccountForms::rememberPassword(QStringLiteral("secret1")));
        QVERIFY(Documents::write(QStringLiteral("DeviceInfo.plist"), "[]"));
        QVERIFY(Documents::write(QStringLiteral("pedometerInfo.plist"), "{}"));
        QVERIFY(ZRTcacheUntil::shareCaheUntil().writeObject(QVariantMap{{"k", 1}}, QStringLiteral("sportWeek.plist")));
        StepManager::sharedManager().setTodayStep(1234);
    }

    /// Phone steps now.
    static void walkNow(qint64 steps)
    {
        const QString now = Clock::current()->now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        serviceHoldsNothing();
        UtilDevice::sharedUtilDevice().addStepPeriodWithStartTime(now, now, steps, StepManager::sourceTag());
    }
    /// A finger on the button titled @p title of the alert on the window.
    static void tapAlertButton(ScreenFixture &f, const QString &title)
    {
        QPushButton *button = nullptr;
        for (auto *alert : f.window.findChildren<AlertView *>())
            for (auto *b : alert->findChildren<QPushButton *>())
                if (b->isVisible() && b->text() == title)
                    button = b;
        QVERIFY2(button, qPrintable(title));
        const QPoint at = button->mapTo(&f.window, button->rect().center());
        QWidget *hit = f.window.childAt(at);
        QVERIFY2(hit && (hit == button || button->isAncestorOf(hit)), qPrintable(title));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&f.window, at));
    }

private Q_SLOTS:
    void init()
    {
        m_env.resetData();
        UtilDevice::sharedUtilDevice().setPedometerData({});
        AppDelegate::instance().setUpDataString({});
    }

    void boundMarkNeedsElevenCharacters_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("bound");
        QTest::newRow("11") << "13812345678" << true;
        QTest::newRow("10") << "1381234567" << false;
        QTest::newRow("12") << "138123456789" << false;
        QTest::newRow("none") << "" << false;
    }
    void boundMarkNeedsElevenCharacters()
    {
        QFETCH(QString, phone);
        QFETCH(bool, bound);
        ScreenFixture f;
        QVERIFY(f.start());
        signIn(1, phone);
        f.open(new AccountAndSecurityViewController);
        QCOMPARE(f.child<QLabel>("accountLabel")->text(), QStringLiteral("walker"));
        QCOMPARE(f.child<QLabel>("bundlingLabel")->isVisible(), bound);
        // The account row is a row like the others: across the screen, titled in their font,
        // its value in the size the profile's values take.
        auto *accountRow = f.child<QWidget>("accountRow");
        auto *accountTitle = f.child<QLabel>("accountTitle");
        auto *phoneRow = f.child<QPushButton>("bundingPhoneBtn");
        accountTitle->ensurePolished();
        phoneRow->ensurePolished();
        QCOMPARE(accountRow->geometry(), phoneRow->geometry().translated(0, -50));
        QCOMPARE(accountTitle->x(), 20); // the rows' title margin
        QCOMPARE(accountTitle->font().pixelSize(), phoneRow->font().pixelSize());
        auto *account = f.child<QLabel>("accountLabel");
        account->ensurePolished();
        QCOMPARE(account->font().pixelSize(), 15);
        QVERIFY(accountRow->geometry().contains(account->geometry()));
        grabForEyes(&f.window, QStringLiteral("account-security"));
    }

    // The rows that open a screen (绑定手机, 修改密码) end in a chevron, and the values (已绑定
    // and the account's above it) stand in one column just left of it, at every width.
    void openingRowsShowAChevronAndValuesEndInOneColumn_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320") << QSize(320, 480);
        QTest::newRow("375") << QSize(375, 667);
        QTest::newRow("414") << QSize(414, 736);
    }
    void openingRowsShowAChevronAndValuesEndInOneColumn()
    {
        QFETCH(QSize, screen);
        ScreenFixture f;
        QVERIFY(f.start());
        f.window.setScreenSize(screen);
        signIn(1);
        f.open(new AccountAndSecurityViewController);
        QLabel *chevron = nullptr;
        for (const char *name : {"bundingPhoneBtn", "resetPasswordBtn"}) {
            auto *row = f.child<QPushButton>(name);
            chevron = row->findChild<QLabel *>();
            QVERIFY2(chevron && chevron->isVisible() && chevron->text() == QStringLiteral("›"), name);
            const QRect onRow = chevron->geometry();
            QVERIFY2(row->rect().contains(onRow), name);
            QVERIFY2(onRow.right() >= row->width() - 25, name); // at the row's right end
        }
        // Both values are right-aligned: each text ends at its frame's right end.
        auto *account = f.child<QLabel>("accountLabel");
        auto *bound = f.child<QLabel>("bundlingLabel");
        QVERIFY(bound->isVisible());
        QCOMPARE(account->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(bound->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        const auto rightEnd = [&f](QWidget *w) { return w->mapTo(&f.window, QPoint(w->width(), 0)).x(); };
        QCOMPARE(rightEnd(bound), rightEnd(account));
        QVERIFY(rightEnd(bound) <= chevron->mapTo(&f.window, QPoint(0, 0)).x());
        grabForEyes(&f.window, QStringLiteral("account-security-%1").arg(screen.width()));
    }

    void refusedLogoutChangesNothing()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        signIn(7);
        leaveTraces();
        f.service.setReply(QStringLiteral("logout"), Reply::json({{"code", 0}, {"msg", "x"}}));
        f.open(new AccountAndSecurityViewController);
        f.click("loginOutBtn"); // Xiaomi members are never asked
        QVERIFY(f.waitFor(QStringLiteral("logout")));
        const auto req = f.service.requestsFor("logout").first();
        QCOMPARE(req.field("user_id"), QStringLiteral("42"));
        QCOMPARE(req.field("vcode"), QStringLiteral("tok"));
        QCOMPARE(req.field("params"), QStringLiteral(""));
        QTRY_COMPARE(f.toast(), QStringLiteral("退出失败,请重试"));
        QVERIFY(AppDelegate::instance().userInfo());
        QVERIFY(Documents::exists(QStringLiteral("DeviceInfo.plist")));
    }

    void cacheWriteFailureKeepsTheMemberSignedIn()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        signIn(1);
        nothingWaiting();
        leaveTraces();
        // A folder where the three-day file goes: its write fails, the others still happen.
        QVERIFY(QDir().mkpath(Documents::path(QStringLiteral("threeDays.plist"))));
        f.service.setReply(QStringLiteral("logout"), Reply::json({{"code", 1}}));
        f.open(new AccountAndSecurityViewController);
        f.click("loginOutBtn");
        QVERIFY(f.waitFor(QStringLiteral("logout")));
        QTRY_COMPARE(f.toast(), QStringLiteral("退出失败"));
        QVERIFY(AppDelegate::instance().userInfo());
        QVERIFY(Documents::exists(UserInfo::archiveFileName()));
        QVERIFY(Settings::standard().contains(QStringLiteral("keyPushDeviceToken")));
        QVERIFY(Documents::exists(QStringLiteral("DeviceInfo.plist")));
        QCOMPARE(StepManager::sharedManager().todayStep(), 1234);
        QCOMPARE(ZRTcacheUntil::shareCaheUntil().objectFromFile(QStringLiteral("sportWeek.plist")).toMap().size(), 0);
    }

    void acceptedLogoutSignsOutInOrder()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        signIn(1);
        // Steps the service already has: nothing waits, but they are this member's.
        const QString now = Clock::current()->now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        serviceHoldsNothing();
        UtilDevice::sharedUtilDevice().addStepPeriodWithStartTime(now, now, 10, QStringLiteral("ZRT-370D9C01BAD9"));
        nothingWaiting();
        leaveTraces();
        f.service.setReply(QStringLiteral("logout"), Reply::json({{"code", 1}}));
        f.open(new AccountAndSecurityViewController);
        f.click("loginOutBtn");
        QVERIFY(f.waitFor(QStringLiteral("logout")));
        QTRY_COMPARE(f.toast(), QStringLiteral("退出成功！"));
        // Nothing of theirs is left to upload under the next member's id.
        QCOMPARE(UtilDevice::sharedUtilDevice().getPedometerDataForServer(), QStringLiteral("{}"));
        QVERIFY(AppDelegate::instance().upDataString().isNull());
        QVERIFY(!AppDelegate::instance().userInfo());
        QVERIFY(!Documents::exists(UserInfo::archiveFileName()));
        for (const char *key : {"getTodayDate", "dailyDateOncePerDay", "keyPushDeviceToken"})
            QVERIFY2(!Settings::standard().contains(QString::fromLatin1(key)), key);
        QVERIFY(!Documents::exists(QStringLiteral("DeviceInfo.plist")));
        QVERIFY(!Documents::exists(QStringLiteral("pedometerInfo.plist")));
        QCOMPARE(StepManager::sharedManager().todayStep(), 0);
        QCOMPARE(Settings::group().intValue(QStringLiteral("deviceType"), -1), 0);
        // The remembered name and password stay for the next login.
        QCOMPARE(Settings::standard().stringValue(QStringLiteral("com.tessaly.korvane.account")), QStringLiteral("walker"));
        QVERIFY(AccountForms::isRememberedPassword(QStringLiteral("secret1")));
    }

    void waitingDataAsksFirst()
    {
        ScopedManualClock clock;
        ScreenFixture f;
        QVERIFY(f.start());
        signIn(1);
        AppDelegate::instance().setUpDataString(QStringLiteral("{\"stale\":1}"));
        f.service.setReply(QStringLiteral("logout"), Reply::json({{"code", 0}}));
        int uploads = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notification_upload_pedometer_data"),
                                                        [&](const Notification &) { ++uploads; });
        RequestWatch watch;
        f.open(new AccountAndSecurityViewController);
        f.click("loginOutBtn");
        QCOMPARE(uploads, 1); // the upload starts before the member answers
        auto *alert = f.window.findChild<AlertView *>("logoutConfirmation");
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("您的数据还未上传完成,强制退出有可能会丢失数据,确定退出么?"));
        alert->dismissWithClickedButtonIndex(0);
        QCOMPARE(watch.begun(), 0);
        f.click("loginOutBtn");
        QCOMPARE(uploads, 2);
        f.window.findChild<AlertView *>("logoutConfirmation")->dismissWithClickedButtonIndex(1);
        QCOMPARE(uploads, 3); // and once more at the answer: what was walked while it was up goes too
        // Nothing here tells that upload's end: the logout goes when the wait for it runs out,
        // a few seconds on.
        clock->advance(5s);
        QVERIFY(f.waitFor(QStringLiteral("logout")));
    }

    // A confirmed sign-out whose last upload hangs, is skipped (the member's summary is still
    // awaited) or finds the network down: between 确定 and the login screen or the failure notice
    // the member waits 10 s at most, the overlay says what is under way, and what the service may
    // not hold waits for the member's next sign-in.
    void aSignOutIsBoundedAndKeepsWhatItCouldNotSend_data()
    {
        QTest::addColumn<QString>("upload");
        QTest::addColumn<QString>("logout");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("the upload hangs, the logout is accepted") << "hangs" << "accepted" << "退出成功！" << true;
        QTest::newRow("the summary awaited: no upload, the logout is accepted") << "skipped" << "accepted" << "退出成功！" << true;
        QTest::newRow("the network down") << "down" << "down" << "网络连接失败，请检查网络稍后重试" << false;
        QTest::newRow("nothing answers") << "hangs" << "hangs" << "退出失败,请重试" << false;
    }
    void aSignOutIsBoundedAndKeepsWhatItCouldNotSend()
    {
        QFETCH(QString, upload);
        QFETCH(QString, logout);
        QFETCH(QString, notice);
        QFETCH(bool, signedOut);
        ScopedManualClock clock;
        ScreenFixture f;
        QVERIFY(f.start());
        signIn(1);
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        if (upload == QLatin1String("skipped"))
            link.memberSignedIn(42);
        StepSyncFeedback feedback;
        StepSyncController sync(&feedback);
        sync.followUploadRequests();
        walkNow(500);
        const auto answer = [](const QString &kind) {
            return kind == QLatin1String("down") ? Reply::drop() : kind == QLatin1String("hangs") ? Reply::json({{"code", 1}}).held()
                                                                                                  : Reply::json({{"code", 1}});
        };
        f.service.setReply(QStringLiteral("upload_pace"), answer(upload));
        f.service.setReply(QStringLiteral("logout"), answer(logout));
        f.open(new AccountAndSecurityViewController);
        f.click("loginOutBtn");
        tapAlertButton(f, QStringLiteral("确定"));
        const QDateTime confirmed = clock->now();
        auto *overlay = f.window.findChild<ProgressHUD *>();
        QVERIFY(overlay);
        QCOMPARE(overlay->labelText(), upload == QLatin1String("skipped") ? QStringLiteral("正在退出登录…") : QStringLiteral("正在上传步数…"));
        for (const QSize screen : {QSize(320, 480), QSize(375, 667)}) {
            f.window.setScreenSize(screen);
            grabForEyes(&f.window, QStringLiteral("sign-out-%1-%2").arg(upload).arg(screen.width()));
        }
        // The member's time runs on while the service keeps silent.
        const auto ended = [&] { return !f.toast().isEmpty(); };
        while (!ended() && confirmed.msecsTo(clock->now()) < 20000) {
            if (!waitForKeptBackAnswers(f, ended))
                clock->advance(250ms);
        }
        QCOMPARE(f.toast(), notice);
        QVERIFY(confirmed.msecsTo(clock->now()) <= 10000);
        QCOMPARE(!AppDelegate::instance().userInfo(), signedOut);
        if (!signedOut) {
            QCOMPARE(link.getTodayTotalNumber(), 500); // nothing lost: the member is still signed in
            return;
        }
        // The same member signs in again: the 500 go up once, whether the hung upload was booked or not.
        signIn(1);
        link.memberSignedIn(42);
        sync.resetForLogin(); // as the home screen does at the sign-in, in the same turn
        const QString today = clock->now().toString(QStringLiteral("yyyy-MM-dd"));
        f.service.clearRequests();
        f.service.setReply(QStringLiteral("upload_pace"), Reply::json({{"code", 1}}));
        // The hung upload was booked: the service's day holds the 500 already.
        QJsonObject info;
        if (upload == QLatin1String("hangs"))
            info.insert(today, QJsonObject{{"ds", StepManager::sourceTag()}, {"pace", 500}, {"upload_time", 1765670000},
                                           {"hours", QJsonObject{{"0930", 500}}}});
        f.service.setReply(QStringLiteral("summary_day"), Reply::json({{"rule", 0}, {"info", info}}));
        clock->advance(2s);
        sync.loadThreeDayData();
        QTRY_VERIFY(!link.awaitsSummary());
        QCOMPARE(link.getTodayTotalNumber(), 500);
        QVERIFY(f.service.waitForRequests(QStringLiteral("upload_pace"), 1));
        QVERIFY(decipherField(f.service.requestsFor(QStringLiteral("upload_pace")).first().field(QStringLiteral("paces")))
                    .contains(today + QStringLiteral("\":{\"ds\"")));
    }

    // The wait after 确定 runs past midnight: the steps stay on the day they were walked, and the
    // member's next sign-in puts them there once, whether the hung upload was booked or not.
    void aSignOutAcrossMidnightKeepsTheDayTheyWereWalkedOn_data()
    {
        QTest::addColumn<bool>("booked");
        QTest::newRow("the hung upload not booked") << false;
        QTest::newRow("the hung upload booked") << true;
    }
    void aSignOutAcrossMidnightKeepsTheDayTheyWereWalkedOn()
    {
        QFETCH(bool, booked);
        const QTimeZone shanghai("Asia/Shanghai");
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 57), shanghai));
        ScreenFixture f;
        QVERIFY(f.start());
        signIn(1);
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        StepSyncFeedback feedback;
        StepSyncController sync(&feedback);
        sync.followUploadRequests();
        walkNow(500);
        f.service.setReply(QStringLiteral("upload_pace"), Reply::json({{"code", 1}}).held());
        f.service.setReply(QStringLiteral("logout"), Reply::json({{"code", 1}}));
        f.open(new AccountAndSecurityViewController);
        f.click("loginOutBtn");
        tapAlertButton(f, QStringLiteral("确定"));
        const auto ended = [&] { return !f.toast().isEmpty(); };
        for (int step = 0; step < 80 && !ended(); ++step) {
            if (!waitForKeptBackAnswers(f, ended))
                clock->advance(250ms);
        }
        QCOMPARE(f.toast(), QStringLiteral("退出成功！"));
        QCOMPARE(clock->now().toTimeZone(shanghai).date(), QDate(2026, 12, 15));

        clock->advance(8h);
        signIn(1);
        link.memberSignedIn(42);
        f.service.clearRequests();
        f.service.setReply(QStringLiteral("upload_pace"), Reply::json({{"code", 1}}));
        QJsonObject info;
        if (booked)
            info.insert(QStringLiteral("2026-12-14"), QJsonObject{{"ds", StepManager::sourceTag()}, {"pace", 500}, {"upload_time", 1765727997},
                                                              {"hours", QJsonObject{{"2400", 500}}}});
        f.service.setReply(QStringLiteral("summary_day"), Reply::json({{"rule", 0}, {"info", info}}));
        sync.resetForLogin();
        sync.loadThreeDayData();
        QTRY_VERIFY(!link.awaitsSummary());
        QCOMPARE(link.getTodayTotalNumber(), 0);
        QCOMPARE(link.getDateCurrentNumber(QDateTime(QDate(2026, 12, 14), QTime(12, 0), shanghai)), 500);
        QVERIFY(f.service.waitForRequests(QStringLiteral("upload_pace"), 1));
        const QString paces = decipherField(f.service.requestsFor(QStringLiteral("upload_pace")).first().field(QStringLiteral("paces")));
        QCOMPARE(paces, QStringLiteral("{\"2026-12-14\":{\"ds\":\"%1\",\"hours\":{\"2400\":500}}}").arg(StepManager::sourceTag()));
    }

    // The confirmed sign-out uploads what was walked while the question was up, and the logout
    // goes only once that upload has ended: a service that handled the logout first would refuse
    // the upload. However the upload ends, the member is not kept from signing out.
    void confirmedSignOutUploadsBeforeTheLogout_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("confirmAfterMs");
        QTest::newRow("accepted, confirmed at once") << "accepted" << 0;
        QTest::newRow("accepted, confirmed within the debounce") << "accepted" << 600;
        QTest::newRow("accepted, confirmed later") << "accepted" << 3000;
        QTest::newRow("refused") << "refused" << 600;
        QTest::newRow("connection dropped") << "dropped" << 600;
    }
    void confirmedSignOutUploadsBeforeTheLogout()
    {
        QFETCH(QString, answer);
        QFETCH(int, confirmAfterMs);
        ScopedManualClock clock;
        ScreenFixture f;
        QVERIFY(f.start());
        signIn(1);
        StepSyncFeedback feedback;
        StepSyncController sync(&feedback);
        sync.followUploadRequests();
        walkNow(500);
        // The question's own upload is answered at once; the last one after a while, so that a
        // logout sent beside it would reach the service first.
        f.service.enqueueReply(QStringLiteral("upload_pace"), Reply::json({{"code", 1}}));
        const Reply last = answer == QLatin1String("accepted") ? Reply::json({{"code", 1}})
                           : answer == QLatin1String("refused") ? Reply::json({{"code", 0}, {"msg", "稍后再试"}})
                                                                 : Reply::drop();
        f.service.setReply(QStringLiteral("upload_pace"), last.delayed(400ms));
        f.service.setReply(QStringLiteral("logout"), Reply::json({{"code", 0}}));
        QStringList arrivals;
        QString acceptedAtLogout;
        connect(&f.service, &TestService::requestReceived, this, [&](const TestService::Request &request) {
            arrivals << request.func();
            if (request.func() == QLatin1String("logout"))
                acceptedAtLogout = AppDelegate::instance().upDataString();
        });
        f.open(new AccountAndSecurityViewController);
        f.click("loginOutBtn");
        QTRY_COMPARE_WITH_TIMEOUT(AppDelegate::instance().upDataString(), UtilDevice::sharedUtilDevice().getPedometerDataForServer(), 20000);
        // Walked while the question is up, and confirmed then.
        clock->advance(std::chrono::milliseconds(confirmAfterMs));
        walkNow(18);
        const QString walked = UtilDevice::sharedUtilDevice().getPedometerDataForServer();
        tapAlertButton(f, QStringLiteral("确定"));
        QTRY_COMPARE_WITH_TIMEOUT(f.service.requestsFor(QStringLiteral("logout")).size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.loading(), 20000);
        QCOMPARE(arrivals, QStringList({"upload_pace", "upload_pace", "logout"}));
        const QList<TestService::Request> uploads = f.service.requestsFor(QStringLiteral("upload_pace"));
        QCOMPARE(decipherField(uploads.last().field(QStringLiteral("paces"))), walked);
        // The service had answered the upload before the logout came.
        if (answer == QLatin1String("accepted"))
            QCOMPARE(acceptedAtLogout, walked);
        QTRY_COMPARE_WITH_TIMEOUT(f.toast(), QStringLiteral("退出失败,请重试"), 20000);
    }
};

KORVANE_TEST_MAIN(TestAccountSecurity)
#include "tst_accountsecurity.moc"
