/*
 * Runs the whole app against a local test service and follows a member from the account screens to
 * the login screen. A test creates a Fixture, scripts the service's replies, opens a screen on the
 * fourth tab's navigation stack and taps its button. Results are then read from the toast, the
 * member record, the stack and the presented login screen. The app delegate, step store and
 * settings are reached through shared instances, so a test has to set up the state it depends on
 * before it acts.
 */
#include "shell/app/appharness.h"

#include "me/tab/meviewcontroller.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "platform/ui/toast.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/personinfoviewcontroller.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "shell/ui/loadingview.h"
#include "platform/clock.h"
#include "platform/ui/alertview.h"
#include "shell/client/apiclient.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"
#include "steps/sync/stepsynccontroller.h"
#include "support/fingertap.h"
#include "support/servicefigures.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>

using Reply = TestService::Reply;

/// The account screens inside the running app: logout and a refused profile save
/// bring the login screen up.
class TestAccountApp : public QObject
{
    Q_OBJECT
private:
    struct Fixture {
        Harness harness;
        TestService service;
        NavigationController *me = nullptr;

        // Brings the app up signed in. Returns false if the service cannot start, if the fourth
        // tab root is not a navigation controller, or if a login screen is already showing. Tests
        // wrap it in QVERIFY because their later steps use me unchecked.
        bool open()
        {
            if (!service.start())
                return false;
            // The app needs the service's address before launch, so that its first requests
            // already go there.
            setTestConfig(service.baseUrl());
            Harness::signIn(1, QStringLiteral("tok"));
            Harness::app().setUpDataString(UtilDevice::sharedUtilDevice().getPedometerDataForServer());
            harness.lifecycle.launch();
            harness.settle();
            GWTabBarController *tabs = Harness::app().tabBarController();
            // value(3) gives null for a shorter list and qobject_cast gives null for another type,
            // so both cases end as a failed open() and not a crash.
            me = tabs ? qobject_cast<NavigationController *>(tabs->viewControllers().value(3)) : nullptr;
            return me && !Harness::presentedLogin();
        }
        // Waits until a request for func has arrived and no loading view is left on the window.
        // The request is part of the condition because the window may have no loading view before
        // the request goes out either, and the wait would then end at once.
        bool replied(const QString &func)
        {
            return TestWait::until([&] {
                harness.settle();
                return !service.requestsFor(func).isEmpty() && LoadingView::onWindow(Harness::app().window()).isEmpty();
            });
        }
        QString notice() const
        {
            Toast *toast = Toast::current(Harness::app().window());
            return toast ? toast->text() : QString();
        }
    };

private Q_SLOTS:
    void logoutPausesTimersPresentsLoginAndPops()
    {
        Fixture f;
        QVERIFY(f.open());
        f.service.setReply(QStringLiteral("logout"), Reply::json({{"code", 1}}));
        // QPointer turns null when the popped screen is deleted, which is what the check near the
        // end waits for.
        QPointer<AccountAndSecurityViewController> screen = new AccountAndSecurityViewController;
        f.me->pushViewController(screen, false);
        f.harness.settle();
        Timer *refresh = Harness::app().refreshTimer();
        Timer *counter = Harness::app().timer();
        QVERIFY(refresh && counter);
        // The refresh timer is set going first, since a timer already paused would pass the later
        // isPaused() check without the logout doing anything.
        refresh->fireDateNow();
        QVERIFY(!refresh->isPaused());

        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("loginOutBtn")), Qt::LeftButton);
        QVERIFY(f.replied(QStringLiteral("logout")));
        QCOMPARE(f.notice(), QStringLiteral("退出成功！"));
        QVERIFY(!Harness::app().userInfo());
        QVERIFY(refresh->isPaused());
        QVERIFY(counter->isPaused());
        QTRY_VERIFY(Harness::presentedLogin());
        QCOMPARE(Harness::presentedLogin()->toTabIndex(), 0);
        f.harness.settle();
        QTRY_VERIFY(!screen); // popped once the login screen is up
        QCOMPARE(f.me->viewControllers().size(), 1);
    }

    void signOutLeavesNothingOfTheMember()
    {
        // The tab roots factory is set between creating the fixture and calling open(), because
        // the launch inside open() is what builds the tabs.
        Fixture f;
        // The real Me tab as the fourth tab root.
        Harness::app().setTabRootsFactory([] {
            return QList<ViewController *>{new FakeWalkingViewController, new ViewController, new ViewController,
                                           new MeViewController};
        });
        QVERIFY(f.open());
        f.service.setReply(QStringLiteral("logout"), Reply::json({{"code", 1}}));
        auto member = std::make_shared<UserInfo>(*Harness::app().userInfo());
        member->setName(QStringLiteral("张三"));
        member->setCompanyName(QStringLiteral("示例机构"));
        member->setGroupName(QStringLiteral("一组"));
        member->setHeight(172);
        member->setWeight(65);
        member->setGoal(8000);
        member->setBirthDay(QStringLiteral("1990-05-01"));
        Harness::app().setUserInfo(member);
        Settings::group().setInt(QStringLiteral("MyNumberKey"), 4321); // as the home screen writes it
        GWTabBarController *tabs = Harness::app().tabBarController();
        tabs->setSelectedIndex(3);
        f.harness.settle();
        auto *me = qobject_cast<MeViewController *>(f.me->viewControllers().first());
        QVERIFY(me);
        const auto shown = [me](const char *name) { return me->findChild<QLabel *>(QLatin1String(name))->text(); };
        // The notification makes the Me screen reload its labels. Seeing the name and height here
        // shows that they were filled, so the blanks found after the logout are values that were
        // really cleared.
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_profile_update"));
        QCOMPARE(shown("name"), QStringLiteral("张三"));
        QCOMPARE(shown("height"), QStringLiteral("172cm"));

        auto *screen = new AccountAndSecurityViewController;
        f.me->pushViewController(screen, false);
        f.harness.settle();
        FINGER_TAP(screen->findChild<QPushButton *>(QStringLiteral("loginOutBtn")));
        QVERIFY(f.replied(QStringLiteral("logout")));
        QTRY_VERIFY(Harness::presentedLogin());
        f.harness.settle();
        // Cancelling uncovers the Me screen, which has to show the signed-out state without anyone
        // signing in again.
        FINGER_TAP(Harness::presentedLogin()->findChild<QPushButton *>(QStringLiteral("cancelButton")));
        QTRY_VERIFY(!Harness::presentedLogin());
        f.harness.settle();
        QCOMPARE(f.me->topViewController(), me);
        for (const char *name : {"name", "company", "department"})
            QVERIFY2(shown(name).isEmpty(), name);
        for (const char *name : {"height", "weight", "target", "age"})
            QCOMPARE(shown(name), QStringLiteral("--"));
        QCOMPARE(shown("percentLabel"), QStringLiteral("0%"));
        QCOMPARE(shown("scrore"), QStringLiteral("0积分"));
        // The widget is left with nobody: no step source and no count.
        Settings &widget = Settings::group();
        QCOMPARE(widget.intValue(QStringLiteral("deviceType")), 0);
        // The key itself has to be gone, not set to zero, so the test asks contains() and does not
        // read the number.
        QVERIFY(!widget.contains(QStringLiteral("MyNumberKey")));
    }

    // A confirmed sign-out meets a login the service has ended (its token refused, by the last
    // upload or by the logout itself), or its logout is answered after the wait for it ran out:
    // an answer that says the login is over signs the member out to the login screen with every
    // step kept for their next sign-in; a late refusal leaves them signed in with their steps.
    void aSignOutEndsWhenTheServiceSaysTheLoginIsOver_data()
    {
        QTest::addColumn<QJsonObject>("upload");
        QTest::addColumn<QJsonObject>("logout");
        QTest::addColumn<bool>("late");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("signedOut");
        const QJsonObject accepted{{"code", 1}};
        // rule 1 marks the login as over. The last row also answers code 0 but without a rule, and
        // there the member stays signed in. The msg given here is the toast text that the rows
        // using this answer expect.
        const QJsonObject ended{{"code", 0}, {"rule", 1}, {"msg", "登录已失效"}};
        QTest::newRow("the logout's token refused") << accepted << ended << false << "登录已失效" << true;
        QTest::newRow("the last upload's token refused") << ended << accepted << false << "登录已失效" << true;
        QTest::newRow("accepted after the wait") << accepted << accepted << true << "退出成功！" << true;
        QTest::newRow("the token refused after the wait") << accepted << ended << true << "登录已失效" << true;
        QTest::newRow("refused after the wait") << accepted << QJsonObject{{"code", 0}} << true << "退出失败,请重试" << false;
    }
    // Records 500 steps, signs out with the row's answers and then looks for the steps. The
    // refused row finds them still counted; the others sign in again and expect 500, whether the
    // figure comes from the service or from what was kept.
    void aSignOutEndsWhenTheServiceSaysTheLoginIsOver()
    {
        QFETCH(QJsonObject, upload);
        QFETCH(QJsonObject, logout);
        QFETCH(bool, late);
        QFETCH(QString, notice);
        QFETCH(bool, signedOut);
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        link.setPedometerData({}); // what earlier tests left in memory
        Fixture f;
        QVERIFY(f.open());
        StepSyncFeedback feedback;
        StepSyncController sync(&feedback);
        // The controller has to follow upload requests before the tap, since the sign-out uploads
        // waiting steps ahead of its logout request.
        sync.followUploadRequests();
        const QDateTime walked = Clock::current()->now();
        const QString at = walked.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        serviceHoldsNothing();
        link.addStepPeriodWithStartTime(at, at, 500, StepManager::sourceTag());
        f.service.setReply(QStringLiteral("upload_pace"), Reply::json(upload));
        f.service.setReply(QStringLiteral("logout"), late ? Reply::json(logout).held() : Reply::json(logout));
        QPointer<AccountAndSecurityViewController> screen = new AccountAndSecurityViewController;
        f.me->pushViewController(screen, false);
        f.harness.settle();
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("loginOutBtn")), Qt::LeftButton);
        // The tap brings up a question here, and the sign-out goes on only once it is answered.
        // Index 1 is the button that confirms.
        auto *question = Harness::app().window()->findChild<AlertView *>(QStringLiteral("logoutConfirmation"));
        QVERIFY(question);
        question->dismissWithClickedButtonIndex(1);
        const auto settledUntil = [&f](const std::function<bool()> &done) {
            return TestWait::until([&] {
                f.harness.settle();
                return done();
            });
        };
        if (late) {
            // The request has to reach the service before the clock moves, or the five seconds
            // could pass before the wait for the answer has begun.
            QVERIFY(settledUntil([&] { return !f.service.requestsFor(QStringLiteral("logout")).isEmpty(); }));
            f.harness.clock->advance(5s);
            QCOMPARE(f.notice(), QStringLiteral("退出失败,请重试"));
            QVERIFY(Harness::app().userInfo());
            // The spy is created after the wait ran out, so it counts only the late answer. The
            // refused row depends on it: its notice is the same before and after the answer and
            // cannot show that the answer was handled.
            QSignalSpy answered(APIClient::sharedClient(), &APIClient::memberReplied);
            f.service.sendDelayedNow();
            QVERIFY(settledUntil([&] { return !answered.isEmpty(); }));
        } else {
            QVERIFY(settledUntil([] { return !Harness::app().userInfo(); }));
        }
        QCOMPARE(f.notice(), notice);
        QCOMPARE(!Harness::app().userInfo(), signedOut);
        if (!signedOut) {
            QCOMPARE(link.getTodayTotalNumber(), 500);
            QVERIFY(screen);
            return;
        }
        QTRY_VERIFY(Harness::presentedLogin());
        f.harness.settle();
        QTRY_VERIFY(!screen);
        const bool uploadTaken = upload.value(QStringLiteral("code")).toInt() == 1;
        if (!uploadTaken) // no logout goes once the upload found the login over
            QVERIFY(f.service.requestsFor(QStringLiteral("logout")).isEmpty());

        // The member signs in again: the steps the service did not take were kept for them.
        Harness::signIn(1, QStringLiteral("tok"));
        link.memberSignedIn(10001);
        sync.resetForLogin();
        QJsonObject info;
        // After an accepted upload the service reports the 500 steps itself; otherwise the summary
        // is empty and the total can only come from the kept steps. Counting both sources would
        // give 1000, and losing the steps would give 0.
        if (uploadTaken) {
            // Finds the end of the running half hour. At 10:10:00 the day is 36600 seconds old and
            // 36600 % 1800 is 600, so 1200 seconds are added and the key is 1030. Exactly 10:30:00
            // gives 1100, and times from 23:30 on wrap round to 0000.
            const QString halfHour = walked.time().addSecs(30 * 60 - walked.time().msecsSinceStartOfDay() / 1000 % (30 * 60)).toString(QStringLiteral("HHmm"));
            info.insert(walked.toString(QStringLiteral("yyyy-MM-dd")),
                        QJsonObject{{"ds", StepManager::sourceTag()}, {"pace", 500}, {"upload_time", walked.toSecsSinceEpoch()},
                                    {"hours", QJsonObject{{halfHour, 500}}}});
        }
        f.service.setReply(QStringLiteral("summary_day"), Reply::json({{"rule", 0}, {"info", info}}));
        sync.loadThreeDayData();
        QVERIFY(settledUntil([&] { return !link.awaitsSummary(); }));
        QCOMPARE(link.getTodayTotalNumber(), 500);
    }

    void refusedSavePresentsTheLaunchLogin()
    {
        Fixture f;
        QVERIFY(f.open());
        // The reply's msg differs from the toast expected below, so the service's own wording is
        // not what the member sees.
        f.service.setReply(QStringLiteral("update_userInfo"), Reply::json({{"code", 0}, {"msg", "no"}}));
        auto *editor = new PersonInfoViewController;
        f.me->pushViewController(editor, false);
        f.harness.settle();
        editor->findChild<QLineEdit *>(QStringLiteral("nicknameField"))->setText(QStringLiteral("walker"));
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(f.replied(QStringLiteral("update_userInfo")));
        QCOMPARE(f.notice(), QStringLiteral("验证码错误"));
        QTRY_VERIFY(Harness::presentedLogin());
        // Unlike after a logout, the login screen is the launch kind and the member stays signed
        // in behind it.
        QVERIFY(Harness::presentedLogin()->isLaunch());
        QVERIFY(Harness::app().userInfo()); // the member record is unchanged
        QCOMPARE(f.me->topViewController(), editor); // the editor stays under the login screen
    }
};

KORVANE_TEST_MAIN(TestAccountApp)
#include "tst_accountapp.moc"
