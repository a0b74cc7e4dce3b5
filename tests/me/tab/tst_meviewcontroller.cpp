/*
 * Runs the Me tab inside the app's shell against a local test service and checks its labels,
 * counter switch, update checks and menu. MeFixture joins service, window and shell; a test signs
 * a member in, may write a band to the device file, shows the tab, then taps or posts a
 * notification and reads labels, settings and recorded requests. Settings, the member, the device
 * file, the clock and the system services are shared by the whole process, so init and cleanup or
 * a guard object put them back. Replies, member and band have to be in place before showMe(),
 * because the tab reads them and sends its check as it appears.
 */
#include "community/message/notificationviewcontroller.h"
#include "community/personal/personalnoveltyviewcontroller.h"
#include "me/about/aboutviewcontroller.h"
#include "me/equipment/myequipmentviewcontroller.h"
#include "me/faq/questionviewcontroller.h"
#include "me/feedback/feedbackviewcontroller.h"
#include "me/points/scoreprizingviewcontroller.h"
#include "me/tab/meprofile.h"
#include "me/tab/meviewcontroller.h"
#include "me/tab/unbinddeviceview.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "support/manualclock.h"
#include "platform/pedometer.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/kits/analyticskit.h"
#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "platform/system/systemservices.h"
#include "platform/ui/alertview.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/personinfoviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/client/replyvalue.h"
#include "shell/foundation/bundleextensions.h"
#include "shell/models/userinfo.h"
#include "shell/services/pushsettings.h"
#include "shell/tabbar/gwtabbar.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "steps/device/utildevice.h"
#include "support/grab.h"
#include "support/longnames.h"
#include "support/phonescreen.h"
#include "support/fingertap.h"
#include "support/rowtaps.h"
#include "support/shellfixture.h"
#include "support/stackedmarks.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The setting is the reverse of the switch: true means the phone's counter is off. Tests therefore
// expect it to be false whenever switchOn() is true.
const QString kCounterOff = u"mobileStepCounterOff"_s;

// A band of the app's own kind, as against the plain DeviceInfo the cloud tests write. Its id is
// what the "unbind_device" request must carry, and the parameter lets a test leave it empty or
// null.
VDDeviceInfoPtr ownBand(const QString &id = u"A1B2C3"_s)
{
    auto band = std::make_shared<VDDeviceInfo>();
    band->setDeviceId(id);
    band->setDeviceName(u"VX-Band"_s);
    band->setBroadcastId(u"0A1B2C3D"_s);
    return band;
}

// Makes a new object at each call, so a test can change its fields freely. The device type 6
// differs from the 1 expected after an unbinding or a login, so reading 1 later proves that it was
// changed.
std::shared_ptr<UserInfo> member()
{
    auto m = std::make_shared<UserInfo>();
    m->setUserId(42);
    m->setVcode(u"tok"_s);
    m->setUserName(u"walker"_s);
    m->setName(u"张三"_s);
    m->setDeviceType(6);
    return m;
}

/// The notifications of the counter switch and the unbinding, in the order they were posted.
struct Posted : QObject {
    // Filled in order of arrival. A test may clear it midway to look only at what its next step
    // causes.
    QStringList names;
    Posted()
    {
        for (const QString &name : {u"MobileStepCounterStartStop"_s, u"pedometerDeviceDeleteSuccess"_s,
                                    u"pedometerDataWorkingDone"_s})
            NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification &n) { names << n.name; });
    }
};

/// Pins the clock to a morning of @p day.
struct ManualClockPin {
    // Clock is given just a pointer to this member, so the pin has to stay in scope for as long as
    // the tab may ask for the time.
    ManualClock clock;
    explicit ManualClockPin(QDate day)
        : clock(QDateTime(day, QTime(9, 0), QTimeZone("Asia/Shanghai")))
    {
        Clock::setCurrent(&clock);
    }
    // Takes the pointer back before the clock it refers to is destroyed.
    ~ManualClockPin() { Clock::setCurrent(nullptr); }
};

/// The app's shell on a window with the test service behind the client.
struct MeFixture {
    // The order of these three members counts: they are destroyed from last to first, so the shell
    // goes before the window it was built on, and both go before the service.
    TestService service;
    Window window;
    std::unique_ptr<ShellFixture> shell;

    // The address comes from the running service and goes into the configuration before the shell
    // is built. On false there is no shell, so neither me() nor anything that relies on it may be
    // called.
    bool start(QSize screen = QSize(375, 667))
    {
        if (!service.start())
            return false;
        setTestConfig(service.baseUrl());
        window.setScreenSize(screen);
        shell = std::make_unique<ShellFixture>(window);
        return true;
    }
    /// Starts with member 42 signed in and a "check" reply that offers nothing.
    bool startSignedIn(QSize screen = QSize(375, 667))
    {
        if (!start(screen))
            return false;
        // Set ahead of the sign-in and the first appearance, since the tab sends its silent check
        // as it appears.
        checkReply(u"1.0"_s);
        AppDelegate::instance().setUserInfo(member());
        return true;
    }
    MeViewController *me() const { return shell->me; }
    void showMe() const
    {
        // Leaving for tab 0 first makes tab 3 appear anew even when it was already selected. The
        // tests that call showMe() twice depend on that.
        shell->tabs->setSelectedIndex(0);
        shell->tabs->setSelectedIndex(3);
        QCoreApplication::processEvents();
    }
    /// A view of the tab as it stands (built when the tab first opens, or here).
    template<typename T>
    T *child(const char *name) const
    {
        // Builds the tab's view if it has not been opened yet, so a test can set or read a widget
        // before the first appearance.
        shell->me->loadViewIfNeeded();
        return shell->me->findChild<T *>(QString::fromLatin1(name));
    }
    // The label must exist: the lookup result is used without a null check, so a mistyped name
    // crashes the test instead of failing it.
    QString text(const char *label) const { return child<QLabel>(label)->text(); }
    bool switchOn() const { return child<QCheckBox>("autoWalkSwitch")->isChecked(); }
    // Searches the whole window, as the overlay need not lie inside the tab. Null is what the
    // tests take as closed.
    UnbindDeviceView *overlay() const { return window.findChild<UnbindDeviceView *>(); }
    void checkReply(const QString &version)
    {
        service.setReply(u"check"_s, TestService::Reply::json({{"rule", 0},
                                                               {"info", QJsonObject{{"url", "https://example.com/app"},
                                                                                    {"version", version}}}}));
    }
};

} // namespace

