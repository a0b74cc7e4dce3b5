/*
 * Clicks through a tab bar controller with four navigation stacks and checks its layout,
 * selection, pop to the root, refresh post and index limits. A Shell puts the controller into a
 * key window, and its GateRecorder gathers the indexes the delegate is told. Clicks go to the tab
 * widgets, while setSelectedIndex is called directly to show that it reports nothing. Each test
 * builds its own Shell, so no selection or report carries over to the next.
 */
#include "platform/notificationcenter.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "support/fingertap.h"
#include "support/grab.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>

namespace {
class GateRecorder final : public GWTabBarControllerDelegate
{
public:
    // Keeps order and repeats, so a test can tell one report from two on the same tab.
    void tabbarController(GWTabBarController *, int index) override { chosen << index; }
    QList<int> chosen;
};

/// A window with the tab bar over four stacks of one plain screen each.
struct Shell {
    Shell(const QSize &screen = QSize(375, 667))
    {
        window.setScreenSize(screen);
        QList<ViewController *> stacks;
        for (int i = 0; i < 4; ++i) {
            auto *nav = new NavigationController(new ViewController);
            nav->setNavigationBarHidden(true);
            // Kept with their own type as well, for the tests that push on a stack and count its
            // screens.
            navs << nav;
            stacks << nav;
        }
        tabs = new GWTabBarController;
        tabs->setViewControllers(stacks);
        // Set before the window shows the controller, so a report for the tab selected at start
        // would be recorded too; the tests expect none.
        tabs->setDelegate(&gate);
        window.setRootViewController(tabs);
        window.makeKeyAndVisible();
    }
    GWTab *tab(int i) const { return tabs->tabBar()->tabs().at(i); }
    void touch(int i) const { QTest::mouseClick(tab(i), Qt::LeftButton); }

    Window window;
    GateRecorder gate;
    GWTabBarController *tabs = nullptr;
    QList<NavigationController *> navs;
};
} // namespace

class TestGWTabBarController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabsSitInEqualParts_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QList<int>>("xs");
        QTest::newRow("320 wide") << QSize(320, 568) << QList<int>{0, 80, 160, 240};
        // A part is 375 / 4 = 93.75 wide and a tab is 80, which leaves 6.875 on its left. The tabs
        // start at 6.875, 100.625, 194.375 and 288.125, and the fraction is dropped: 6, 100, 194,
        // 288.
        QTest::newRow("375 wide") << QSize(375, 667) << QList<int>{6, 100, 194, 288};
    }

    void tabsSitInEqualParts()
    {
        QFETCH(QSize, screen);
        QFETCH(QList<int>, xs);
        Shell shell(screen);
        GWTabBar *bar = shell.tabs->tabBar();
        QCOMPARE(bar->geometry(), QRect(0, screen.height() - 50, screen.width(), 50));
        QList<int> got;
        for (GWTab *tab : bar->tabs()) {
            got << tab->x();
            QCOMPARE(tab->size(), QSize(80, 50));
        }
        QCOMPARE(got, xs);
        QCOMPARE(shell.tab(0)->imageName(), QStringLiteral("tab_0.png"));
        QCOMPARE(shell.tab(3)->selectedImageName(), QStringLiteral("tab_3_s.png"));
        QVERIFY(shell.tab(0)->isChecked());
        QVERIFY(!bar->highlightView()); // no highlight image ships
        grabForEyes(&shell.window, QStringLiteral("tabbar-%1x%2").arg(screen.width()).arg(screen.height()));
    }

    void choosingATabSelectsAndReports()
    {
        Shell shell;
        shell.touch(1);
        QCOMPARE(shell.tabs->selectedIndex(), 1);
        QVERIFY(shell.tab(1)->isChecked());
        QVERIFY(!shell.tab(0)->isChecked());
        QVERIFY(shell.navs.at(1)->isVisible());
        QCOMPARE(shell.gate.chosen, QList<int>{1});
    }

    void reselectPopsToTheRoot()
    {
        Shell shell;
        NavigationController *nav = shell.navs.at(0);
        auto *second = new ViewController;
        second->setHidesBottomBarWhenPushed(true);
        nav->pushViewController(second, false);
        // This screen does not ask for the bar to go; the one below it does, and that still
        // counts.
        nav->pushViewController(new ViewController, false);
        QVERIFY(shell.tabs->isTabBarHidden()); // second-level screens go without the bar
        // One touch goes from three screens to one, and the bar comes back with the root.
        shell.touch(0);
        QCOMPARE(nav->viewControllers().size(), 1);
        QVERIFY(!shell.tabs->isTabBarHidden());
        shell.touch(0); // at the root: only the report
        QCOMPARE(nav->viewControllers().size(), 1);
        QCOMPARE(shell.gate.chosen, (QList<int>{0, 0}));
    }

    void doubleTapOnlyOnTheCommunityTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("posts");
        QTest::newRow("walking") << 0 << 0;
        QTest::newRow("competitions") << 1 << 0;
        QTest::newRow("community") << 2 << 1;
        QTest::newRow("me") << 3 << 0;
    }

    void doubleTapOnlyOnTheCommunityTab()
    {
        QFETCH(int, tab);
        QFETCH(int, posts);
        TestEnv env;
        Shell shell;
        int refreshes = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notification_refresh_forum"),
                                                        [&](const Notification &n) {
                                                            // A failed check returns from the lambda before the
                                                            // count goes up, so on the community row the
                                                            // comparison below fails too.
                                                            QVERIFY(!n.object.isValid());
                                                            ++refreshes;
                                                        });
        QTest::mouseDClick(shell.tab(tab), Qt::LeftButton);
        QCOMPARE(refreshes, posts);
        // The double tap selects the tab as well, whether or not it posts.
        QCOMPARE(shell.tabs->selectedIndex(), tab);
    }

    void selectingOutOfRangeChangesNothing()
    {
        Shell shell;
        shell.tabs->setSelectedIndex(2);
        // With four tabs the last index is 3, so 4 is the first one refused. The selection stays
        // at 2 and is not moved to the nearest tab.
        shell.tabs->setSelectedIndex(4);
        QCOMPARE(shell.tabs->selectedIndex(), 2);
        QVERIFY(shell.tab(2)->isChecked());
        QVERIFY(shell.gate.chosen.isEmpty()); // only touched tabs are reported
    }
};

KORVANE_TEST_MAIN(TestGWTabBarController)
#include "tst_gwtabbarcontroller.moc"
