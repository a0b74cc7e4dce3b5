#include "appharness.h"

#include "competitions/list/competitionsviewcontroller.h"
#include "competitions/models/matchinfo.h"
#include "competitions/ranking/rankingscreens.h"
#include "platform/clock.h"
#include "platform/ui/toast.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "shell/ui/loadingview.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"
#include "steps/store/keptsteps.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using Reply = TestService::Reply;

/// A reply that says the login is over, met by a list whose rows are read off the UI thread,
/// while the phone's counter writes the step store: the app signs the member out on the UI
/// thread (any state change that crossed threads would stop the test at its check), keeps
/// every step walked for their next sign-in and shows the login screen.
class TestReloginFromLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aLoginEndedOnAListSignsOutOnTheUiThread_data()
    {
        QTest::addColumn<bool>("ranking");
        QTest::newRow("比赛's list") << false;
        QTest::newRow("a competition's ranking") << true;
    }
    void aLoginEndedOnAListSignsOutOnTheUiThread()
    {
        QFETCH(bool, ranking);
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        link.setPedometerData({}); // what earlier tests left in memory
        Harness harness;
        TestService service;
        QVERIFY(service.start());
        setTestConfig(service.baseUrl());
        Harness::app().setTabRootsFactory([] {
            return QList<ViewController *>{new FakeWalkingViewController, new CompetitionsViewController,
                                           new ViewController, new ViewController};
        });
        Harness::signIn(1, QStringLiteral("tok"));
        Harness::app().setUpDataString(link.getPedometerDataForServer());
        harness.lifecycle.launch();
        harness.settle();
        QVERIFY(!Harness::presentedLogin());
        const Reply ended = Reply::json({{"rule", 1}, {"msg", "登录已过期"}, {"info", QJsonValue::Null}});
        service.setReply(QStringLiteral("match_list"),
                         ranking ? Reply::json({{"rule", 0}, {"msg", ""}, {"info", QJsonArray{}}}) : ended);

        // The phone's counter books and writes on the UI thread, as long as someone is signed in.
        qint64 walked = 0;
        const auto counterWrites = [&] {
            if (!Harness::app().userInfo())
                return;
            const QString at = Clock::current()->now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            link.addStepPeriodWithStartTime(at, at, 10, StepManager::sourceTag());
            link.savePedometerDataFile();
            walked += 10;
        };
        const auto settledUntil = [&](const std::function<bool()> &done) {
            return TestWait::until([&] {
                counterWrites();
                harness.settle();
                return done();
            });
        };
        counterWrites();
        GWTabBarController *tabs = Harness::app().tabBarController();
        QVERIFY(tabs);
        tabs->setSelectedIndex(1);
        if (ranking) {
            QVERIFY(settledUntil([&] {
                return !service.requestsFor(QStringLiteral("match_list")).isEmpty()
                       && LoadingView::onWindow(Harness::app().window()).isEmpty();
            }));
            service.setUnscriptedReply(ended);
            auto *nav = qobject_cast<NavigationController *>(tabs->viewControllers().value(1));
            QVERIFY(nav);
            MatchInfo match;
            match.setMatchID(77);
            match.setMatchType(2);
            match.setScope(1);
            auto *screen = new RankViewController;
            screen->setMatch(std::make_shared<const MatchInfo>(match));
            nav->pushViewController(screen, false);
        }

        QVERIFY(settledUntil([] { return Harness::presentedLogin() != nullptr; }));
        QVERIFY(!Harness::app().userInfo());
        Toast *toast = Toast::current(Harness::app().window());
        QCOMPARE(toast ? toast->text() : QString(), QStringLiteral("登录已过期"));
        // Everything walked until the sign-out is kept whole for the member's next sign-in.
        const KeptSteps kept = KeptSteps::read(10001);
        qint64 keptSteps = 0;
        for (const StepDay &day : kept.days)
            keptSteps += day.total;
        QVERIFY(walked > 0);
        QCOMPARE(keptSteps, walked);
        QCOMPARE(link.getPedometerDataForServer(), QStringLiteral("{}"));
    }
};

KORVANE_TEST_MAIN(TestReloginFromLists)
#include "tst_reloginfromlists.moc"
