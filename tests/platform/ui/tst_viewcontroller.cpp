/*
 * Tests the screen containers: navigation stacks, tabs, presented screens and the window that
 * holds them. Most tests put recording screens into one shared log, perform a step and compare the
 * exact order of appearance calls; the others check geometry, the release of memory and the screen
 * size setting. Nothing loads until it is about to be seen, so a test shows its window first and
 * clears the log before the step it examines. Screens taken out of a container go by deferred
 * deletion, which the tests trigger by sending those events.
 */
#include "platform/config.h"
#include "support/manualclock.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/ui/autoresizing.h"
#include "platform/ui/memoryrelease.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/tabbarcontroller.h"
#include "platform/ui/window.h"
#include "support/testmain.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

/// Records its lifecycle calls into a shared log as "<name>:<call>".
class RecordingScreen final : public ViewController
{
public:
    // The log is borrowed, not owned, and must outlive the screen. The tests declare it before the
    // Window for that reason, since locals are destroyed in reverse order.
    RecordingScreen(const QString &name, QStringList *log)
        : m_name(name)
        , m_log(log)
    {
        setObjectName(name);
    }
    // Counts loads apart from the log, which tests clear between steps; it should stay at 1
    // however often the screen comes back.
    int loads = 0;

protected:
    void viewDidLoad() override
    {
        ++loads;
        *m_log << m_name + QStringLiteral(":load");
    }
    void viewWillAppear(bool) override { *m_log << m_name + QStringLiteral(":willAppear"); }
    void viewDidAppear(bool) override { *m_log << m_name + QStringLiteral(":didAppear"); }
    void viewWillDisappear(bool) override { *m_log << m_name + QStringLiteral(":willDisappear"); }
    void viewDidDisappear(bool) override { *m_log << m_name + QStringLiteral(":didDisappear"); }

private:
    QString m_name;
    QStringList *m_log;
};

/// Builds children in viewDidLoad, as screens do: into itself and into a child it
/// had from the start; one it hides, one is a window of its own.
class BuildingScreen final : public ViewController
{
public:
    // The frame exists before loading, so it is already shown when viewDidLoad adds a label to it
    // on a visible screen.
    BuildingScreen()
        : m_frame(new QWidget(this))
    {
    }

protected:
    void viewDidLoad() override
    {
        // Qt leaves a child hidden when it is created under a parent that is already visible,
        // until show() is called. Nothing here calls it, so the label depends on the loading code
        // to appear.
        new QLabel(QStringLiteral("added"), this);
        new QLabel(QStringLiteral("nested"), m_frame);
        auto *hidden = new QLabel(QStringLiteral("hidden"), this);
        // An explicit hide() must be respected: whatever shows the new children has to tell this
        // label from one that was simply never shown.
        hidden->hide();
        // Qt::Tool makes this a window of its own despite its parent, so showing the screen's
        // children must pass it over.
        new QLabel(QStringLiteral("popup"), this, Qt::Tool);
    }

private:
    QWidget *m_frame;
};

// The smallest tab controller that works: a label as its bar, 50 high. The list tests below count
// on that height.
class PlainTabs final : public TabBarController
{
public:
    PlainTabs()
    {
        auto *bar = new QLabel(QStringLiteral("bar"));
        bar->setObjectName(QStringLiteral("plainBar"));
        setTabBarWidget(bar, 50);
    }
};

/// A window whose root is a navigation stack of one recording screen.
struct Stage {
    // Members are initialised in the order they are declared, so the log and the window exist
    // before the root screen takes the log's address and the stack takes the root.
    explicit Stage(const QString &rootName)
        : root(new RecordingScreen(rootName, &log))
        , nav(new NavigationController(root))
    {
        window.setRootViewController(nav);
    }
    // Makes a screen on the shared log without a parent; the caller hands it on, for instance to a
    // push.
    RecordingScreen *screen(const QString &name) { return new RecordingScreen(name, &log); }

    // Must stay first: the window, declared after it, is destroyed before it and takes its screens
    // along, so no screen is left holding a dead log.
    QStringList log;
    Window window;
    RecordingScreen *root;
    NavigationController *nav;
};

