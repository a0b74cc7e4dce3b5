#include "shell/app/appharness.h"

#include "me/tab/meviewcontroller.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "platform/ui/toast.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/personinfoviewcontroller.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "shell/ui/loadingview.h"
#include "steps/device/utildevice.h"
#include "support/fingertap.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QLabel>
#include <QLineEdit>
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

        bool open()
        {
            if (!service.start())
                return false;
            setTestConfig(service.baseUrl());
            Harness::signIn(1, QStringLiteral("tok"));
            Harness::app().setUpDataString(UtilDevice::sharedUtilDevice().getPedometerDataForServer());
            harness.lifecycle.launch();
            harness.settle();
            GWTabBarController *tabs = Harness::app().tabBarController();
            me = tabs ? qobject_cast<NavigationController *>(tabs->viewControllers().value(3)) : nullptr;
            return me && !Harness::presentedLogin();
        }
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
        QPointer<AccountAndSecurityViewController> screen = new AccountAndSecurityViewController;
        f.me->pushViewController(screen, false);
        f.harness.settle();
        Timer *refresh = Harness::app().refreshTimer();
        Timer *counter = Harness::app().timer();
        QVERIFY(refresh && counter);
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
        QVERIFY(!widget.contains(QStringLiteral("MyNumberKey")));
    }

    void refusedSavePresentsTheLaunchLogin()
    {
        Fixture f;
        QVERIFY(f.open());
        f.service.setReply(QStringLiteral("update_userInfo"), Reply::json({{"code", 0}, {"msg", "no"}}));
        auto *editor = new PersonInfoViewController;
        f.me->pushViewController(editor, false);
        f.harness.settle();
        editor->findChild<QLineEdit *>(QStringLiteral("nicknameField"))->setText(QStringLiteral("walker"));
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(f.replied(QStringLiteral("update_userInfo")));
        QCOMPARE(f.notice(), QStringLiteral("验证码错误"));
        QTRY_VERIFY(Harness::presentedLogin());
        QVERIFY(Harness::presentedLogin()->isLaunch());
        QVERIFY(Harness::app().userInfo()); // the member record is unchanged
        QCOMPARE(f.me->topViewController(), editor); // the editor stays under the login screen
    }
};

KORVANE_TEST_MAIN(TestAccountApp)
#include "tst_accountapp.moc"