/// The Me tab: the summary, the counter switch with the unbinding, the update checks, the menu.
class TestMeViewController : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    // Takes the place of the platform's services, so an address the app opens is recorded here and
    // no browser starts.
    RecordingSystemServices m_system;

private Q_SLOTS:
    // Runs before each data row. Data, settings and the record of opened addresses are emptied
    // first, so nothing from the row before can satisfy a check.
    void init()
    {
        m_env.resetData();
        Settings::reset();
        m_system.clear();
        SystemServices::setInstance(&m_system);
        m_system.setHandledSchemes({u"http"_s, u"https"_s, u"telprompt"_s});
        // "0" lets the tab send its silent check. One test sets "1" to hold it back, and this line
        // undoes that for the next.
        AnalyticsKit::instance().setConfigParam(u"IS_Checking_Version"_s, u"0"_s);
        // Drops the callback cloudBands() installs. It writes to a list local to that test and
        // must not be called once the list is gone.
        MeViewController::setCloudBandUnbinder({});
    }
    // The test's fixture is already destroyed here, so what is left is process-wide: the member,
    // the device file and the services pointer. Deferred deletions are delivered last, to keep
    // dying objects out of the next row.
    void cleanup()
    {
        AppDelegate::instance().setUserInfo(nullptr);
        UtilDevice::removeDevicePlist();
        SystemServices::setInstance(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The age is the plain difference of the years, 2026 - 1990 = 36, and the day plays no part. A
    // year still to come and an empty text give no value, so the label is left alone; a year that
    // is zero, cut short or not made of digits gives "--".
    void ageText_data()
    {
        QTest::addColumn<QString>("birthDay");
        QTest::addColumn<QString>("shown"); // "keep": the label keeps its text
        QTest::newRow("a birthday") << "1990-05-01" << "36岁";
        QTest::newRow("born this year") << "2026-01-01" << "0岁";
        QTest::newRow("a later year") << "2030-01-01" << "keep";
        QTest::newRow("never set") << "0000-00-00" << "--";
        QTest::newRow("too short for a year") << "19" << "--";
        QTest::newRow("no digits") << "abcd-01-01" << "--";
        QTest::newRow("empty") << "" << "keep";
    }
    void ageText()
    {
        QFETCH(QString, birthDay);
        QFETCH(QString, shown);
        // The result is optional. Turning "no value" into "keep" lets one text column tell it
        // apart from "--", which is a value to be shown.
        const auto age = MeProfile::ageText(birthDay, 2026);
        QCOMPARE(age.value_or(u"keep"_s), shown);
    }

    void ownAvatar_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("own");
        QTest::newRow("a picture path") << "avatar/42.png" << true;
        QTest::newRow("a full address") << "https://img.example.com/42.jpg" << true;
        QTest::newRow("none") << "" << false;
        // What the service sends for a member without a picture: the second host's bare folder.
        QTest::newRow("the second host's image base") << "https://second.example.com/zrt_img/" << false;
    }
    void ownAvatar()
    {
        QFETCH(QString, icon);
        QFETCH(bool, own);
        // The last row's address is this host followed by its picture folder. The host must be
        // configured first, or there would be nothing to recognise that address by.
        Config::instance().setValue(u"service/secondHost"_s, u"https://second.example.com"_s);
        QCOMPARE(MeProfile::hasOwnAvatar(icon), own);
    }

    // Versions are compared part by part as numbers: 10 is above 9, although "1.10" sorts before
    // "1.9" as text. A missing part counts as zero, so 2.0 equals 2.0.0, and an empty version from
    // the service is not newer than anything.
    void versions_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("newer");
        QTest::newRow("1.10 is newer than 1.9") << "1.9" << "1.10" << true;
        QTest::newRow("2.0 against 2.0.0 offers nothing") << "2.0.0" << "2.0" << false;
        // With the dots removed 191 > 20, and 2.0 was never offered.
        QTest::newRow("1.9.1 is offered 2.0") << "1.9.1" << "2.0" << true;
        QTest::newRow("equal") << "1.0" << "1.0" << false;
        QTest::newRow("no version in the reply") << "1.0" << "" << false;
    }
    void versions()
    {
        QFETCH(QString, app);
        QFETCH(QString, service);
        QFETCH(bool, newer);
        QCOMPARE(MeProfile::isServiceVersionNewer(app, service), newer);
    }

    // Height and weight are rounded to whole units, 172.4 to 172 and 60.6 to 61, and zero is shown
    // as "--". The "0000-00-00" birthday of the second row gives no age, yet does not keep that
    // row from 100%. The last row's empty birthday leaves the age label as it was, which is "--"
    // on a new tab.
    void summary_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("nickName");
        QTest::addColumn<float>("height");
        QTest::addColumn<float>("weight");
        QTest::addColumn<QString>("birthDay");
        QTest::addColumn<int>("city");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("heightText");
        QTest::addColumn<QString>("weightText");
        QTest::addColumn<QString>("ageText");
        QTest::newRow("upper-case .PNG, half filled") << "me.PNG" << "" << 0.f << 65.f << "1990-05-01" << 12 << "50%"
                                                      << "--" << "65kg" << "36岁";
        QTest::newRow("everything filled") << "me.jpeg" << "阿三" << 172.4f << 60.6f << "0000-00-00" << 3 << "100%"
                                           << "172cm" << "61kg" << "--";
        QTest::newRow("nothing filled") << "" << "" << 0.f << 0.f << "" << 0 << "0%" << "--" << "--" << "--";
    }
    void summary()
    {
        QFETCH(QString, icon);
        QFETCH(QString, nickName);
        QFETCH(float, height);
        QFETCH(float, weight);
        QFETCH(QString, birthDay);
        QFETCH(int, city);
        MeFixture f;
        QVERIFY(f.start());
        f.checkReply(u"1.0"_s);
        // Fixes the year at 2026, so that a birthday in 1990 gives 36 whenever the test is run.
        ManualClockPin clock(QDate(2026, 6, 1));
        auto m = member();
        m->setIcon(icon);
        m->setNickName(nickName);
        m->setHeight(height);
        m->setWeight(weight);
        m->setBirthDay(birthDay);
        m->setLocationId(city);
        m->setGoal(8000);
        m->setScore(120);
        m->setCompanyName(u"示例机构"_s);
        m->setGroupName(u"一组"_s);
        AppDelegate::instance().setUserInfo(m);
        f.showMe();
        // QTEST compares with the named column of the current data row, which is why the four
        // expected texts are not fetched above.
        QTEST(f.text("percentLabel"), "percent");
        QTEST(f.text("height"), "heightText");
        QTEST(f.text("weight"), "weightText");
        QTEST(f.text("age"), "ageText");
        QCOMPARE(f.text("name"), u"张三"_s);
        QCOMPARE(f.text("company"), u"示例机构"_s);
        QCOMPARE(f.text("department"), u"一组"_s);
        QCOMPARE(f.text("scrore"), u"120积分"_s);
        QCOMPARE(f.text("target"), u"8000步"_s);
        // The edit mark sits 6 points after the name.
        QVERIFY(f.child<QLabel>("infoUpdate")->x() > f.child<QLabel>("name")->x() + 6);
    }

    void aSampleMemberOfStackedMarksIsShownCut()
    {
        // The sample login reply with each human text as one letter carrying 800,000
        // combining marks: the Me tab froze for seconds laying out the name whole.
        const auto stacked = UserInfo::userInfoWithDic(ReplyValue::fromJson(StackedMarks::stackedFixture(u"login.json"_s)));
        QVERIFY(stacked);
        MeFixture f;
        QVERIFY(f.start());
        f.checkReply(u"1.0"_s);
        AppDelegate::instance().setUserInfo(stacked);
        f.showMe();
        // The expected cut is the letter, as many U+0301 marks as are allowed on one character,
        // and the ellipsis U+2026. Taking the count from the constant keeps the test right if the
        // limit changes.
        const QString marks(OutsideText::kMaxMarksPerCharacter, QChar(0x0301));
        QCOMPARE(f.text("name"), u"演"_s + marks + QChar(0x2026));
        QCOMPARE(f.text("company"), u"示"_s + marks + QChar(0x2026));
        QCOMPARE(f.text("department"), u"研"_s + marks + QChar(0x2026));
        // The edit mark follows the name as shown, not as sent.
        QVERIFY(f.child<QLabel>("infoUpdate")->x() < f.child<QLabel>("name")->x() + 60);
        grabForEyes(&f.window, u"me-stacked-name"_s);
    }

    // A long name, organisation and group from the service (27 characters) end in an
    // ellipsis after whole glyphs: the name and the edit pencil after it short of 资料完整度,
    // the organisation short of the percentage, on the tab and on 个人资料.
    void longNamesCoverNoFigure_data() { addLongNameRows(); }
    void longNamesCoverNoFigure()
    {
        // Both columns, width and name, come from addLongNameRows(), the shared helper that fills
        // this test's table.
        QFETCH(int, width);
        QFETCH(QString, name);
        MeFixture f;
        QVERIFY(f.start(QSize(width, 568)));
        f.checkReply(u"1.0"_s);
        auto m = member();
        m->setName(name);
        m->setNickName(name);
        m->setCompanyName(name);
        m->setGroupName(name);
        AppDelegate::instance().setUserInfo(m);
        f.showMe();
        f.window.grab(); // drawn, as on screen
        const QWidget *window = &f.window;
        // Puts every box into window coordinates. The views have different parents, so their own x
        // values can't be compared directly.
        const auto onWindow = [window](const QWidget *view) { return QRect(view->mapTo(window, QPoint(0, 0)), view->size()); };
        // Where a right-aligned figure's text starts.
        const auto textLeft = [onWindow, me = f.me()](const char *label) {
            const auto *figure = me->findChild<QLabel *>(QLatin1String(label));
            // QRect::right() is the last pixel inside the box, hence the + 1. A label whose
            // right() is 299 with a text 40 wide has that text starting at 300 - 40 = 260. The
            // label's left edge would not do, as the box may be wider than its text.
            return onWindow(figure).right() + 1 - figure->fontMetrics().horizontalAdvance(figure->text());
        };
        const QRect nameBox = onWindow(f.child<QLabel>("name"));
        const QRect pencil = onWindow(f.child<QLabel>("infoUpdate"));
        QVERIFY2(nameBox.right() < pencil.left(), "the pencil follows the name");
        QVERIFY2(pencil.right() < textLeft("percentTitle"), "the pencil ends before 资料完整度");
        QVERIFY2(onWindow(f.child<QLabel>("company")).right() < textLeft("percentLabel"), "the organisation ends before the percentage");
        QVERIFY(onWindow(f.child<QLabel>("department")).right() < width);
        // Each is drawn whole where it fits, else as whole glyphs and an ellipsis, inside its label.
        const auto fits = [&name](const ShownLabel *shown) {
            // Looks at the text really drawn, not the one that was set. With the ellipsis chopped
            // off, what remains must be the beginning of the name, and the whole must be no wider
            // than the label.
            const QString drawn = shown->drawnText();
            return (drawn == name || (drawn.endsWith(QChar(0x2026)) && name.startsWith(drawn.chopped(1))))
                   && shown->fontMetrics().horizontalAdvance(drawn) <= shown->width();
        };
        QVERIFY(f.child<ShownLabel>("name")->drawnText().endsWith(QChar(0x2026))); // the name never fits
        for (const char *label : {"name", "company", "department"})
            QVERIFY2(fits(f.child<ShownLabel>(label)), label);
        grabForEyes(&f.window, u"me-long-name-%1"_s.arg(QString::fromLatin1(QTest::currentDataTag())));

        f.me()->onPersonInfo();
        auto *profile = qobject_cast<PersonInfoViewController *>(f.me()->navigationController()->topViewController());
        QVERIFY(profile);
        // Polled, as the page need not be visible the moment it is on top of the stack.
        QTRY_VERIFY(profile->isVisible());
        f.window.grab();
        const auto *shownName = profile->findChild<ShownLabel *>(u"name"_s);
        QVERIFY(fits(shownName));
        QVERIFY(onWindow(shownName).right() < width);
        grabForEyes(&f.window, u"profile-long-name-%1"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // A birth year of 2030 lies after the pinned 2026 and gives no age, so the label has to keep
    // the 36 it already shows.
    void laterBirthdayKeepsTheAge()
    {
        MeFixture f;
        QVERIFY(f.start());
        f.checkReply(u"1.0"_s);
        ManualClockPin clock(QDate(2026, 6, 1));
        auto m = member();
        m->setBirthDay(u"1990-05-01"_s);
        AppDelegate::instance().setUserInfo(m);
        f.showMe();
        QCOMPARE(f.text("age"), u"36岁"_s);
        // A second object is built from the first, so the new birthday does not reach the member
        // already signed in.
        auto later = std::make_shared<UserInfo>(*m);
        later->setBirthDay(u"2030-01-01"_s);
        AppDelegate::instance().setUserInfo(later);
        // Asks the tab to read the member again while it is on screen; the unchanged age counts
        // only after such an update.
        NotificationCenter::defaultCenter().post(u"notification_profile_update"_s);
        QCOMPARE(f.text("age"), u"36岁"_s);
    }

    // Uses start() without a sign-in, so the tab has no member to read and must fall back to zero
    // points and 0%.
    void nobodySignedInShowsNoPoints()
    {
        MeFixture f;
        QVERIFY(f.start());
        f.checkReply(u"1.0"_s);
        f.showMe();
        QCOMPARE(f.text("scrore"), u"0积分"_s);
        QCOMPARE(f.text("percentLabel"), u"0%"_s);
    }

    // The version view stands for being up to date: it is hidden when a newer version is found and
    // shown otherwise. The second row takes appVersion(), so it stays an equal version whatever
    // the app's number is.
    void silentCheck_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("versionViewShown");
        QTest::newRow("a newer version") << "99.0" << false;
        QTest::newRow("the same version") << appVersion() << true;
    }
    void silentCheck()
    {
        QFETCH(QString, version);
        QFETCH(bool, versionViewShown);
        MeFixture f;
        QVERIFY(f.start());
        AppDelegate::instance().setUserInfo(member());
        // Starts from the opposite of what is expected, so a tab that ignored the reply would
        // fail.
        f.child<QWidget>("versionView")->setVisible(!versionViewShown);
        f.checkReply(version);
        f.showMe();
        QTRY_COMPARE(f.service.requestsFor(u"check"_s).size(), 1);
        QCOMPARE(f.service.requestsFor(u"check"_s).first().field(u"type"_s), u"1"_s);
        // isVisibleTo(me) asks whether the view would be seen if the tab is, so the state of the
        // window around it does not matter.
        QTRY_COMPARE(f.child<QWidget>("versionView")->isVisibleTo(f.me()), versionViewShown);
        QCOMPARE(f.me()->versionUrl(), u"https://example.com/app"_s);
    }

    void reviewSwitchSendsNoSilentCheck()
    {
        MeFixture f;
        QVERIFY(f.start());
        AppDelegate::instance().setUserInfo(member());
        // Set after start() but before the tab appears, which is when the decision about the
        // silent check is made.
        AnalyticsKit::instance().setConfigParam(u"IS_Checking_Version"_s, u"1"_s);
        f.checkReply(u"99.0"_s);
        // Hidden first, so finding it visible shows that the tab itself brought it back without
        // asking the service.
        f.child<QWidget>("versionView")->hide();
        f.showMe();
        QVERIFY(f.child<QWidget>("versionView")->isVisibleTo(f.me()));
        // The button still asks: its request is the only one.
        f.me()->checkVersion();
        // The alert stands for an answered request. Any silent check would have gone out earlier,
        // as the tab appeared, so the count of one on the next line belongs to the button.
        QTRY_VERIFY(f.window.findChild<AlertView *>(u"updateAlert"_s));
        QCOMPARE(f.service.requestsFor(u"check"_s).size(), 1);
    }

    void checkOnTheButtonOffersTheUpdate()
    {
        MeFixture f;
        QVERIFY(f.start());
        AppDelegate::instance().setUserInfo(member());
        f.checkReply(u"99.0"_s);
        f.showMe();
        // Waits for the silent check first, so it is not still on its way when the button sends
        // its own.
        QTRY_COMPARE(f.service.requestsFor(u"check"_s).size(), 1);
        f.me()->checkVersion();
        AlertView *alert = nullptr;
        // The assignment sits inside the condition, so the search is repeated until the alert
        // exists and the pointer is then ready for use. The extra parentheses make it a value to
        // test.
        QTRY_VERIFY((alert = f.window.findChild<AlertView *>(u"updateAlert"_s)));
        QCOMPARE(alert->title(), u"发现新版本99.0"_s);
        QCOMPARE(alert->buttonTitle(0), u"取消"_s);
        QCOMPARE(alert->buttonTitle(1), u"升级"_s);
        // Button 1 is 升级. Its address comes from the "check" reply and has to reach the system
        // services exactly once.
        alert->dismissWithClickedButtonIndex(1);
        QCOMPARE(m_system.opened(), QList<QUrl>{QUrl(u"https://example.com/app"_s)});
    }

    // Three ways the question can end: declined, so no request goes out; accepted but refused by
    // the service with code 2; and accepted with code 1, the one case in which the band is
    // forgotten.
    void ownBandAnswers_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("code"); // the "unbind_device" reply; 0 when nothing is sent
        QTest::newRow("不开启 sends nothing") << int(UnbindDeviceView::kKeepTag) << 0;
        QTest::newRow("开启, refused") << int(UnbindDeviceView::kOpenTag) << 2;
        QTest::newRow("开启, unbound") << int(UnbindDeviceView::kOpenTag) << 1;
    }
    void ownBandAnswers()
    {
        QFETCH(int, tag);
        QFETCH(int, code);
        Posted posted; // before the tab's own observers, so it hears each post as it is made
        // A morning, so the ten minutes counted below lie within today at any hour of the run.
        ManualClockPin clock(QDate(2026, 6, 1));
        MeFixture f;
        QVERIFY(f.startSignedIn());
        QVERIFY(UtilDevice::writeObject(ownBand()));
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        // With the clock at 09:00 the period runs from 08:50 to 09:00 on the same day, so its 500
        // steps count as today's.
        const QDateTime now = Clock::current()->now();
        link.addStepPeriodWithStartTime(now.addSecs(-600).toString(u"yyyy-MM-dd HH:mm:ss"_s),
                                        now.toString(u"yyyy-MM-dd HH:mm:ss"_s), 500, u"VX-A1B2C3"_s);
        QCOMPARE(link.getTodayTotalNumber(), 500);
        f.showMe();
        // A bound band keeps the phone's own counter off, so the switch is off and the setting is
        // true before anything is tapped.
        QVERIFY(!f.switchOn());
        QVERIFY(Settings::standard().boolValue(kCounterOff));
        QCOMPARE(f.text("isBandingDevice"), u"已绑定设备"_s);
        QCOMPARE(f.child<QLabel>("isBandingImage")->property("imageName").toString(), u"vandry_icon.png"_s);

        // While a band is bound, a tap does not turn the switch on but asks about unbinding; the
        // switch stays off until that is settled.
        FINGER_TAP(f.child<QCheckBox>("autoWalkSwitch"));
        QVERIFY(f.overlay());
        QVERIFY(!f.switchOn());
        if (code)
            f.service.setReply(u"unbind_device"_s, TestService::Reply::json({{"code", code}, {"msg", ""}}));
        // Emptied after the question is up and before it is answered, so the list holds just what
        // the answer sets off.
        posted.names.clear();
        FINGER_TAP(f.overlay()->findChild<QPushButton *>(u"unbindButton%1"_s.arg(tag)));
        QVERIFY(!f.overlay());
        if (code == 0) {
            QVERIFY(!f.switchOn());
            QVERIFY(Settings::standard().boolValue(kCounterOff));
            // The next question to the service is the only one it hears.
            f.me()->checkVersion();
            // One check came from the tab's appearance and one from the button. Any unbinding
            // request would have been sent before the second check, so its absence means something
            // by now.
            QTRY_COMPARE(f.service.requestsFor(u"check"_s).size(), 2);
            QVERIFY(f.service.requestsFor(u"unbind_device"_s).isEmpty());
            return;
        }
        QTRY_COMPARE(f.service.requestsFor(u"unbind_device"_s).size(), 1);
        const TestService::Request request = f.service.requestsFor(u"unbind_device"_s).first();
        // In the request "code" carries the band's id, while in the reply the same word holds the
        // result.
        QCOMPARE(request.field(u"code"_s), u"A1B2C3"_s);
        QCOMPARE(request.field(u"user_id"_s), u"42"_s);
        // A refusal must change nothing: the switch stays off, the band stays in the file and
        // nothing is posted. The extra check gives the refusal a further round with the service
        // before that is tested.
        if (code != 1) {
            f.me()->checkVersion();
            QTRY_COMPARE(f.service.requestsFor(u"check"_s).size(), 2);
            QVERIFY(!f.switchOn());
            QCOMPARE(UtilDevice::getPairDevices().size(), 1);
            QVERIFY(posted.names.isEmpty());
            return;
        }
        // Polled, because the switch follows the reply and not the tap. The checks after it rest
        // on the unbinding being finished by then.
        QTRY_VERIFY(f.switchOn());
        QVERIFY(!Settings::standard().boolValue(kCounterOff));
        QVERIFY(UtilDevice::getPairDevices().isEmpty());
        // The band's 500 steps go with it, so today's total falls back to zero.
        QCOMPARE(link.getTodayTotalNumber(), 0);
        QCOMPARE(AppDelegate::instance().userInfo()->deviceType(), 1);
        QCOMPARE(f.text("isBandingDevice"), u"未绑定设备"_s);
        // On, then the deletion (which this tab also hears: on again), then the sync done.
        QCOMPARE(posted.names, (QStringList{u"MobileStepCounterStartStop"_s, u"pedometerDeviceDeleteSuccess"_s,
                                            u"MobileStepCounterStartStop"_s, u"pedometerDataWorkingDone"_s}));
    }

    // An empty id and a null one are separate rows, since a null text is stored in the file as
    // "(null)" and could otherwise pass for a real id.
    void ownBandWithoutIdSendsNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << u""_s;
        QTest::newRow("never set (the file's \"(null)\")") << QString();
    }
    void ownBandWithoutIdSendsNothing()
    {
        QFETCH(QString, id);
        MeFixture f;
        QVERIFY(f.startSignedIn());
        QVERIFY(UtilDevice::writeObject(ownBand(id)));
        f.showMe();
        // Calls the handler with the accepting tag directly, as the overlay's button would, so the
        // test rests on the answer alone.
        f.me()->onLeftOrRightButtonSelected(UnbindDeviceView::kOpenTag);
        f.me()->checkVersion();
        // The second check marks the point by which an unbinding request, had there been one,
        // would have come first.
        QTRY_COMPARE(f.service.requestsFor(u"check"_s).size(), 2);
        QVERIFY(f.service.requestsFor(u"unbind_device"_s).isEmpty());
        QVERIFY(!f.switchOn());
    }

    // Types 3, 4 and 5 each have their own picture and are handed to the link for unbinding. Type
    // 2 has no picture, and answering for it merely closes the overlay.
    void cloudBands_data()
    {
        QTest::addColumn<int>("productType");
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("linkAsked");
        QTest::newRow("Xiaomi") << 3 << "xiaomi_icon.png" << true;
        QTest::newRow("Misfit") << 4 << "misfit_icon.png" << true;
        QTest::newRow("pedometer app") << 5 << "jibuqi_icon.png" << true;
        QTest::newRow("another device only closes") << 2 << "" << false;
    }
    void cloudBands()
    {
        QFETCH(int, productType);
        QFETCH(QString, image);
        QFETCH(bool, linkAsked);
        MeFixture f;
        QVERIFY(f.startSignedIn());
        QVERIFY(UtilDevice::writeObject(DeviceInfo(productType, u"42"_s, u"band"_s)));
        QList<int> asked;
        // Takes the place of the link: it notes the type it is asked for and unbinds nothing, so
        // the band stays bound until the test removes it.
        MeViewController::setCloudBandUnbinder([&asked](int type) { asked << type; });
        f.showMe();
        QCOMPARE(f.child<QLabel>("isBandingImage")->property("imageName").toString(), image);
        FINGER_TAP(f.child<QCheckBox>("autoWalkSwitch"));
        FINGER_TAP(f.overlay()->findChild<QPushButton *>(u"unbindButton0"_s));
        QVERIFY(!f.overlay());
        QCOMPARE(asked, linkAsked ? QList<int>{productType} : QList<int>{});
        // The link unbinds on the service; the tab waits for its word.
        QVERIFY(!f.switchOn());
        if (!linkAsked)
            return;
        // The test now does what the link would. The file goes before the post, so the tab finds
        // nothing bound when it hears of the deletion and can switch the counter on.
        UtilDevice::removeDevicePlist();
        NotificationCenter::defaultCenter().post(u"pedometerDeviceDeleteSuccess"_s);
        QVERIFY(f.switchOn());
        QVERIFY(!Settings::standard().boolValue(kCounterOff));
    }

    // Without a band the switch can be turned off by hand, but that lasts until the tab is next
    // shown: the second showMe() turns the counter on again and clears the setting.
    void handMadeOffUndoneOnNextAppearance()
    {
        MeFixture f;
        QVERIFY(f.startSignedIn());
        f.showMe();
        QVERIFY(f.switchOn());
        // Created after the first appearance, so the one notification expected below is the tap's
        // own.
        Posted posted;
        FINGER_TAP(f.child<QCheckBox>("autoWalkSwitch"));
        QVERIFY(!f.switchOn());
        QVERIFY(Settings::standard().boolValue(kCounterOff));
        QCOMPARE(posted.names, QStringList{u"MobileStepCounterStartStop"_s});
        f.showMe();
        QVERIFY(f.switchOn());
        QVERIFY(!Settings::standard().boolValue(kCounterOff));
    }

    // A login must forget the band whether or not the tab's view was ever built. In the second row
    // the view is first built when switchOn() asks for the switch, after the login has been
    // handled.
    void loginForgetsAnOwnBand_data()
    {
        QTest::addColumn<bool>("tabShown");
        QTest::newRow("the Me tab seen before") << true;
        QTest::newRow("the Me tab never opened") << false;
    }
    void loginForgetsAnOwnBand()
    {
        QFETCH(bool, tabShown);
        MeFixture f;
        QVERIFY(f.startSignedIn());
        if (tabShown)
            f.showMe();
        QVERIFY(UtilDevice::writeObject(ownBand()));
        // Puts the setting where a bound band would have left it, so finding it cleared below is
        // the login's doing.
        Settings::standard().setBool(kCounterOff, true);
        NotificationCenter::defaultCenter().post(u"notification_login_success"_s);
        QVERIFY(UtilDevice::getPairDevices().isEmpty());
        QCOMPARE(AppDelegate::instance().userInfo()->deviceType(), 1);
        QVERIFY(!Settings::standard().boolValue(kCounterOff));
        QVERIFY(f.switchOn());
        QCOMPARE(f.text("isBandingDevice"), u"未绑定设备"_s);
        // The band is forgotten on the phone alone; the service is not told.
        QVERIFY(f.service.requestsFor(u"unbind_device"_s).isEmpty());
    }

    // The same notification is posted twice. With nothing bound it must leave the setting alone;
    // with a band of type 3 in the device file it must turn the counter off.
    void aSyncDoneSwitchesTheCounterOffWhileBound()
    {
        MeFixture f;
        QVERIFY(f.start());
        AppDelegate::instance().setUserInfo(member());
        Settings::standard().setBool(kCounterOff, false);
        NotificationCenter::defaultCenter().post(u"pedometerDataWorkingDone"_s);
        QVERIFY(!Settings::standard().boolValue(kCounterOff)); // nothing bound: left alone
        QVERIFY(UtilDevice::writeObject(DeviceInfo(3, u"42"_s, u"band"_s)));
        NotificationCenter::defaultCenter().post(u"pedometerDataWorkingDone"_s);
        QVERIFY(Settings::standard().boolValue(kCounterOff));
        QVERIFY(!f.switchOn());
    }

    void menuOpensEachScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("320 x 480") << 320 << 480;
        QTest::newRow("375 x 667") << 375 << 667;
        QTest::newRow("414 x 736") << 414 << 736;
    }
    void menuOpensEachScreen()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        MeFixture f;
        QVERIFY(f.startSignedIn(QSize(width, height)));
        f.showMe();
        NavigationController *nav = f.me()->navigationController();
        QVERIFY(nav);
        grabForEyes(&f.window, u"me-tab-%1x%2"_s.arg(width).arg(height));
        // The four figures must lie fully within the width, which is tightest on the 320 screen.
        for (const char *figure : {"height", "weight", "target", "age"}) {
            const QRect onWindow(f.child<QLabel>(figure)->mapTo(&f.window, QPoint(0, 0)), f.child<QLabel>(figure)->size());
            QVERIFY2(onWindow.left() >= 0 && onWindow.right() < width, figure);
        }

        // Pairs each button with the class it opens. The pointers to the meta-objects are
        // compared, so the screen must be of exactly that class; one derived from it would not
        // match.
        const QList<QPair<const char *, const QMetaObject *>> entries{
            {"prizeBtn", &ScorePrizingViewController::staticMetaObject},
            {"personInfoBtn", &PersonInfoViewController::staticMetaObject},
            {"myEquipmentBtn", &MyEquipmentViewController::staticMetaObject},
            {"accountAndSecurityBtn", &AccountAndSecurityViewController::staticMetaObject},
            {"notificationBtn", &NotificationViewController::staticMetaObject},
            {"usualProblemBtn", &QuestionViewController::staticMetaObject},
            {"feedBackBtn", &FeedBackViewController::staticMetaObject},
            {"aboutBtn", &AboutViewController::staticMetaObject},
        };
        auto *scroll = f.child<DragScrollView>("scrollView");
        for (const auto &[name, screen] : entries) {
            auto *row = f.child<QPushButton>(name);
            QVERIFY2(row && row->isVisibleTo(f.me()), name);
            // Scrolled first, as the position taken next depends on the offset, and the click
            // should land on a row that is in view.
            scroll->ensureWidgetVisible(row);
            // The whole row can be brought on screen, clear of the tab bar.
            const QRect onWindow(row->mapTo(&f.window, QPoint(0, 0)), row->size());
            QVERIFY2(onWindow.left() >= 0 && onWindow.right() < width, name);
            QVERIFY2(onWindow.bottom() < height - GWTabBar::kHeight, name);
            QTest::mouseClick(row, Qt::LeftButton);
            QCOMPARE(nav->topViewController()->metaObject(), screen);
            // Back to the tab before the next entry, whose row would otherwise lie beneath the
            // screen just opened.
            nav->popToRootViewController(false);
            QCOMPARE(nav->topViewController(), f.me());
        }
        // The own personal page covers the tab bar: it goes on the window's root stack.
        f.me()->onPersonNovelty();
        auto *root = qobject_cast<NavigationController *>(f.window.rootViewController());
        auto *page = qobject_cast<PersonalNoveltyViewController *>(root->topViewController());
        QVERIFY(page);
        // 42 is the signed-in member's id, so the page opened is the member's own.
        QCOMPARE(page->userID(), 42);
    }

    // A finger on any text of a row of the Me tab, and of each form and menu it opens, opens
    // that row: captions, values, pictures, marks and chevrons alike, not only the room
    // between them.
    void everyRowOpensWhereverItIsTapped_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320 x 480") << QSize(320, 480);
        QTest::newRow("375 x 667") << QSize(375, 667);
        QTest::newRow("414 x 736") << QSize(414, 736);
    }
    void everyRowOpensWhereverItIsTapped()
    {
        QFETCH(QSize, screen);
        MeFixture f;
        QVERIFY(f.startSignedIn(screen));
        auto signedIn = member();
        signedIn->setTelePhone(u"13812345678"_s); // the phone row shows its 已绑定
        signedIn->setBirthDay(u"0000-00-00"_s); // the birthday row shows its 去设置
        AppDelegate::instance().setUserInfo(signedIn);
        // Set before the notification screen is opened, so the rows for the start and end time are
        // there to be swept.
        Settings::standard().setBool(PushSettings::quietSwitchKey(), true); // the quiet hours' rows show
        f.showMe();
        NavigationController *nav = f.me()->navigationController();

        // Sweeps a screen and wants two things: no text whose tap missed its row, and each
        // expected entry among those reached. An entry is the button's object name, a colon and
        // the text tapped. The expected list guards against a sweep that finds few texts and so
        // misses none.
        const auto sweepOf = [&](QWidget *shown, const QStringList &expected) {
            const RowTaps::Sweep taps = RowTaps::sweep(shown);
            QVERIFY2(taps.missed.isEmpty(), qPrintable(taps.missed.join(u", "_s)));
            for (const QString &text : expected)
                QVERIFY2(taps.reached.contains(text), qPrintable(text + u" not tapped; tapped: "_s + taps.reached.join(u", "_s)));
        };
        sweepOf(f.me(), {u"personInfoBtn: 个人资料"_s, u"myEquipmentBtn: 我的设备"_s, u"myEquipmentBtn: ›"_s,
                         u"prizeBtn: 积分抽奖"_s});
        // A failing QVERIFY2 inside the lambda returns from the lambda only, so the test has to
        // ask whether it failed and leave by itself. The loop below does the same.
        if (QTest::currentTestFailed())
            return;

        // The screens to sweep, with the texts that must turn up on each. An empty list, as for
        // the about screen, still requires that no text there misses its row.
        const QList<QPair<const char *, QStringList>> screens{
            {"personInfoBtn",
             {u"headerButton: 头像"_s, u"headerButton: 设置头像"_s, u"sexButton: 性别"_s, u"sexButton: 女"_s,
              u"birthdayButton: 生日"_s, u"birthdayButton: 去设置"_s, u"addressButton: 所在地"_s}},
            {"accountAndSecurityBtn",
             {u"bundingPhoneBtn: 已绑定"_s, u"bundingPhoneBtn: ›"_s, u"resetPasswordBtn: ›"_s}},
            {"notificationBtn", {u"beginTimeButton: 开始时间"_s, u"endTimeButton: 结束时间"_s}},
            {"myEquipmentBtn", {u"xiaomiBandingButtonTile: 小米运动"_s, u"misfitBandingButtonTile: Misfit"_s}},
            {"aboutBtn", {}},
        };
        for (const auto &[name, expected] : screens) {
            // The member opens each screen with a finger on its row's title.
            auto *row = f.child<QPushButton>(name);
            f.child<DragScrollView>("scrollView")->ensureWidgetVisible(row);
            auto *title = row->findChild<QLabel *>(u"titleLabel"_s);
            // Aims at the middle of the title's text, mapped into the row, because the point
            // between captions would not show that the title lets the tap through.
            FINGER_TAP(row, title->mapTo(row, RowTaps::textCentre(title)));
            ViewController *opened = nav->topViewController();
            QVERIFY2(opened != f.me(), name);
            QCoreApplication::processEvents();
            sweepOf(opened, expected);
            if (QTest::currentTestFailed())
                return;
            grabForEyes(&f.window, u"rows-%1-%2x%3"_s.arg(QLatin1String(name)).arg(screen.width()).arg(screen.height()));
            nav->popToRootViewController(false);
        }
    }

    // A drag anywhere on the menu, its rows included, moves it; at its end the last row
    // is wholly above the tab bar.
    void dragBringsTheLastRowClearOfTheTabBar_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320 x 480") << QSize(320, 480);
        QTest::newRow("320 x 568") << QSize(320, 568);
        QTest::newRow("375 x 667") << QSize(375, 667);
    }
    void dragBringsTheLastRowClearOfTheTabBar()
    {
        QFETCH(QSize, screen);
        MeFixture f;
        QVERIFY(f.startSignedIn(screen));
        f.showMe();
        auto *scroll = f.child<DragScrollView>("scrollView");
        auto *first = f.child<QPushButton>("personInfoBtn");
        // Listens before the drag begins, as the finger goes down on this very row and must not
        // count as a press of it.
        QSignalSpy tapped(first, &QPushButton::clicked);
        PhoneScreen::dragUp(first, 400);
        QVERIFY(scroll->contentOffset() > 0);
        // A pull of 400 is enough to reach the end on all three screens, so the offset must stand
        // exactly at its maximum and not beyond.
        QCOMPARE(scroll->contentOffset(), scroll->maximumOffset());
        QCOMPARE(tapped.count(), 0); // a drag is no tap
        auto *about = f.child<QPushButton>("aboutBtn");
        const QRect onWindow(about->mapTo(&f.window, QPoint(0, 0)), about->size());
        // Both edges are checked: the row's top must not be above the screen, and its bottom must
        // clear the tab bar.
        QVERIFY2(onWindow.top() >= 0, qPrintable(QString::number(onWindow.top())));
        QVERIFY2(onWindow.bottom() < screen.height() - GWTabBar::kHeight, qPrintable(QString::number(onWindow.bottom())));
        grabForEyes(&f.window, u"me-tab-end-%1x%2"_s.arg(screen.width()).arg(screen.height()));
        // Back down: the summary is at the top again.
        PhoneScreen::drag(about, QPointF(20, 10), QPointF(0, 600));
        QCOMPARE(scroll->contentOffset(), 0.0);
    }

    void lowerBlockMovesUpWhenThePhoneCounts()
    {
        MeFixture f;
        QVERIFY(f.startSignedIn());
        // Nothing waits for upload, so the last request of the program is the check below.
        AppDelegate::instance().setUpDataString(UtilDevice::sharedUtilDevice().getPedometerDataForServer());
        Pedometer phone;
        phone.setStepCountingAvailable(true);
        Pedometer::setInstance(&phone);
        f.showMe();
        // Taken back before the checks, not after: a failing QCOMPARE leaves the function at once,
        // and the instance would then point to an object that no longer exists.
        Pedometer::setInstance(nullptr);
        // The positions fit together: the shop row starts at 125 and is 49 high, so it ends at
        // 174, the separator follows at 175 and the lower block at 183.
        QCOMPARE(f.child<QWidget>("bottomContentView")->y(), 183);
        QCOMPARE(f.child<QWidget>("scoreShopView")->geometry(), QRect(0, 125, f.me()->width(), 49));
        QCOMPARE(f.child<QWidget>("secondSepView")->y(), 175);
        QTRY_COMPARE(f.me()->versionUrl(), u"https://example.com/app"_s); // no request left in flight
    }
};

KORVANE_TEST_MAIN(TestMeViewController)
#include "tst_meviewcontroller.moc"
