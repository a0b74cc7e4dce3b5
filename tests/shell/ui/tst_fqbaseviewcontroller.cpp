/*
 * Exercises what a screen inherits from FQBaseViewController: the status strip, page view logging,
 * notices, the loading view, a one-button alert and the back action. Two empty subclasses serve as
 * screens, put into a window as its root or pushed on a navigation stack, which runs their loading
 * and appearing. The results are then read from the window's widgets, from Toast and LoadingView,
 * or from the recorded analytics calls. Tests with timing replace the clock before anything starts
 * a timer and move it on by hand.
 */
#include "platform/kits/analyticskit.h"
#include "support/manualclock.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "shell/ui/fqbaseviewcontroller.h"
#include "shell/ui/loadingview.h"
#include "support/grab.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QPointer>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Adds nothing of its own. Two such classes are needed because page views are logged by class
// name, and Q_OBJECT gives each its own name in the meta-object.
class SampleScreen final : public FQBaseViewController
{
    Q_OBJECT
public:
    using FQBaseViewController::FQBaseViewController;
};

class OtherScreen final : public FQBaseViewController
{
    Q_OBJECT
public:
    using FQBaseViewController::FQBaseViewController;
};
} // namespace

class TestFQBaseViewController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<Window>();
        m_window->makeKeyAndVisible();
        // The analytics record is one shared instance, so calls left by an earlier test would
        // otherwise show up in the list compared below.
        AnalyticsKit::instance().clear();
    }
    void cleanup()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void statusStripUnlessLucent()
    {
        auto *plain = new SampleScreen;
        auto *nav = new NavigationController(plain);
        m_window->setRootViewController(nav);
        // Becoming the root has already loaded the view, so the strip can be looked up at once.
        auto *strip = plain->findChild<QWidget *>(QStringLiteral("statusStrip"));
        QVERIFY(strip);
        QCOMPARE(strip->geometry(), QRect(0, 0, 375, 20));
        QCOMPARE(strip->palette().color(QPalette::Window), QColor(QStringLiteral("#20c1d7")));

        auto *lucent = new OtherScreen;
        // The flag is read when the view loads, so it has to be set before the push.
        lucent->setStatusLucency(true);
        nav->pushViewController(lucent, false);
        QVERIFY(!lucent->findChild<QWidget *>(QStringLiteral("statusStrip")));
        // Changing the flag after the view loaded changes nothing.
        plain->setStatusLucency(true);
        QVERIFY(plain->findChild<QWidget *>(QStringLiteral("statusStrip")));
    }

    void pageViewsUnderTheClassName()
    {
        auto *first = new SampleScreen;
        auto *nav = new NavigationController(first);
        m_window->setRootViewController(nav);
        nav->pushViewController(new OtherScreen, true);
        nav->popViewController(true);
        QStringList calls;
        for (const auto &call : AnalyticsKit::instance().calls())
            calls << call.method + QLatin1Char(' ') + call.name;
        // The screen that leaves is closed before the next one begins, on push and on pop alike:
        // one call for the root, two for the push, two for the pop.
        QCOMPARE(calls, (QStringList{"beginLogPageView SampleScreen", "endLogPageView SampleScreen",
                                     "beginLogPageView OtherScreen", "endLogPageView OtherScreen",
                                     "beginLogPageView SampleScreen"}));
    }

    void noticesLastTheirTime_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ms");
        QTest::newRow("brief notice") << false << QStringLiteral("<b>保存成功</b>") << 2000;
        QTest::newRow("network notice") << true << QStringLiteral("网络连接失败，请检查网络稍后重试") << 3000;
    }

    void noticesLastTheirTime()
    {
        QFETCH(bool, network);
        QFETCH(QString, text);
        QFETCH(int, ms);
        // Must stand before the notice is shown, so that the notice's time runs on this clock.
        ScopedManualClock clock;
        auto *screen = new SampleScreen;
        m_window->setRootViewController(screen);
        if (network)
            screen->showNetworkNotAvailable();
        else
            screen->showToast(text);
        QPointer<Toast> toast = Toast::current();
        QVERIFY(toast);
        QCOMPARE(toast->text(), text);
        QCOMPARE(toast->textFormat(), Qt::PlainText);
        grabForEyes(m_window.get(), network ? QStringLiteral("network-notice") : QStringLiteral("brief-notice"));
        // The notice reaches into the lowest quarter: in a window 667 high its bottom edge must
        // lie below 667 * 3 / 4 = 500.
        QVERIFY(toast->geometry().bottom() > m_window->height() * 3 / 4);
        // One millisecond short of the end, for instance 1999 of 2000, the notice must still be
        // there; the next step takes it away.
        clock->advance(std::chrono::milliseconds(ms - 1));
        QVERIFY(toast && toast->isVisible());
        clock->advance(1ms);
        QVERIFY(!Toast::current());
    }

    void loadingViewShowsAndHides()
    {
        auto *one = new SampleScreen;
        auto *nav = new NavigationController(one);
        m_window->setRootViewController(nav);
        one->hideLoadingView(); // a hide without a show does nothing
        QVERIFY(LoadingView::onWindow().isEmpty());

        one->showLoadingView();
        // Shows are not merged: a second one adds a second view, while a single hide takes both.
        one->showLoadingViewWithMessage(QStringLiteral("ignored"));
        QCOMPARE(LoadingView::onWindow().size(), 2);
        grabForEyes(m_window.get(), QStringLiteral("loading-view"));
        // The loading view lies over the screen, so the centre of the window no longer belongs to
        // the screen.
        QVERIFY(m_window->childAt(m_window->rect().center()) != one);

        // Another screen's hide removes both, and the screen going away does not matter.
        auto *other = new OtherScreen;
        nav->pushViewController(other, false);
        other->hideLoadingView();
        QVERIFY(LoadingView::onWindow().isEmpty());

        // Called on the screen beneath the pushed one. The view belongs to the window, so it
        // outlives the pop and the deletion of the other screen.
        one->showLoadingView();
        nav->popViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(LoadingView::onWindow().size(), 1);
        one->hideLoadingView();
        QVERIFY(LoadingView::onWindow().isEmpty());
    }

    void loadingViewAnimatesTwentyFrames()
    {
        ScopedManualClock clock;
        LoadingView *view = LoadingView::showOn();
        QCOMPARE(view->frame(), 1);
        // Twenty frames in a 1500 ms loop make 75 ms a frame, so the count goes from 1 to 2 here.
        clock->advance(75ms);
        QCOMPARE(view->frame(), 2);
        clock->advance(1500ms); // a whole loop comes back to the same frame
        QCOMPARE(view->frame(), 2);
        // Taken down while the manual clock is still in place.
        LoadingView::hideAll();
    }

    void oneButtonAlertAndBackAction()
    {
        auto *root = new SampleScreen;
        auto *nav = new NavigationController(root);
        m_window->setRootViewController(nav);
        root->showAlertWithTitle(QStringLiteral("标题"), QStringLiteral("内容"));
        const auto alerts = m_window->findChildren<AlertView *>();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first()->numberOfButtons(), 1);
        QCOMPARE(alerts.first()->buttonTitle(0), QStringLiteral("确定"));
        QCOMPARE(alerts.first()->message(), QStringLiteral("内容"));

        auto *second = new OtherScreen;
        nav->pushViewController(second, false);
        second->backAction();
        QCOMPARE(nav->viewControllers().size(), 1);
        root->backAction(); // the root stays
        QCOMPARE(nav->viewControllers().size(), 1);
        SampleScreen loose;
        // This screen never entered a window or a stack, so the back action must cope with having
        // no navigation controller.
        loose.backAction(); // outside a navigation stack nothing happens
    }

private:
    // Declared before the window, so it is set up first and destroyed last.
    TestEnv m_env;
    std::unique_ptr<Window> m_window;
};

KORVANE_TEST_MAIN(TestFQBaseViewController)
#include "tst_fqbaseviewcontroller.moc"
