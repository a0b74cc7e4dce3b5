/*
 * Checks how the four tab screens behave together inside a complete shell: which views load, what
 * a double tap and a login set off, and where the message page opens. init builds a new window and
 * shell for each test and keeps plain pointers to the screens; cleanup destroys the window and
 * clears the logged-in member. Between the two, tests act through the tab bar, the shared
 * notification centre or the window's navigation stack, then read the result from the screens. The
 * member, the stored band and the cached list are shared state outside the window.
 */
#include "community/message/messageviewcontroller.h"
#include "platform/documents.h"
#include "shell/account/accountwidgets.h"
#include "platform/notificationcenter.h"
#include "platform/ui/tableview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "steps/device/utildevice.h"
#include "support/fingertap.h"
#include "support/grab.h"
#include "support/shellfixture.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

/// The four tab roots as the shell builds them, met through the tab bar.
class TestTabRoots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<Window>();
        // The fixture is gone when init ends; the controllers it built live on in the window, so
        // these pointers hold until cleanup resets it.
        const ShellFixture shell(*m_window);
        m_walking = shell.walking;
        m_competitions = shell.competitions;
        m_community = shell.community;
        m_me = shell.me;
        m_tabs = shell.tabs;
    }

    void cleanup()
    {
        m_window.reset();
        AppDelegate::instance().setUserInfo(nullptr);
        // Runs the deletions still pending, so that no object of this test is left to answer a
        // notification in the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void onlyTheFirstTabLoadsAtStart()
    {
        QVERIFY(m_walking->isViewLoaded());
        QVERIFY(m_walking->isAppeared());
        // These checks must come before a tab is selected, since selecting one loads its view for
        // good.
        QVERIFY(!m_competitions->isViewLoaded());
        QVERIFY(!m_me->isViewLoaded());
        // A tab the member has not opened costs the start nothing to build.
        QVERIFY(m_me->findChildren<QWidget *>().isEmpty());
        grabForEyes(m_window.get(), QStringLiteral("shell"));
    }

    void doubleTapOnCommunityRefreshesTheFeed()
    {
        QSignalSpy refresh(m_community, &CommunityViewController::refreshRequested);
        GWTab *communityTab = m_tabs->tabBar()->tabs().at(GWTabBarController::kCommunityTab);
        QTest::mouseDClick(communityTab, Qt::LeftButton);
        QCOMPARE(refresh.size(), 1);
        QVERIFY(m_community->isAppeared());
    }

    void loginReachesEveryRoot()
    {
        auto member = std::make_shared<UserInfo>();
        member->setUserId(3);
        member->setName(QStringLiteral("<b>张三</b>"));
        AppDelegate::instance().setUserInfo(member);
        // The tab shows its cached competition when it first loads (read off the UI thread).
        Documents::write(CompetitionsViewController::cacheFileName(), R"([{"mid": 1, "name": "春季赛"}])");
        // Opening the Me tab builds its view; without that there would be no name label to find
        // below.
        m_tabs->setSelectedIndex(3);
        m_tabs->setSelectedIndex(1);
        // Waits with the event loop running, since the row arrives from another thread.
        QTRY_COMPARE(m_competitions->tableView()->numberOfRows(0), 1);
        QSignalSpy feedReload(m_community, &CommunityViewController::reloadRequested);
        auto band = std::make_shared<VDDeviceInfo>();
        band->setDeviceId(QStringLiteral("A1B2C3"));
        QVERIFY(UtilDevice::writeObject(band));

        // Observers run inside the post, so the checks below need no waiting.
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_login_success"));
        QVERIFY(!m_competitions->competitions());
        QCOMPARE(m_competitions->tableView()->numberOfRows(0), 0);
        QCOMPARE(feedReload.size(), 1); // even before the community tab was ever shown
        // The Me tab forgets an own band at every login, shown or not.
        QVERIFY(UtilDevice::getPairDevices().isEmpty());
        auto *name = m_me->findChild<QLabel *>(QStringLiteral("name"));
        QCOMPARE(name->text(), QStringLiteral("<b>张三</b>"));
        // Plain text keeps the tags in the name visible as typed; rich text would turn them into
        // bold type.
        QCOMPARE(name->textFormat(), Qt::PlainText);
    }

    void messageCentreOpensOnTheAskedKind_data()
    {
        QTest::addColumn<int>("jumpType");
        QTest::addColumn<int>("kind");
        QTest::newRow("system") << 1 << int(MessageViewController::System);
        QTest::newRow("comments") << 2 << int(MessageViewController::Comments);
        // 5 names neither kind, and the page falls back to the system messages.
        QTest::newRow("other value") << 5 << int(MessageViewController::System);
    }

    void messageCentreOpensOnTheAskedKind()
    {
        QFETCH(int, jumpType);
        QFETCH(int, kind);
        auto *rootNav = qobject_cast<NavigationController *>(m_window->rootViewController());
        auto *messages = new MessageViewController;
        // Set before the push, so that the kind is known when the page is shown.
        messages->setJumpType(jumpType);
        // Pushed on the window's own stack, above the tab bar controller, which is on top again
        // after the back button.
        rootNav->pushViewController(messages, true);
        QCOMPARE(int(messages->selectedKind()), kind);
        QVERIFY(AccountWidgets::isSelected(messages->tabButton(MessageViewController::Kind(kind))));
        FINGER_TAP(messages->findChild<QPushButton *>(QStringLiteral("backButton")));
        QCOMPARE(rootNav->topViewController(), m_tabs);
    }

private:
    TestEnv m_env;
    std::unique_ptr<Window> m_window;
    GWTabBarController *m_tabs = nullptr;
    WalkingViewController *m_walking = nullptr;
    CompetitionsViewController *m_competitions = nullptr;
    CommunityViewController *m_community = nullptr;
    MeViewController *m_me = nullptr;
};

KORVANE_TEST_MAIN(TestTabRoots)
#include "tst_tabroots.moc"
