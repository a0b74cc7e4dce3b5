/*
 * Calls the AppHost instance against a real window and checks the outcome there: a page pushed, an
 * alert shown, the window restored. Each test starts with a new key window whose root is a
 * navigation controller, because the calls name no window and have to find the one on display.
 * cleanup() deletes it again, so no page or alert carries over to the next row.
 */
#include "shell/services/apphost.h"

#include "support/testenv.h"
#include "support/testmain.h"

#include "community/message/messageviewcontroller.h"
#include "platform/applifecycle.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"

#include <QPushButton>
#include <QTest>

// The real app's side of push alerts and opened URLs, on a real window.
class TestAppHost : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    Window *m_window = nullptr;
    NavigationController *m_navigation = nullptr;

private Q_SLOTS:
    void init()
    {
        m_window = new Window;
        m_navigation = new NavigationController(new ViewController);
        m_window->setRootViewController(m_navigation);
        m_window->makeKeyAndVisible();
    }
    void cleanup() { delete m_window; }

    void messageCentreIsPushedOnTheRootNavigation_data()
    {
        QTest::addColumn<int>("jumpType");
        QTest::addColumn<int>("kind");
        // The two numbers are different scales: the jump type is what the caller passes in, the
        // kind is the page's own enum.
        QTest::newRow("system") << 1 << int(MessageViewController::System);
        QTest::newRow("comments") << 2 << int(MessageViewController::Comments);
    }
    void messageCentreIsPushedOnTheRootNavigation()
    {
        QFETCH(int, jumpType);
        QFETCH(int, kind);
        AppHost::instance().openMessageCenter(jumpType);
        auto *messages = qobject_cast<MessageViewController *>(m_navigation->topViewController());
        QVERIFY(messages);
        QCOMPARE(messages->jumpType(), jumpType);
        // Loaded by hand, so that selectedKind() is read from a page whose view exists, without
        // waiting for the push to be displayed.
        messages->loadViewIfNeeded();
        QCOMPARE(int(messages->selectedKind()), kind);
    }

    void alertOnTheKeyWindow()
    {
        int clicks = 0;
        AppHost::instance().showAlert(QStringLiteral("新消息"), QStringLiteral("<b>plain</b>"), QStringLiteral("知道了"),
                                      [&clicks] { ++clicks; });
        const auto alerts = m_window->findChildren<AlertView *>();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.constFirst()->title(), QStringLiteral("新消息"));
        // The tags have to come back as typed, neither stripped nor escaped.
        QCOMPARE(alerts.constFirst()->message(), QStringLiteral("<b>plain</b>"));
        QCOMPARE(alerts.constFirst()->buttonTitle(0), QStringLiteral("知道了"));
        // Index 0 is the button whose title was just checked; dismissing through it has to run the
        // callback once.
        alerts.constFirst()->dismissWithClickedButtonIndex(0);
        QCOMPARE(clicks, 1);
    }

    void bringToFrontRestoresAndActivatesTheWindow()
    {
        // A widget URL from a second start: the app's window comes back from the task bar.
        m_window->showMinimized();
        QVERIFY(m_window->isMinimized());
        AppHost::instance().bringToFront();
        QVERIFY(!m_window->isMinimized());
        QVERIFY(m_window->isVisible());
        // The window system grants activation in its own time, hence the wait, while the restored
        // state is checked at once.
        QTRY_VERIFY(m_window->isActiveWindow());
    }

    void activeFollowsTheLifecycle()
    {
        AppLifecycle lifecycle;
        AppLifecycle::setInstance(&lifecycle);
        lifecycle.launch();
        lifecycle.becomeActive();
        QVERIFY(AppHost::instance().isApplicationActive());
        lifecycle.enterBackground();
        QVERIFY(!AppHost::instance().isApplicationActive());
        // Taken back before the local lifecycle goes out of scope, or the instance pointer would
        // be left dangling for the next test.
        AppLifecycle::setInstance(nullptr);
    }
};

KORVANE_TEST_MAIN(TestAppHost)
#include "tst_apphost.moc"
