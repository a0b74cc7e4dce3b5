#include "me/about/aboutviewcontroller.h"
#include "me/feedback/feedbackviewcontroller.h"
#include "me/points/pointsfixture.h"
#include "platform/config.h"
#include "platform/settings.h"
#include "platform/system/systemservices.h"
#include "platform/ui/alertview.h"
#include "shell/account/screenfixture.h"
#include "shell/foundation/bundleextensions.h"
#include "shell/kit/actionsheet.h"
#include "shell/ui/html5showviewcontroller.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>


using namespace Qt::Literals::StringLiterals;

/// About: the numeric version order, the update record and its offer, the contact sheet.
class TestAboutViewController : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    RecordingSystemServices m_system;

    // Configuration and the canned reply are set before the controller is constructed, so a read
    // or request made during construction or on first display already finds them. The fixture must
    // have been started, since its base URL goes into the configuration.
    AboutViewController *open(ScreenFixture &f, const TestService::Reply &record)
    {
        Config::instance().setValue(u"help/versionRecordUrl"_s, f.service.baseUrl() + u"/check_version.php"_s);
        Config::instance().setValue(u"help/hotline"_s, u"4008001234"_s);
        Config::instance().setValue(u"help/supportMail"_s, u"help@example.com"_s);
        f.service.setPathReply(u"/check_version.php"_s, record);
        auto *about = new AboutViewController;
        f.openStack({about});
        return about;
    }
    // Wraps info in the reply envelope. Passing rule 0 gives the same payload in a reply that must
    // be ignored.
    static TestService::Reply record(const QJsonObject &info, int rule = 1)
    {
        return TestService::Reply::json({{"rule", rule}, {"msg", ""}, {"info", info}});
    }