class TestViewController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pushAndPopReportTheirOrder()
    {
        Stage stage(QStringLiteral("a"));
        auto &log = stage.log;
        auto *a = stage.root;
        auto *nav = stage.nav;
        QCOMPARE(a->loads, 0); // nothing loads before it is needed
        stage.window.show();
        // Showing the window is what loads the root; setting it as root did not.
        QCOMPARE(log, (QStringList{"a:load", "a:willAppear", "a:didAppear"}));

        log.clear();
        auto *b = stage.screen(QStringLiteral("b"));
        nav->pushViewController(b, true);
        // The new screen loads only after the old one was told it will disappear, and both "will"
        // calls come before either "did" call.
        QCOMPARE(log, (QStringList{"a:willDisappear", "b:load", "b:willAppear", "a:didDisappear", "b:didAppear"}));
        QCOMPARE(b->navigationController(), nav);
        QCOMPARE(nav->topViewController(), b);
        QVERIFY(b->isVisible());
        QVERIFY(!a->isVisible());

        log.clear();
        QPointer<ViewController> popped = nav->popViewController(true);
        QCOMPARE(popped.data(), b);
        // The same pattern in reverse, without a load: the screen underneath kept what it had
        // built.
        QCOMPARE(log, (QStringList{"b:willDisappear", "a:willAppear", "b:didDisappear", "a:didAppear"}));
        QCOMPARE(a->loads, 1);
        // The pop returns the screen while it is still alive; it is destroyed when the deferred
        // deletions run, so a caller must not keep a plain pointer past that.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!popped); // a popped screen is released

        // With one screen left a pop returns null and changes nothing, so a stack is never emptied
        // this way.
        QVERIFY(!nav->popViewController(true)); // the root stays
    }

    // The title is centred in the bar whether or not the back button shows beside it.
    void theTitleStaysCentredInTheBar()
    {
        Stage stage(QStringLiteral("a"));
        stage.window.show();
        auto *title = stage.nav->findChild<QLabel *>(QStringLiteral("navigationTitle"));
        auto *back = stage.nav->findChild<QWidget *>(QStringLiteral("navigationBackButton"));
        QVERIFY(title && back);
        // Layouts move their widgets when a LayoutRequest event is handled, so that event is sent
        // first; otherwise the old position would be read after the back button comes or goes.
        const auto centreInBar = [title] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return title->geometry().center().x();
        };
        // The bar spans the screen.
        QCOMPARE(title->parentWidget()->width(), stage.window.width());
        // The title's geometry is relative to the bar. It can be compared with half the window's
        // width only because the check above proved the two equally wide.
        const int barCentre = stage.window.width() / 2;
        QVERIFY(!back->isVisible());
        // One pixel of slack covers the rounding of whole-number centres at odd and even widths.
        QVERIFY2(qAbs(centreInBar() - barCentre) <= 1,
                 qPrintable(QStringLiteral("title centre %1, bar centre %2").arg(centreInBar()).arg(barCentre)));
        stage.nav->pushViewController(stage.screen(QStringLiteral("b")), false);
        QVERIFY(back->isVisible());
        QVERIFY(back->width() > 0);
        QVERIFY2(qAbs(centreInBar() - barCentre) <= 1,
                 qPrintable(QStringLiteral("title centre %1, bar centre %2").arg(centreInBar()).arg(barCentre)));
        stage.nav->popViewController(false);
        QVERIFY(!back->isVisible());
        QVERIFY(qAbs(centreInBar() - barCentre) <= 1);
    }

    // A stack made with its bar hidden (each tab's) builds none on the way to the first frame;
    // shown later, the bar is there and holds what a bar built at once holds: the top
    // screen's title and, over the root, the back button.
    void aBarMadeHiddenIsBuiltWhenFirstShown()
    {
        QStringList log;
        auto *root = new RecordingScreen(QStringLiteral("a"), &log);
        root->setTitle(QStringLiteral("今日"));
        auto *nav = new NavigationController(root, nullptr, NavigationController::Bar::Hidden);
        Window window;
        window.setRootViewController(nav);
        window.show();
        QVERIFY(nav->isNavigationBarHidden());
        // Hidden from the start means not built at all: the accessor returns null, so callers must
        // check it.
        QVERIFY(!nav->navigationBar());
        QVERIFY(!nav->findChild<QLabel *>(QStringLiteral("navigationTitle")));

        // Pushed while no bar exists, so the bar built next has to read the state of the stack and
        // cannot rely on having seen the push.
        nav->pushViewController(new RecordingScreen(QStringLiteral("b"), &log), false);
        nav->setNavigationBarHidden(false);
        auto *title = nav->findChild<QLabel *>(QStringLiteral("navigationTitle"));
        auto *back = nav->findChild<QWidget *>(QStringLiteral("navigationBackButton"));
        QVERIFY(title && back);
        QVERIFY(nav->navigationBar()->isVisible());
        QVERIFY(back->isVisible());
        nav->popViewController(false);
        // The root's title was set before there was a bar, and still has to reach it.
        QCOMPARE(title->text(), QStringLiteral("今日"));
        QVERIFY(!back->isVisible());
    }

    void popToRootSkipsTheMiddle()
    {
        Stage stage(QStringLiteral("a"));
        auto &log = stage.log;
        auto *nav = stage.nav;
        stage.window.show();
        nav->pushViewController(stage.screen(QStringLiteral("b")), false);
        nav->pushViewController(stage.screen(QStringLiteral("c")), false);
        log.clear();
        const auto popped = nav->popToRootViewController(true);
        // Both removed screens are returned, the covered b as well as c.
        QCOMPARE(popped.size(), 2);
        // The log holds nothing from b: it was not on screen, so it neither appears nor disappears
        // on the way.
        QCOMPARE(log, (QStringList{"c:willDisappear", "a:willAppear", "c:didDisappear", "a:didAppear"}));
        QCOMPARE(nav->viewControllers().size(), 1);
        // Already at the root, the call returns an empty list.
        QVERIFY(nav->popToRootViewController(true).isEmpty());
    }

    void pushOnAHiddenStackWaitsForTheWindow()
    {
        Stage stage(QStringLiteral("a"));
        auto &log = stage.log;
        // Nothing is on screen yet, so the push only changes the stack. When the window shows, b
        // alone loads and appears; a, covered throughout, is not even loaded.
        stage.nav->pushViewController(stage.screen(QStringLiteral("b")), false);
        QVERIFY(log.isEmpty());
        stage.window.show();
        QCOMPARE(log, (QStringList{"b:load", "b:willAppear", "b:didAppear"}));
    }

    void presentAndDismissReportTheirOrder()
    {
        QStringList log;
        Window window;
        auto *root = new RecordingScreen(QStringLiteral("root"), &log);
        window.setRootViewController(root);
        window.show();
        log.clear();

        auto *modal = new RecordingScreen(QStringLiteral("modal"), &log);
        bool presented = false;
        // The completion runs before the call returns, even with animation asked for, so capturing
        // a local by reference works here.
        QVERIFY(root->presentViewController(modal, true, [&] { presented = true; }));
        QVERIFY(presented);
        QCOMPARE(log, (QStringList{"root:willDisappear", "modal:load", "modal:willAppear", "root:didDisappear",
                                   "modal:didAppear"}));
        QCOMPARE(root->presentedViewController(), modal);
        QCOMPARE(modal->presentingViewController(), root);
        QCOMPARE(window.topViewController(), modal);
        QVERIFY(modal->isVisible());
        // The presented screen fills the window, whose coordinates its geometry is given in.
        QCOMPARE(modal->geometry(), window.rect());

        log.clear();
        QPointer<ViewController> gone = modal;
        bool dismissed = false;
        // The presented screen may dismiss itself; the request reaches the one that presented it.
        // The appearance calls follow the order of a pop, and root is not loaded again.
        modal->dismissViewController(true, [&] { dismissed = true; });
        QVERIFY(dismissed);
        QCOMPARE(log, (QStringList{"modal:willDisappear", "root:willAppear", "modal:didDisappear", "root:didAppear"}));
        QVERIFY(!root->presentedViewController());
        QVERIFY(root->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);
    }

    void secondPresentationIsRefused()
    {
        Stage stage(QStringLiteral("inner"));
        auto &log = stage.log;
        auto &window = stage.window;
        auto *inner = stage.root;
        auto *nav = stage.nav;
        window.show();

        auto *first = new RecordingScreen(QStringLiteral("first"), &log);
        QVERIFY(inner->presentViewController(first, false));
        // A screen inside a container hands its presentation to the outermost container, so asking
        // the stack or the inner screen comes to the same thing.
        QCOMPARE(nav->presentedViewController(), first); // held by the root of the containers
        log.clear();

        auto *second = new RecordingScreen(QStringLiteral("second"), &log);
        bool called = false;
        // Refused because that place is taken. The completion is not called, nothing is logged and
        // the screen is not taken over, which is why the test deletes it itself.
        QVERIFY(!nav->presentViewController(second, false, [&] { called = true; }));
        // Asking through the inner screen gets the same refusal, as both lead to the one holder.
        QVERIFY(!inner->presentViewController(second, false));
        QVERIFY(!called);
        QVERIFY(log.isEmpty());
        QCOMPARE(window.topViewController(), first);
        delete second;

        // The presented screen may itself present; that is a new level, not a second one.
        auto *stacked = new RecordingScreen(QStringLiteral("stacked"), &log);
        QVERIFY(first->presentViewController(stacked, false));
        QCOMPARE(window.topViewController(), stacked);

        // Dismissing from the bottom takes every level with it.
        log.clear();
        // Two levels go in one step. Only the visible top one, stacked, and the uncovered inner
        // get calls; first was covered and gets none.
        nav->dismissViewController(false);
        QCOMPARE(log, (QStringList{"stacked:willDisappear", "inner:willAppear", "stacked:didDisappear",
                                   "inner:didAppear"}));
        // The window names the container as its top screen, not the inner screen that received the
        // calls.
        QCOMPARE(window.topViewController(), nav);
    }

    void presentingOutsideAWindowIsRefused()
    {
        QStringList log;
        RecordingScreen loose(QStringLiteral("loose"), &log);
        auto *modal = new RecordingScreen(QStringLiteral("modal"), &log);
        // Without a window there is nothing to present in, so the call returns false and the modal
        // stays with the caller, who deletes it.
        QVERIFY(!loose.presentViewController(modal, false));
        delete modal;
    }

    void overlayOutlivesTheScreens()
    {
        Stage stage(QStringLiteral("a"));
        auto &log = stage.log;
        auto &window = stage.window;
        auto *nav = stage.nav;
        window.show();
        nav->pushViewController(stage.screen(QStringLiteral("b")), false);

        QPointer<QWidget> overlay = new QLabel(QStringLiteral("over"));
        window.addOverlay(overlay);
        nav->popViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The popped screen has been destroyed by now; the overlay belongs to the window and not
        // to the screen that was on top when it was added.
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());

        // A screen presented later still lies under the overlay.
        auto *modal = new RecordingScreen(QStringLiteral("modal"), &log);
        QVERIFY(nav->presentViewController(modal, false));
        // childAt() returns the topmost visible child at a point, so this checks stacking order
        // and not just that the overlay exists.
        QCOMPARE(window.childAt(window.rect().center()), overlay.data());
        modal->dismissViewController(false);
        QVERIFY(overlay->isVisible());

        // Deleted from outside, without any removal call; the window must notice and drop it from
        // its list.
        overlay->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.overlays().isEmpty());
    }

    void tabsForwardAppearanceAndHideTheBar()
    {
        QStringList log;
        Window window;
        auto *tabs = new PlainTabs;
        auto *nav0 = new NavigationController(new RecordingScreen(QStringLiteral("t0"), &log));
        auto *nav1 = new NavigationController(new RecordingScreen(QStringLiteral("t1"), &log));
        tabs->setViewControllers({nav0, nav1});
        window.setRootViewController(tabs);
        window.show();
        // Only the selected tab loads; t1 waits until it is chosen.
        QCOMPARE(log, (QStringList{"t0:load", "t0:willAppear", "t0:didAppear"}));
        QCOMPARE(nav0->tabBarController(), tabs);

        log.clear();
        tabs->setSelectedIndex(1);
        QCOMPARE(log, (QStringList{"t0:willDisappear", "t1:load", "t1:willAppear", "t0:didDisappear", "t1:didAppear"}));
        QCOMPARE(tabs->selectedIndex(), 1);
        // With two tabs the valid indexes are 0 and 1, so 2 is ignored and the selection stays.
        tabs->setSelectedIndex(2);
        QCOMPARE(tabs->selectedIndex(), 1);

        auto *detail = new RecordingScreen(QStringLiteral("detail"), &log);
        detail->setHidesBottomBarWhenPushed(true);
        QVERIFY(!tabs->isTabBarHidden());
        nav1->pushViewController(detail, false);
        // The flag is set on the pushed screen, but it acts on the tab bar two levels up, and only
        // while that screen is on top: the pop brings the bar back.
        QVERIFY(tabs->isTabBarHidden());
        QCOMPARE(detail->tabBarController(), tabs);
        nav1->popViewController(false);
        QVERIFY(!tabs->isTabBarHidden());
        tabs->setTabBarHidden(true);
        QVERIFY(tabs->isTabBarHidden());
    }

    // A tab left gives back what it drew once the app has rested after the last screen went
    // out of sight; its screens stay as they were, and show the same again.
    void aTabLeftIsReleasedAfterARest()
    {
        ScopedManualClock clock;
        QStringList log;
        Window window;
        auto *tabs = new PlainTabs;
        auto *first = new RecordingScreen(QStringLiteral("t0"), &log);
        auto *label = new ShownLabel(QStringLiteral("今日步数 8848"), first);
        label->resize(200, 40);
        auto *nav0 = new NavigationController(first);
        auto *nav1 = new NavigationController(new RecordingScreen(QStringLiteral("t1"), &log));
        tabs->setViewControllers({nav0, nav1});
        window.setRootViewController(tabs);
        window.show();
        // Taken before the tab is left, for a pixel by pixel comparison after the release.
        const QImage before = label->grab().toImage();
        // The counter belongs to a shared instance and may already have counted in other tests, so
        // only differences from this value are checked.
        const int releases = MemoryRelease::instance().releaseCount();

        // Sends the first tab out of sight, which starts the wait.
        tabs->setSelectedIndex(1);
        clock->advance(MemoryRelease::kDelay - 1s);
        QCOMPARE(MemoryRelease::instance().releaseCount(), releases);
        // A screen popped meanwhile puts the release off again.
        nav1->pushViewController(new RecordingScreen(QStringLiteral("detail"), &log), false);
        // Starts the wait afresh. If the delay were 10 s: tab left at 0, pop at 9, still no
        // release at 18, release at 19. Without the restart it would have come at 10.
        nav1->popViewController(false);
        clock->advance(MemoryRelease::kDelay - 1s);
        QCOMPARE(MemoryRelease::instance().releaseCount(), releases);
        clock->advance(1s);
        QCOMPARE(MemoryRelease::instance().releaseCount(), releases + 1);
        // One rest gives one release; it does not repeat while nothing else goes out of sight.
        clock->advance(MemoryRelease::kDelay * 2);
        QCOMPARE(MemoryRelease::instance().releaseCount(), releases + 1);

        log.clear();
        tabs->setSelectedIndex(0);
        // No t0:load here: a release must not unload a screen, only give up what can be drawn
        // again.
        QCOMPARE(log, (QStringList{"t1:willDisappear", "t0:willAppear", "t1:didDisappear", "t0:didAppear"}));
        QCOMPARE(first->loads, 1);
        QCOMPARE(label->grab().toImage(), before);
    }

    // A screen dismissed (the login screen once the member is in) is given back after the
    // same rest as one popped; the screen under it stays as it was.
    void aDismissedScreenIsReleasedAfterARest()
    {
        ScopedManualClock clock;
        QStringList log;
        Window window;
        auto *root = new RecordingScreen(QStringLiteral("root"), &log);
        window.setRootViewController(root);
        window.show();
        auto *modal = new RecordingScreen(QStringLiteral("modal"), &log);
        QVERIFY(root->presentViewController(modal, false));
        // Read after the presentation, so that only what the dismissal causes is counted.
        const int releases = MemoryRelease::instance().releaseCount();

        modal->dismissViewController(false);
        clock->advance(MemoryRelease::kDelay - 1s);
        QCOMPARE(MemoryRelease::instance().releaseCount(), releases);
        // Completes the delay to the second; together with the check before, this pins the release
        // to the delay itself.
        clock->advance(1s);
        QCOMPARE(MemoryRelease::instance().releaseCount(), releases + 1);
        QCOMPARE(root->loads, 1);
        QVERIFY(root->isVisible());
    }

    void listsScrollClearOfAShownTabBar()
    {
        Window window;
        window.setScreenSize(QSize(375, 667));
        auto *tabs = new PlainTabs;
        auto *screen = new ViewController;
        auto *nav = new NavigationController(screen);
        nav->setNavigationBarHidden(true);
        tabs->setViewControllers({nav});
        window.setRootViewController(tabs);
        window.show();
        // With the navigation bar hidden the screen has the full height, so it runs beneath the
        // 50-high tab bar. The lists below depend on that.
        QCOMPARE(screen->height(), 667);
        // One list runs under the bar, as the feed's does; one ends above it; one scrolls sideways.
        auto *under = new DragScrollView(screen);
        // Ends at 667, so its last 50 are under the bar.
        under->setGeometry(0, 64, 375, 667 - 64);
        under->setContentLength(1000);
        auto *above = new DragScrollView(screen);
        // Ends at 617, exactly where the bar begins, so nothing of it is covered.
        above->setGeometry(0, 64, 375, 667 - 64 - 50);
        above->setContentLength(1000);
        auto *sideways = new DragScrollView(screen, Qt::Horizontal);
        // Reaches under the bar too, but the bar covers none of the direction it scrolls in, so
        // its obscured length is 0.
        sideways->setGeometry(0, 400, 375, 267);
        sideways->setContentLength(1000);
        // The screen is already visible, so children added now stay hidden until they are shown.
        for (QWidget *list : {static_cast<QWidget *>(under), static_cast<QWidget *>(above), static_cast<QWidget *>(sideways)})
            list->show();

        QCOMPARE(under->obscuredLength(), 50);
        QCOMPARE(above->obscuredLength(), 0);
        QCOMPARE(sideways->obscuredLength(), 0);
        // Dragged past its end and let go, the list's end rests on the bar's top (H - 50).
        under->beginDrag();
        // Far more than the list can scroll, so that the position after letting go is the end of
        // its range.
        under->dragBy(-2000);
        under->endDrag();
        // 1000 + 50 - 603 = 447: the covered 50 are added to the range so the last content can be
        // pulled clear.
        QCOMPARE(under->contentOffset(), 1000.0 + 50 - (667 - 64));
        // The same result on the screen: 64 + 1000 - 447 = 617, the bar's top.
        QCOMPARE(64 + under->contentLength() - under->contentOffset(), 667.0 - 50);
        above->beginDrag();
        above->dragBy(-2000);
        above->endDrag();
        // 1000 - 553 = 447, the same offset as the other list, reached by a shorter view instead
        // of an added margin.
        QCOMPARE(above->contentOffset(), 1000.0 - (667 - 64 - 50));

        // Content that fits above the bar does not scroll for it.
        under->setContentLength(300);
        // 300 is less than the 553 left free above the bar, so there is nothing to scroll.
        QCOMPARE(under->maximumOffset(), 0.0);
        under->setContentLength(1000);
        // Without the bar, the whole height shows content.
        tabs->setTabBarHidden(true);
        QCOMPARE(under->obscuredLength(), 0);
        // 1000 - 603 = 397: the 50 are taken off again as soon as the bar hides, without the list
        // being touched.
        QCOMPARE(under->maximumOffset(), 1000.0 - (667 - 64));
    }

    void childrenBuiltWhileShownShow_data()
    {
        QTest::addColumn<bool>("asRoot");
        QTest::newRow("root of a window being shown") << true;
        QTest::newRow("loaded by hand while on screen") << false;
    }

    void childrenBuiltWhileShownShow()
    {
        QFETCH(bool, asRoot);
        Window window;
        auto *screen = new BuildingScreen;
        // As root, the screen is loaded by the window on its way to being shown. Otherwise it is a
        // plain child, already visible but not loaded, and builds its children only at
        // loadViewIfNeeded().
        if (asRoot) {
            window.setRootViewController(screen);
            window.show();
        } else {
            window.setRootViewController(new ViewController);
            screen->setParent(&window);
            window.show();
            QVERIFY(screen->isVisible());
            screen->loadViewIfNeeded();
        }
        QVERIFY(screen->isViewLoaded());
        // Searches at every depth, so it finds the label in the frame, and the popup too, which is
        // still a child object. A text that no label has also gives false.
        const auto visibility = [screen](const QString &text) {
            const auto labels = screen->findChildren<QLabel *>();
            for (const QLabel *label : labels)
                if (label->text() == text)
                    return label->isVisible();
            return false;
        };
        QVERIFY(visibility(QStringLiteral("added")));
        QVERIFY(visibility(QStringLiteral("nested")));
        QVERIFY(!visibility(QStringLiteral("hidden"))); // hidden on purpose
        QVERIFY(!visibility(QStringLiteral("popup"))); // a window shows only when asked
    }

    void screenSizeFollowsTheSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QSize>("size");
        QTest::newRow("unset") << QString() << QSize(375, 667);
        QTest::newRow("4 inch") << QStringLiteral("320x568") << QSize(320, 568);
        // Spaces around and inside the value and a capital X are accepted.
        QTest::newRow("3.5 inch, spaced") << QStringLiteral(" 320 X 480 ") << QSize(320, 480);
        // A value that does not parse is dropped as a whole; the width of 320 is not kept with a
        // default height.
        QTest::newRow("malformed") << QStringLiteral("320x") << QSize(375, 667);
        QTest::newRow("a third figure") << QStringLiteral("320x568x2") << QSize(375, 667);
        QTest::newRow("five digits") << QStringLiteral("10240x768") << QSize(375, 667);
        QTest::newRow("signed") << QStringLiteral("+320x568") << QSize(375, 667);
        // Well formed, but out of range: being readable is not enough, and the default applies.
        QTest::newRow("absurdly small") << QStringLiteral("100x100") << QSize(375, 667);
    }

    void screenSizeFollowsTheSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QSize, size);
        // Set before the window is built, since the check that follows expects the size straight
        // from the constructor.
        Config::instance().setValue(QStringLiteral("ui/screenSize"), setting);
        Window window;
        QCOMPARE(window.size(), size);
        auto *root = new ViewController;
        window.setRootViewController(root);
        QCOMPARE(root->size(), size);
        // A size set in code replaces the one from the setting, and the root screen follows at
        // once.
        window.setScreenSize(QSize(320, 480));
        QCOMPARE(root->size(), QSize(320, 480));
        // Config is one shared object, so the setting is emptied again; otherwise windows in later
        // tests would start at this row's size.
        Config::instance().setValue(QStringLiteral("ui/screenSize"), QString());
    }

    void viewsFollowTheirScreenByTheirMask_data()
    {
        using namespace Autoresizing;
        QTest::addColumn<int>("mask");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("frame");
        const QRect drawn(20, 100, 100, 40); // placed on the 375 x 667 design
        QTest::newRow("fixed: keeps its place from the top left") << int(None) << QSize(320, 480) << drawn;
        // The screen is 55 narrower and the left margin takes it all: 20 - 55 = -35. A view may
        // end up partly off the screen.
        QTest::newRow("pinned right") << int(FlexibleLeftMargin) << QSize(320, 480) << QRect(-35, 100, 100, 40);
        // The width takes the change instead: 100 - 55 = 45 here, and 100 + 39 = 139 in the wider
        // row.
        QTest::newRow("stretched, narrower") << int(FlexibleWidth) << QSize(320, 480) << QRect(20, 100, 45, 40);
        QTest::newRow("stretched, wider") << int(FlexibleWidth) << QSize(414, 736) << QRect(20, 100, 139, 40);
        // Two flexible margins share the change: 40 more in width gives 20 to each side, so x goes
        // from 20 to 40.
        QTest::newRow("centred") << int(FlexibleLeftMargin | FlexibleRightMargin) << QSize(415, 667)
                                 << QRect(40, 100, 100, 40);
        // 736 - 667 = 69 more in height, so 40 becomes 109.
        QTest::newRow("taller") << int(FlexibleHeight) << QSize(375, 736) << QRect(20, 100, 100, 109);
        // Each direction is worked out on its own: 39 more goes into the width, while the extra
        // 100 in height goes into the bottom margin and leaves y and height alone.
        QTest::newRow("width and bottom margin")
            << int(FlexibleWidth | FlexibleBottomMargin) << QSize(414, 767) << QRect(20, 100, 139, 40);
    }

    void viewsFollowTheirScreenByTheirMask()
    {
        QFETCH(int, mask);
        QFETCH(QSize, screen);
        QFETCH(QRect, frame);
        Window window;
        auto *root = new ViewController;
        auto *view = new QLabel(root);
        view->setGeometry(20, 100, 100, 40);
        // The mask is set while the view has its design frame and before the screen joins a
        // window; later sizes are worked out from that frame.
        Autoresizing::setMask(view, Autoresizing::Flags::fromInt(mask));
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        window.setScreenSize(screen);
        QCOMPARE(view->geometry(), frame);
        // Back on the design size, every view is where it was drawn.
        window.setScreenSize(Autoresizing::kDesignSize);
        // Checks that no rounding or squeezing sticks: a view narrowed to 45 must come back to
        // 100.
        QCOMPARE(view->geometry(), QRect(20, 100, 100, 40));
    }
};

} // namespace

KORVANE_TEST_MAIN(TestViewController)
#include "tst_viewcontroller.moc"
