/*
 * Checks the web page screen: which addresses it passes on, how long its loading view stays, and
 * how it closes when presented or pushed. A RecordingEngine stands behind WebView and only notes
 * the addresses, so no page is fetched and the tests themselves signal that loading has finished.
 * The tests that open a page install it through ScopedRecordingEngine before they create the
 * window. The first test goes without it, to show that the shell starts with no web engine in the
 * process.
 */
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/webview.h"
#include "platform/ui/window.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "shell/ui/loadingview.h"
#include "shell/ui/html5showviewcontroller.h"
#include "support/fingertap.h"
#include "support/shellfixture.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
/// Records the pages asked for instead of showing them.
class RecordingEngine final : public WebViewEngine
{
public:
    // A plain label is enough as the page's widget; its parent owns and deletes it.
    QWidget *createView(QWidget *parent) override
    {
        auto *view = new QLabel(parent);
        view->setObjectName(QStringLiteral("fakePage"));
        return view;
    }
    // Never signals the end of loading, so the loading view stays until a test emits loadFinished.
    void load(QWidget *, const QUrl &url) override { loaded << url; }
    QList<QUrl> loaded;
};

/// Puts a recording engine behind every WebView for one test, and takes it away again
/// even when a check ends the test early.
struct ScopedRecordingEngine {
    ScopedRecordingEngine() { WebView::setEngine(&engine); }
    // Runs before the engine member is destroyed, so WebView is not left with a pointer to it.
    ~ScopedRecordingEngine() { WebView::setEngine(nullptr); }
    RecordingEngine engine;
};

// Only the tabs pointer outlives the temporary fixture. The controller lives in the window and
// must not be used after it.
GWTabBarController *buildShell(Window &window)
{
    return ShellFixture(window).tabs;
}
} // namespace

class TestHtml5ShowViewController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs first: nothing before a page opens may load the web engine.
    void theShellStartsWithoutTheWebEngine()
    {
        Window window;
        GWTabBarController *tabs = buildShell(window);
        QCOMPARE(GWTabBarController::mainTabBarController(), tabs);
        QVERIFY(!WebView::isEngineLoaded());
        // The kernel lists here the files mapped into this process, so a web engine library pulled
        // in by linking would be found even when WebView reports that nothing is loaded.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libQt6WebEngineCore"));
    }

    void onlyHttpAddressesReachThePage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("service page") << QStringLiteral("http://127.0.0.1:8080/service.html") << true;
        // The scheme is compared without regard to case. QUrl turns it to lower case, so the
        // comparison with QUrl(address) in the test still holds.
        QTest::newRow("https, upper-case scheme") << QStringLiteral("HTTPS://www.example.invalid/a?b=1") << true;
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("data") << QStringLiteral("data:text/html,<b>x</b>") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://example.invalid/x") << false;
        // The scheme is right but the host between the slashes is empty, and that alone is enough
        // to refuse it.
        QTest::newRow("no host") << QStringLiteral("http:///service.html") << false;
        QTest::newRow("not an address") << QStringLiteral("用户隐私协议") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void onlyHttpAddressesReachThePage()
    {
        QFETCH(QString, address);
        QFETCH(bool, loaded);
        // Declared before the window, so the page is torn down while its engine still exists.
        ScopedRecordingEngine web;
        Window window;
        window.makeKeyAndVisible();
        auto *page = new Html5ShowViewController;
        page->setHtmlTitle(QStringLiteral("用户隐私协议"));
        page->setHtmlUrl(address);
        window.setRootViewController(page);
        // The title is shown for refused addresses too.
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("navTitle"))->text(), QStringLiteral("用户隐私协议"));
        if (!loaded) {
            // Refused when asked for: the loading view goes with nothing loaded.
            QTRY_VERIFY(LoadingView::onWindow(&window).isEmpty());
            QVERIFY(web.engine.loaded.isEmpty());
            return;
        }
        // The page is asked for behind the loading view, which stays until it has loaded.
        QTRY_COMPARE(web.engine.loaded.size(), 1);
        QCOMPARE(web.engine.loaded.first(), QUrl(address));
        QCOMPARE(LoadingView::onWindow(&window).size(), 1);
        // Stands in for the engine, which here never finishes by itself.
        Q_EMIT page->webView()->loadFinished(true);
        QVERIFY(LoadingView::onWindow(&window).isEmpty());
    }

    void closingThePresentedPageReturnsAndShowsTheTabBar()
    {
        ScopedRecordingEngine web;
        Window window;
        GWTabBarController *tabs = buildShell(window);
        auto *login = new ViewController;
        auto *loginNav = new NavigationController(login);
        QVERIFY(window.rootViewController()->presentViewController(loginNav, true));

        QPointer<Html5ShowViewController> page = new Html5ShowViewController;
        page->setHtmlUrl(QStringLiteral("http://127.0.0.1/service.html"));
        // The login screen inside the presented stack presents the page, so there are two layers
        // over the shell.
        QVERIFY(login->presentViewController(page, true));
        QCOMPARE(window.topViewController(), page.data());
        QVERIFY(tabs->isTabBarHidden());

        FINGER_TAP(page->findChild<QPushButton *>(QStringLiteral("backBtn")));
        // Closing takes away one layer only: the login stack is on top again, not the shell.
        QCOMPARE(window.topViewController(), loginNav);
        QVERIFY(login->isAppeared());
        QVERIFY(!tabs->isTabBarHidden());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The closed page deletes itself once the pending deletions run, so a caller must not keep
        // a bare pointer to it.
        QVERIFY(!page);
    }

    void pushedPagePopsBack()
    {
        ScopedRecordingEngine web;
        Window window;
        GWTabBarController *tabs = buildShell(window);
        tabs->setSelectedIndex(3);
        auto *nav = qobject_cast<NavigationController *>(tabs->viewControllers().at(3));
        auto *page = new Html5ShowViewController;
        nav->pushViewController(page, true);
        QVERIFY(tabs->isTabBarHidden());
        // The same handler as for a presented page; here it pops the stack, which goes from two
        // screens back to one.
        page->backBtnClicked();
        QCOMPARE(nav->viewControllers().size(), 1);
        QVERIFY(!tabs->isTabBarHidden());
    }

private:
    TestEnv m_env;
};

KORVANE_TEST_MAIN(TestHtml5ShowViewController)
#include "tst_html5showviewcontroller.moc"