private Q_SLOTS:
    // Set once for the whole run. Under the numeric order 0.1 sorts below this version and 99.1
    // above it.
    void initTestCase() { QCoreApplication::setApplicationVersion(u"2.0.0"_s); }
    void init()
    {
        m_env.resetData();
        Settings::reset();
        m_system.clear();
        SystemServices::setInstance(&m_system);
        // Covers the schemes the tests expect to be opened: https for the download link and
        // telprompt for the hotline.
        m_system.setHandledSchemes({u"https"_s, u"telprompt"_s, u"mailto"_s});
    }
    // Deferred deletions are flushed explicitly so that objects released with deleteLater do not
    // live on into the next test.
    void cleanup()
    {
        SystemServices::setInstance(nullptr);
        AppDelegate::instance().setUserInfo(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void numericOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Digit runs compare as whole numbers: 9 is less than 10, although as characters "9" sorts
        // after "1".
        QTest::newRow("9 before 10") << "1.9" << "1.10" << -1;
        QTest::newRow("equal") << "2.0.1" << "2.0.1" << 0;
        // When one text is a prefix of the other, the shorter sorts first, so 2.0 and 2.0.0 are
        // not equal.
        QTest::newRow("a longer text after") << "2.0" << "2.0.0" << -1;
        QTest::newRow("leading zeros do not count") << "1.01" << "1.1" << 0;
        QTest::newRow("build numbers") << "120" << "99" << 1;
        QTest::newRow("letters by character") << "1.0b" << "1.0a" << 1;
        QTest::newRow("empty first") << "" << "1" << -1;
    }
    void numericOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(AboutViewController::compareNumeric(a, b), order);
        // Swapping the arguments must flip the sign, so each row checks both directions, and
        // results must be exactly -1, 0 or 1.
        QCOMPARE(AboutViewController::compareNumeric(b, a), -order);
    }

    void recordReplacesTheStoredOneAndOffersIt()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker();
        // old_entry is absent from the reply, so its disappearance later proves the stored map is
        // replaced and not merged.
        Settings::standard().setValue(AboutViewController::recordKey(),
                                      QVariantMap{{u"lastest_version"_s, u"0.1"_s}, {u"old_entry"_s, u"x"_s}});
        AboutViewController *about = open(f, record({{"lastest_version", "99.1"}, {"release_notes", "新功能"},
                                                     {"update_url", "https://example.com/dl"}}));
        // The stored record names an older build: no offer until the new one arrives.
        QVERIFY(!about->findChild<QPushButton *>(u"versionButton"_s)->isVisible());
        QTRY_COMPARE(f.service.requestsTo(u"/check_version.php"_s).size(), 1);
        QTRY_VERIFY(about->findChild<QPushButton *>(u"versionButton"_s)->isVisible());
        QCOMPARE(f.service.requestsTo(u"/check_version.php"_s).first().field(u"device_type"_s), u"iOS"_s);
        const QVariantMap stored = Settings::standard().value(AboutViewController::recordKey()).toMap();
        QCOMPARE(stored.value(u"lastest_version"_s).toString(), u"99.1"_s);
        QVERIFY(!stored.contains(u"old_entry"_s));
        QCOMPARE(about->findChild<QLabel *>(u"versionLabel"_s)->text(), u"当前版本：%1"_s.arg(appBuild()));
        QCOMPARE(about->findChild<QLabel *>(u"versionLabelNew"_s)->text(), u"Tessaly v%1"_s.arg(appVersion()));
        // "rule" 1 here means a record: the member stays signed in.
        QVERIFY(AppDelegate::instance().userInfo());
        grabForEyes(&f.window, u"about"_s);

        f.click("versionButton");
        auto *alert = f.window.findChild<AlertView *>(u"versionAlert"_s);
        QVERIFY(alert);
        QCOMPARE(alert->title(), u"发现新版本99.1"_s);
        QCOMPARE(alert->message(), u"新功能"_s);
        // Index 1 is the button that follows update_url. Comparing the whole list also proves that
        // nothing else was opened.
        alert->dismissWithClickedButtonIndex(1);
        QCOMPARE(m_system.opened(), QList<QUrl>{QUrl(u"https://example.com/dl"_s)});
    }

    void otherRepliesChangeNothing_data()
    {
        QTest::addColumn<TestService::Reply>("reply");
        // The payload would be an offer if accepted, so only the rule value can keep it out.
        QTest::newRow("rule 0") << record({{"lastest_version", "99.1"}}, 0);
        QTest::newRow("info not an object") << TestService::Reply::json({{"rule", 1}, {"info", "99.1"}});
        QTest::newRow("garbage") << TestService::Reply::garbage();
        QTest::newRow("transport failure") << TestService::Reply::drop();
    }
    void otherRepliesChangeNothing()
    {
        QFETCH(TestService::Reply, reply);
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker();
        const QVariantMap old{{u"lastest_version"_s, u"0.1"_s}};
        Settings::standard().setValue(AboutViewController::recordKey(), old);
        AboutViewController *about = open(f, reply);
        QTRY_COMPARE(f.service.requestsTo(u"/check_version.php"_s).size(), 1);
        // A second request in line behind it shows the first was handled.
        about->loadLastestVersion();
        QTRY_COMPARE(f.service.requestsTo(u"/check_version.php"_s).size(), 2);
        // Runs events still queued, so a late change to the record or the button would show before
        // the checks.
        QCoreApplication::processEvents();
        QCOMPARE(Settings::standard().value(AboutViewController::recordKey()).toMap(), old);
        QVERIFY(!about->findChild<QPushButton *>(u"versionButton"_s)->isVisible());
        QVERIFY(AppDelegate::instance().userInfo());
    }

    void contactSheet()
    {
        PointsFixture f; // its web engine records what the privacy page would load
        QVERIFY(f.start(0));
        AboutViewController *about = open(f, record({{"lastest_version", "1.0"}}));
        // Its record handled first: no request is left in flight when the test ends.
        QTRY_VERIFY(Settings::standard().contains(AboutViewController::recordKey()));
        // Opens the sheet anew and looks it up by object name, so a dismissed sheet still awaiting
        // deletion could be found in place of the new one.
        const auto sheet = [&] {
            about->contactAction();
            return f.window.findChild<ActionSheet *>(u"contactSheet"_s);
        };
        ActionSheet *s = sheet();
        QVERIFY(s);
        QCOMPARE(s->buttons().size(), 4);
        QCOMPARE(s->buttons().at(2)->text(), u"4008001234"_s);
        s->clickButton(2);
        QCOMPARE(m_system.opened(), QList<QUrl>{QUrl(u"telprompt:4008001234"_s)});
        // Removes the first sheet before the next lookup by the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sheet()->clickButton(0);
        QVERIFY(qobject_cast<FeedBackViewController *>(f.top()));
        // Takes the feedback screen off the stack again, so the privacy page is presented with
        // About back on top.
        f.nav->popViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        about->checkUserProtocol();
        auto *page = qobject_cast<Html5ShowViewController *>(about->presentedViewController());
        QVERIFY(page);
        QCOMPARE(page->htmlTitle(), u"用户隐私协议"_s);
        QCOMPARE(page->htmlUrl(), f.service.baseUrl() + u"/service.html"_s);
        // The load may reach the engine after the page is presented, hence the wait. The list must
        // hold this one address and no other.
        QTRY_COMPARE(f.engine.loaded, QList<QUrl>{QUrl(f.service.baseUrl() + u"/service.html"_s)});
    }
};

// The class with Q_OBJECT is declared in a source file, so the moc file has to be included at the
// end for its meta-object code to be built.
KORVANE_TEST_MAIN(TestAboutViewController)
#include "tst_aboutviewcontroller.moc"
