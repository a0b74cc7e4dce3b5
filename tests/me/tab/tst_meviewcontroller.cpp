#include "me/equipment/myequipmentviewcontroller.h"
#include "me/points/scoreprizingviewcontroller.h"
#include "me/tab/meviewcontroller.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/personinfoviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "support/grab.h"
#include "support/shellfixture.h"
#include "support/testenv.h"

#include <QPushButton>
#include <QTest>

/// The Me tab's menu: each built screen is reached from it, at every supported width.
class TestMeViewController : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;

private Q_SLOTS:
    void cleanup()
    {
        AppDelegate::instance().setUserInfo(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void menuOpensEachBuiltScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("320 x 480") << 320 << 480;
        QTest::newRow("375 x 667") << 375 << 667;
        QTest::newRow("414 x 736") << 414 << 736;
    }
    void menuOpensEachBuiltScreen()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        auto member = std::make_shared<UserInfo>();
        member->setUserId(7);
        member->setUserName(QStringLiteral("walker"));
        member->setName(QStringLiteral("张三"));
        AppDelegate::instance().setUserInfo(member);
        Window window;
        window.setScreenSize(QSize(width, height));
        const ShellFixture shell(window);
        shell.tabs->setSelectedIndex(3); // the Me tab
        QVERIFY(shell.me->isAppeared());
        NavigationController *nav = shell.me->navigationController();
        QVERIFY(nav);
        grabForEyes(&window, QStringLiteral("me-tab-%1").arg(width));

        const QList<QPair<const char *, const QMetaObject *>> entries{
            {"prizeBtn", &ScorePrizingViewController::staticMetaObject},
            {"personInfoBtn", &PersonInfoViewController::staticMetaObject},
            {"myEquipmentBtn", &MyEquipmentViewController::staticMetaObject},
            {"accountAndSecurityBtn", &AccountAndSecurityViewController::staticMetaObject},
        };
        for (const auto &[name, screen] : entries) {
            auto *row = shell.me->findChild<QPushButton *>(QString::fromLatin1(name));
            QVERIFY2(row && row->isVisible(), name);
            // The whole row is on screen: nothing runs past the right edge.
            const QRect onWindow(row->mapTo(&window, QPoint(0, 0)), row->size());
            QVERIFY2(QRect(0, 0, width, height).contains(onWindow), name);
            QTest::mouseClick(row, Qt::LeftButton);
            QCOMPARE(nav->topViewController()->metaObject(), screen);
            nav->popToRootViewController(false);
            QCOMPARE(nav->topViewController(), shell.me);
        }
    }
};

QTEST_MAIN(TestMeViewController)
#include "tst_meviewcontroller.moc"
