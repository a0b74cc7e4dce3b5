/*
 * Drives the walking home screen end to end: each test signs a member in or leaves nobody signed
 * in, scripts a local HTTP service, and builds a WalkingViewController, in most cases as the root
 * of a visible window. Time comes from a manual clock in the tests where it matters, so midnights,
 * backoffs and scan restarts happen on command. What the screen does is read back from its
 * signals, the requests the service receives, the alerts it presents and the labels it shows. Much
 * of the state lives in process-wide singletons such as AppDelegate, StepManager, UtilDevice and
 * Settings. They outlive a single test, so init(), cleanup() and local scope guards put them back,
 * and the order of those steps matters.
 */
#include "blelib/codec/vdformatconverter.h"
#include "blelib/manager/vdbledevicemanager.h"
#include "home/walking/stepdialview.h"
#include "home/walking/syncfeedback.h"
#include "home/walking/todayrankpanel.h"
#include "home/walking/walkingdaypage.h"
#include "home/walking/walkingpagesview.h"
#include "home/walking/walkingviewcontroller.h"
#include "platform/ble/simcentral.h"
#include "platform/ble/simpedometerband.h"
#include "shell/account/accountsignout.h"
#include "platform/applifecycle.h"
#include "platform/backgroundwork.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "platform/ui/alertview.h"
#include "platform/ui/images.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "steps/counter/phonecounterswitch.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"
#include "support/begunrequests.h"
#include "support/fakepedometer.h"
#include "support/stackedmarks.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QJsonArray>
#include <QLabel>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
/// Keeps every alert; the test presses a button.
class FakePresenter final : public HomeAlertPresenter
{
public:
    // In order of presentation. The Answer passed along with an alert is not kept, so the screen
    // hears of no button press from here.
    QList<Alert> alerts;
    void present(const Alert &alert, Answer) override { alerts.append(alert); }
};

/// Writes down, in order, what the screen announces and what it sends.
class ScreenLog : public QObject
{
public:
    // Signals and requests share this one list, so their order relative to each other is kept.
    // Each entry starts with a fixed word, and only() filters on that word.
    QStringList events;
    explicit ScreenLog(WalkingViewController *screen, TestService *service)
    {
        // The log is the context object of each connection, so the connections end with the log
        // even when the screen lives on until cleanup().
        connect(screen, &WalkingViewController::todayLabelsReset, this, [this] { events << QStringLiteral("labels reset"); });
        connect(screen, &WalkingViewController::refreshThreeDataRequested, this, [this] { events << QStringLiteral("pages"); });
        connect(screen, &WalkingViewController::layoutRequested, this, [this] { events << QStringLiteral("layout"); });
        connect(screen, &WalkingViewController::stepSourceMarksRequested, this,
                [this](int type) { events << QStringLiteral("marks %1").arg(type); });
        connect(screen, &WalkingViewController::cloudUpdateStarted, this,
                [this](int type) { events << QStringLiteral("start %1").arg(type); });
        // The ending is written as the number of its enum value: "stop 10 2" is type 10 stopped
        // with ending 2.
        connect(screen, &WalkingViewController::cloudUpdateStopped, this,
                [this](int type, CloudSyncEnding ending) { events << QStringLiteral("stop %1 %2").arg(type).arg(int(ending)); });
        connect(screen, &WalkingViewController::syncResultImagesChanged, this,
                [this](bool present) { events << QStringLiteral("images %1").arg(present); });
        connect(service, &TestService::requestReceived, this,
                [this](const TestService::Request &r) { events << QStringLiteral("send ") + r.func(); });
    }
    /// The events that start with one of @p prefixes, in order.
    QStringList only(const QStringList &prefixes) const
    {
        QStringList out;
        for (const QString &e : events)
            for (const QString &p : prefixes)
                if (e.startsWith(p)) {
                    // The break below leaves the prefix loop only, so an event matching two
                    // prefixes is listed once.
                    out << e;
                    break;
                }
        return out;
    }
};
} // namespace

// Slots named with a _data suffix supply the rows for the test of the same name, and the rest run
// between init() and cleanup(). Tests that change a singleton not reset there, such as the
// counter's day or the pedometer instance, restore it themselves.
class TestWalkingViewController : public QObject
{
    Q_OBJECT

    void signIn(int deviceType = 0, const QString &vcode = QStringLiteral("v123"))
    {
        // Only sets the member on the application delegate. No login notification is posted here,
        // so a test that wants the login sequence posts it afterwards; without it the screen just
        // finds a member when it loads.
        auto member = std::make_shared<UserInfo>();
        member->setUserId(42);
        member->setVcode(vcode);
        member->setDeviceType(deviceType);
        AppDelegate::instance().setUserInfo(member);
    }


private Q_SLOTS:
    void initTestCase()
    {
        // The service has to be running before the next line asks it for the base URL that the
        // configuration is built from.
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
    }

    // Starts each test with reset data, nobody signed in, no recorded requests and a fresh window.
    void init()
    {
        m_env.resetData();
        AppDelegate::instance().setUserInfo(nullptr);
        m_service.clearRequests();
        // As if unscripted: every test scripts what it needs.
        for (const char *func : {"message_count", "summary_day", "today_rank", "pull_data", "default_config", "check"})
            m_service.setReply(QLatin1String(func), TestService::Reply::httpError(404));
        // The window is already on show when a test sets its root controller, so that one call
        // both loads the screen and makes it appear.
        m_window = std::make_unique<Window>();
        m_window->makeKeyAndVisible();
    }

    // Takes the test down in order: held replies go out, then the window with its screen, then the
    // member, so no screen is left to react when the member goes.
    void cleanup()
    {
        // Replies a test held back must not hold the client's connections into the next.
        m_service.sendDelayedNow();
        m_window.reset();
        AppDelegate::instance().setUserInfo(nullptr);
        Pedometer::instance().setStepCountingAvailable(false);
        // Objects given to deleteLater() are destroyed now, instead of at some point during the
        // next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Requests a test queued go out now, not into the next test's records.
        QVERIFY(m_service.waitForAnswers());
    }

    // Without a member the screen still loads and draws its pages, but begins no request, shows no
    // alert and keeps its refresh timer paused.
    void signedOutLoadSendsNothing()
    {
        ScopedManualClock clock;
        FakePresenter presenter;
        auto *screen = new WalkingViewController(nullptr, &presenter);
        ScreenLog log(screen, &m_service);
        // Created before the screen, so the count covers both loading and appearing. It counts
        // requests as they begin, so zero can be checked without waiting for the service.
        RequestWatch watch;
        m_window->setRootViewController(screen);
        QCOMPARE(watch.begun(), 0);
        QVERIFY(presenter.alerts.isEmpty());
        QVERIFY(screen->refreshTimer()->isPaused());
        // The pages at load, then on appearing: the switch recomputes them, the layout, the marks.
        QCOMPARE(log.only({"pages", "layout", "marks"}), (QStringList{"pages", "pages", "layout", "marks 0"}));
    }

    // A band member's phone counts nothing: the day's pages still move on at local midnight,
    // the wall clock's, worked out again when the clock is set.
    void thePagesRollAtMidnightWhoeverCounts_data()
    {
        // The rows pair a jump of the wall clock with the wait that is left until local midnight.
        // From 23:59:50 that is 10 s; set back an hour, the clock reads 22:59:50 and 3610 s are
        // left.
        QTest::addColumn<int>("stepSeconds"); // the wall clock set by this much at 23:59:50
        QTest::addColumn<int>("rollsAfter");  // seconds of real time
        QTest::newRow("nothing changes") << 0 << 10;
        QTest::newRow("set back an hour") << -3600 << 3610;
        // The clock jumps to 00:59:50 of the 15th, so midnight is already behind it and no wait is
        // left.
        QTest::newRow("set forward an hour: at once") << 3600 << 0;
    }
    void thePagesRollAtMidnightWhoeverCounts()
    {
        QFETCH(int, stepSeconds);
        QFETCH(int, rollsAfter);
        // The counter's day is the other tests' day again afterwards.
        const auto restore = qScopeGuard([] {
            // The guard is declared before the test's own clock, so it runs after that clock is
            // gone. The counter then takes its day from a default manual clock.
            ScopedManualClock today;
            StepManager::sharedManager().noticeDayChange();
        });
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 50)));
        StepManager::sharedManager().noticeDayChange(); // the counter's day is today's
        // The bound band has to be stored before followBoundDevice(), which switches the phone
        // counter according to it. The later check that nothing is counting shows that the roll
        // does not depend on steps.
        auto band = std::make_shared<VDDeviceInfo>();
        band->setDeviceId(QStringLiteral("A1B2C3"));
        QVERIFY(UtilDevice::writeObject(band));
        PhoneCounterSwitch::followBoundDevice();
        signIn(6);
        FakePresenter presenter;
        auto *screen = new WalkingViewController(nullptr, &presenter);
        QSignalSpy rolled(screen, &WalkingViewController::dateChangeRequested);
        m_window->setRootViewController(screen);
        QVERIFY(!StepManager::sharedManager().isCounting());
        clock->stepWallClock(std::chrono::seconds(stepSeconds));
        // Stops one second short of midnight to show that nothing rolls early; the two seconds
        // after that cross it. In the first row this is 23:59:59, then 00:00:01. The row set
        // forward skips this step, since its day has already changed.
        if (rollsAfter > 0) {
            clock->advance(std::chrono::seconds(rollsAfter - 1));
            QCOMPARE(rolled.size(), 0);
        }
        clock->advance(2s);
        // Exactly one signal: neither the clock change nor the midnight timer may announce the
        // same day a second time.
        QCOMPARE(rolled.size(), 1);
        QCOMPARE(StepManager::sharedManager().todayDate(), QStringLiteral("2026-12-15"));
    }

    // The clock set back across midnight, then forward past it again, with no step between (or
    // the zone moved across it and back): home and the widget's count take the day on the clock
    // at once, not at the next step or midnight.
    void aClockSetAcrossMidnightMovesTheDayAtOnce_data()
    {
        QTest::addColumn<bool>("byZone");
        QTest::newRow("the clock set") << false;
        QTest::newRow("the zone changed") << true;
    }
    void aClockSetAcrossMidnightMovesTheDayAtOnce()
    {
        QFETCH(bool, byZone);
        const auto restore = qScopeGuard([] {
            // As in the test above, this runs after the test's own clock is destroyed, because the
            // guard is declared first.
            ScopedManualClock today;
            StepManager::sharedManager().noticeDayChange();
        });
        const QTimeZone shanghai("Asia/Shanghai");
        // The zone is given explicitly, so the dates do not depend on the zone of the machine.
        // Shanghai is eight hours ahead of UTC, which makes 00:00:34 of the 15th there 16:00:34 of
        // the 14th in UTC.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 50), shanghai));
        StepManager &manager = StepManager::sharedManager();
        manager.noticeDayChange();
        signIn();
        UtilDevice &link = UtilDevice::sharedUtilDevice();
        // A period that starts and ends at the same moment, so its 1000 steps lie entirely on the
        // 14th. The total read next may include other steps of that day, hence the check for at
        // least 1000.
        link.addStepPeriodWithStartTime(QStringLiteral("2026-12-14 23:50:00"), QStringLiteral("2026-12-14 23:50:00"), 1000,
                                        StepManager::sourceTag());
        const int lastDay = int(link.getTodayTotalNumber());
        QVERIFY(lastDay >= 1000);
        FakePresenter presenter;
        auto *screen = new WalkingViewController(nullptr, &presenter);
        QSignalSpy rolled(screen, &WalkingViewController::dateChangeRequested);
        m_window->setRootViewController(screen);
        QLabel *count = screen->pagesView()->page(WalkingDayPage::Today)->stepsLabel();
        clock->advance(10min + 34s); // 00:00:34 of the 15th
        QCOMPARE(rolled.size(), 1);
        const int newDay = int(link.getTodayTotalNumber());
        // A condition of the test itself: with equal totals, the later checks could not tell which
        // day is being shown.
        QVERIFY(newDay != lastDay);
        // Checks the day in its four places: the counter's date, its step count, the shared
        // settings and the label. A failing QCOMPARE returns from this lambda only, so the test
        // goes on to its next step although it is already marked as failed.
        const auto showsDay = [&](const QString &day, int steps) {
            QCOMPARE(manager.todayDate(), day);
            QCOMPARE(manager.todayStep(), steps);
            // The fallback of -1 keeps a missing key from passing as a count of zero.
            QCOMPARE(Settings::group().intValue(QStringLiteral("MyNumberKey"), -1), steps);
            QTRY_COMPARE(count->text(), QString::number(steps)); // drawn on the next turn
        };
        showsDay(QStringLiteral("2026-12-15"), newDay);

        if (byZone)
            clock->setTimeZone(QTimeZone::utc()); // 16:00:34 of the 14th
        else
            clock->stepWallClock(-104s); // 23:58:50 of the 14th
        // One more signal for each crossing, backwards as well as forwards, so the count goes 1,
        // 2, 3 through the test.
        QCOMPARE(rolled.size(), 2);
        showsDay(QStringLiteral("2026-12-14"), lastDay);

        if (byZone)
            clock->setTimeZone(shanghai);
        else
            clock->stepWallClock(110s); // 00:00:40 of the 15th
        QCOMPARE(rolled.size(), 3);
        showsDay(QStringLiteral("2026-12-15"), newDay);
    }

    // Covers the first appearance of a signed-in member: which requests go out, when the consent
    // prompt comes, and what a second appearance leaves alone.
    void signedInLoadAndAppear()
    {
        ScopedManualClock clock;
        signIn();
        FakePresenter presenter;
        auto *screen = new WalkingViewController(nullptr, &presenter);
        ScreenLog log(screen, &m_service);
        m_window->setRootViewController(screen);
        // The consent prompt covers the home screen once that is on the glass, not before.
        QVERIFY(presenter.alerts.isEmpty());
        // Waiting also turns the event loop. The prompt is absent straight after the root is set
        // and present by the check below.
        QVERIFY(m_service.waitForRequests(QStringLiteral("default_config"), 1));
        // Requests leave in call order but may arrive in any: compared as a set.
        QStringList sent = log.only({"send"});
        sent.sort();
        // No summary_day is expected: signIn() only sets the member, without telling UtilDevice,
        // as the next test does.
        QCOMPARE(sent, (QStringList{"send default_config", "send message_count", "send today_rank"}));
        // The consent prompt, once, at load.
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts.first().tag, HomeRequests::kConsentAlertTag);
        // A second appearance on the same day asks for no configuration.
        screen->beginAppearanceTransition(false, false);
        screen->endAppearanceTransition();
        screen->beginAppearanceTransition(true, false);
        screen->endAppearanceTransition();
        // The count runs since init() cleared the requests, so it is still the one from the first
        // appearance.
        QVERIFY(m_service.waitForRequests(QStringLiteral("default_config"), 1));
    }

    // The member's summary failed at load; home shows again before the backoff's next step: it
    // is asked then, not at the backoff alone.
    void anAwaitedSummaryIsAskedAgainWhenHomeShows()
    {
        ScopedManualClock clock;
        signIn();
        // Uses the same id as signIn(). This leaves a summary awaited, and the 404 set in init()
        // makes the first request for it fail.
        UtilDevice::sharedUtilDevice().memberSignedIn(42);
        FakePresenter presenter;
        auto *screen = new WalkingViewController(nullptr, &presenter);
        m_window->setRootViewController(screen);
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 1));
        clock->advance(1500ms); // past the summary's debounce, short of the backoff's 2 s
        screen->beginAppearanceTransition(false, false);
        screen->endAppearanceTransition();
        screen->beginAppearanceTransition(true, false);
        screen->endAppearanceTransition();
        QVERIFY(m_service.waitForRequests(QStringLiteral("summary_day"), 2));
    }

    // With a coprocessor present, loading the screen stops the phone's own counter and asks the
    // pedometer for its data.
    void coprocessorStopsTheCounterAndCollectsAtLoad()
    {
        ScopedManualClock clock;
        signIn();
        FakePedometer pedometer;
        Pedometer::setInstance(&pedometer);
        // Started on purpose, so that finding it stopped below is the work of the load and not
        // just its state from before.
        StepManager::sharedManager().startCounting();
        FakePresenter presenter;
        m_window->setRootViewController(new WalkingViewController(nullptr, &presenter));
        QVERIFY(!StepManager::sharedManager().isCounting());
        QVERIFY(!pedometer.asked.isEmpty());
        // The fake is a local of this test. The screen goes while the fake is still installed, and
        // the singleton lets go of the fake before it is destroyed.
        m_window.reset();
        Pedometer::setInstance(nullptr);
    }

    void loginSequence_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QStringList>("expected");
        // The strings are ScreenLog entries. The order counts for the signals; the sends are
        // compared as a set, so their place in the list does not matter. Type 7 adds a cloud start
        // and its pull_data request after the images are reset.
        QTest::newRow("phone member")
            << 0 << QStringList{"labels reset", "send message_count", "send summary_day", "send today_rank", "stop 10 2", "stop 7 2", "images 0", "images 1"};
        QTest::newRow("xiaomi member")
            << 7 << QStringList{"labels reset", "send message_count", "send summary_day", "send today_rank", "stop 10 2", "stop 7 2", "images 0", "images 1", "start 7", "send pull_data"};
    }
    // The screen loads with nobody signed in, and the member then arrives with the login
    // notification, so what is logged comes from the login and not from the load.
    void loginSequence()
    {
        QFETCH(int, deviceType);
        QFETCH(QStringList, expected);
        ScopedManualClock clock;
        FakePresenter presenter;
        auto *screen = new WalkingViewController(nullptr, &presenter);
        m_window->setRootViewController(screen);
        signIn(deviceType);
        clock->advance(10s);
        // Held back until the sequence has been seen, however slow the machine.
        for (const char *func : {"message_count", "summary_day", "today_rank", "pull_data"})
            m_service.setReply(QLatin1String(func), TestService::Reply::json({{QStringLiteral("rule"), 0}}).held());
        // Created after the load, so the events of loading and appearing are not in it.
        ScreenLog log(screen, &m_service);
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_login_success"));
        QTRY_COMPARE(log.only({"labels", "send", "stop", "images", "start"}).size(), expected.size());
        QVERIFY(m_service.waitForAnswers()); // a further request would be in the log by then
        // Read again after the wait: an extra event that came after the expected number was
        // reached makes the comparison fail.
        QStringList seen = log.only({"labels", "send", "stop", "images", "start"});
        // Requests leave in call order but may arrive in any: compared apart, as a set.
        const auto sends = [](const QStringList &l) {
            QStringList out = l.filter(QStringLiteral("send "));
            out.sort();
            return out;
        };
        // Takes its list by value because removeIf() changes it in place, while the caller still
        // needs the sends from the same list.
        const auto others = [](QStringList l) {
            l.removeIf([](const QString &e) { return e.startsWith(QLatin1String("send")); });
            return l;
        };
        QCOMPARE(others(seen), others(expected));
        QCOMPARE(sends(seen), sends(expected));
        // Loading signed out presents no alert, so this one belongs to the login.
        QCOMPARE(presenter.alerts.size(), 1);
    }

    void timersRunOnlyForAMember_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }

    // Both timers exist whoever is signed in; only their paused state follows the member.
    void timersRunOnlyForAMember()
    {
        QFETCH(bool, signedIn);
        ScopedManualClock clock;
        if (signedIn)
            signIn();
        // Cleared first, so that finding it set at the end shows that loading the screen set it.
        AppDelegate::instance().setIsShowToash(false);
        auto *screen = new WalkingViewController;
        m_window->setRootViewController(screen);
        QVERIFY(screen->refreshTimer() && screen->counterTimer());
        QCOMPARE(screen->refreshTimer()->interval(), 600s);
        QVERIFY(screen->refreshTimer()->isRepeating());
        QCOMPARE(screen->refreshTimer()->isPaused(), !signedIn);
        QCOMPARE(screen->counterTimer()->isPaused(), !signedIn);
        // Handed to the application delegate, which moves their fire dates.
        QCOMPARE(AppDelegate::instance().refreshTimer(), screen->refreshTimer());
        QCOMPARE(AppDelegate::instance().timer(), screen->counterTimer());
        QVERIFY(AppDelegate::instance().isShowToash());
    }

    void phoneCountingFollowsMemberSwitchAndCoprocessor_data()
    {
        // The last two columns are whether the phone counter runs after loading and after a login.
        // A switched-off counter or a coprocessor keeps it stopped at both points.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("switchedOff");
        QTest::addColumn<bool>("coprocessor");
        QTest::addColumn<bool>("atLoad");
        QTest::addColumn<bool>("afterLogin");
        QTest::newRow("a member, no coprocessor") << true << false << false << true << true;
        // Appearing applies the switch whoever is signed in.
        QTest::newRow("nobody signed in: the switch on appearing") << false << false << false << true << true;
        QTest::newRow("the phone counter switched off") << true << true << false << false << false;
        QTest::newRow("a coprocessor counts instead") << true << false << true << false << false;
    }
    void phoneCountingFollowsMemberSwitchAndCoprocessor()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, switchedOff);
        QFETCH(bool, coprocessor);
        QFETCH(bool, atLoad);
        QFETCH(bool, afterLogin);
        StepManager &manager = StepManager::sharedManager();
        // The counter is a singleton that an earlier test may have left running, which would hide
        // a load that fails to start it.
        manager.stopCounting();
        Pedometer::instance().setStepCountingAvailable(coprocessor);
        Settings::standard().setBool(QStringLiteral("mobileStepCounterOff"), switchedOff);
        if (signedIn)
            signIn();
        m_window->setRootViewController(new WalkingViewController);
        QCOMPARE(manager.isCounting(), atLoad);
        // In the signed-in rows this replaces the member with an equal one. In the signed-out row
        // it is the first sign-in, made after the load.
        signIn();
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_login_success"));
        QCOMPARE(manager.isCounting(), afterLogin);
        manager.stopCounting();
    }

    // Steps taken in the background reach the counter and the widget while the pages are left
    // undrawn. The pages catch up once on the way back, and after that each step repaints just the
    // labels it changed.
    void stepsCountedInTheBackgroundReachThePagesOnTheWayBack()
    {
        ScopedManualClock clock;
        AppLifecycle lifecycle;
        AppLifecycle::setInstance(&lifecycle);
        // Declared after the lifecycle object, so it runs first and the singleton drops the
        // pointer before the object is destroyed.
        const auto restore = qScopeGuard([] { AppLifecycle::setInstance(nullptr); });
        lifecycle.launch();
        lifecycle.becomeActive();
        auto member = std::make_shared<UserInfo>();
        member->setUserId(42);
        member->setGoal(10000);
        AppDelegate::instance().setUserInfo(member);
        FakePresenter presenter;
        auto *screen = new WalkingViewController(nullptr, &presenter);
        m_window->setRootViewController(screen);
        WalkingPagesView *pages = screen->pagesView();
        QLabel *count = pages->page(WalkingDayPage::Today)->stepsLabel();
        StepManager &manager = StepManager::sharedManager();
        // Counts are checked relative to this start, since the day may already hold steps.
        const int before = manager.todayStep();
        QCOMPARE(count->text(), QString::number(before));
        const auto widgetCount = [] {
            // The write to the group's file happens in the background, so it has to finish before
            // the file is read. The value is read from the file by its path and not asked of the
            // Settings object that the code under test writes through.
            BackgroundWork::waitForDone();
            return QSettings(Settings::group().filePath(), QSettings::IniFormat).value(QStringLiteral("MyNumberKey")).toInt();
        };

        // What is painted of the pages while nobody can see them.
        struct Paints final : QObject {
            QWidget *pages;
            int count = 0;
            explicit Paints(QWidget *p) : pages(p) {}
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                auto *widget = qobject_cast<QWidget *>(watched);
                // Installed on the application, the filter sees events of all widgets, so paints
                // outside the pages are left out. The pages widget is compared separately because
                // isAncestorOf() does not include the widget itself.
                if (event->type() == QEvent::Paint && widget && (widget == pages || pages->isAncestorOf(widget)))
                    ++count;
                return false;
            }
        } paints(pages);
        StepDialView *dial = pages->page(WalkingDayPage::Today)->dial();
        // The first frame is out.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), int(TestWait::kTimeout.count())));
        // Delivers what is still pending from the first frame, so those repaints are not counted
        // against the background.
        QCoreApplication::sendPostedEvents();
        lifecycle.enterBackground();
        // The baseline is taken after entering the background, so a draw made by that transition
        // does not count either.
        const int draws = dial->drawCount();
        qApp->installEventFilter(&paints);
        // A run of twelve crests (at one moment: time stands still): ten booked at the tenth,
        // then one each.
        for (int crest = 0; crest < 12; ++crest)
            manager.addStepCount();
        QCoreApplication::sendPostedEvents(); // the repaints they asked for, had they asked
        // Removed before the app comes back, so the count covers the twelve background steps and
        // not the catch-up draw.
        qApp->removeEventFilter(&paints);
        QCOMPARE(manager.todayStep(), before + 12);
        // The widget follows every step all the same, the steps of a second in one write.
        clock->advance(Settings::kGroupWriteGap);
        QCOMPARE(widgetCount(), before + 12);
        QCOMPARE(paints.count, 0);
        QCOMPARE(dial->drawCount(), draws);
        QCOMPARE(count->text(), QString::number(before));

        lifecycle.becomeActive();
        QCOMPARE(count->text(), QString::number(before + 12));
        QCOMPARE(pages->tempStep(), before + 12);
        // One draw for twelve steps. No event is processed between becoming active and this check,
        // so the catch-up happens within the call itself.
        QCOMPARE(dial->drawCount(), draws + 1);
        // Back in front (the write gap broke the run: a new one books its first ten at
        // once), each step shows at once, and repaints only the labels it changed: nothing
        // under them, nothing beside them.
        for (int crest = 0; crest < 10; ++crest)
            manager.addStepCount();
        // Twelve steps from the background and ten from the new run make 22. The loop below goes
        // on from 23 to 30, one step at a time.
        QCOMPARE(count->text(), QString::number(before + 22));
        QCoreApplication::sendPostedEvents(); // their repaints
        const QList<QLabel *> labels = m_window->findChildren<QLabel *>();
        for (int step = 23; step <= 30; ++step) {
            // The texts as they were before the step. Comparing them with the texts afterwards
            // tells which labels had a reason to be repainted.
            QHash<QLabel *, QString> texts;
            for (QLabel *label : labels)
                texts.insert(label, label->text());
            struct Painted final : QObject {
                QList<QWidget *> widgets;
                bool eventFilter(QObject *watched, QEvent *event) override
                {
                    // isWidgetType() is what makes the static_cast on the next line valid, because
                    // the filter is handed other kinds of QObject too.
                    if (event->type() == QEvent::Paint && watched->isWidgetType())
                        widgets << static_cast<QWidget *>(watched);
                    return false;
                }
            } painted;
            qApp->installEventFilter(&painted);
            manager.addStepCount();
            QCoreApplication::sendPostedEvents(); // its repaints
            qApp->removeEventFilter(&painted);
            QCOMPARE(count->text(), QString::number(before + step));
            QVERIFY(painted.widgets.contains(count));
            for (QWidget *widget : std::as_const(painted.widgets)) {
                // Anything painted that is not a label gives a null pointer here and fails the
                // check, as does a label whose text stayed the same.
                auto *label = qobject_cast<QLabel *>(widget);
                QVERIFY2(label && label->text() != texts.value(label),
                         qPrintable(widget->objectName() + QStringLiteral(" was painted at step %1").arg(step)));
            }
        }
    }

    void launchPushIsHandedOnWhenTheViewLoads_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out keeps it") << false;
        QTest::newRow("signed in takes it") << true;
    }

    // A payload set before the screen exists has to survive the load when nobody is signed in, and
    // be consumed when a member is.
    void launchPushIsHandedOnWhenTheViewLoads()
    {
        QFETCH(bool, signedIn);
        if (signedIn)
            signIn();
        const QVariantMap payload{{QStringLiteral("type"), QStringLiteral("other")}};
        AppDelegate::instance().setRemoteNotification(payload);
        m_window->setRootViewController(new WalkingViewController);
        // The push handling takes the payload (and forgets it) only for a signed-in member.
        QCOMPARE(AppDelegate::instance().remoteNotification().isEmpty(), signedIn);
        // The application delegate outlives the test, and the signed-out row leaves the payload in
        // it.
        AppDelegate::instance().setRemoteNotification({});
    }

    void refusedRankIsAskedThreeTimesMore()
    {
        // A reply with a code and a message but no rule counts as a refusal here; the replies the
        // tests mean to be accepted carry a rule of 0. One request at load and three repeats make
        // the four waited for.
        signIn();
        m_service.setReply(QStringLiteral("today_rank"),
                           TestService::Reply::json({{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QStringLiteral("x")}}));
        // The load asks once; the refusals three times more.
        auto *screen = new WalkingViewController;
        m_window->setRootViewController(screen);
        QVERIFY(m_service.waitForRequests(QStringLiteral("today_rank"), 4));

        // Restarts the count, so the single request waited for below belongs to the login.
        m_service.clearRequests();
        const QJsonObject info{{QStringLiteral("group"), QJsonObject{{QStringLiteral("rank"), 3}}}};
        m_service.setReply(QStringLiteral("today_rank"),
                           TestService::Reply::json({{QStringLiteral("rule"), 0}, {QStringLiteral("info"), info}}));
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_login_success"));
        QVERIFY(m_service.waitForRequests(QStringLiteral("today_rank"), 1));
        // The service sees the request before the screen has read the reply, so the model is
        // polled. The rank is sent as the number 3 and held as text.
        QTRY_VERIFY_WITH_TIMEOUT(screen->homeRequests()->todayGroupModel().matchRank == QLatin1String("3"), 30000);
    }

    void rankTextsOfStackedMarksAreNoFigures_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320") << QSize(320, 568);
        QTest::newRow("375") << QSize(375, 667);
    }
    void rankTextsOfStackedMarksAreNoFigures()
    {
        // The sample today's ranks with their counts and ranks as one letter carrying 800,000
        // marks each: no figure, so the home screen's rank panel shows none of them.
        QFETCH(QSize, screen);
        signIn();
        // Set before the screen is built, so its layout is made for this width from the start.
        m_window->setScreenSize(screen);
        QJsonObject reply = StackedMarks::stackedFixture(QStringLiteral("today_rank.json"));
        QJsonObject info = reply[QStringLiteral("info")].toObject();
        for (const QString &half : {QStringLiteral("group"), QStringLiteral("comp")}) {
            QJsonObject figures = info[half].toObject();
            for (const QString &key : {QStringLiteral("nums"), QStringLiteral("rank")})
                figures[key] = StackedMarks::stacked(QString::number(figures[key].toInt()));
            // toObject() returns a copy, so the changed half is written back into info, and after
            // the loop info into the reply. Without both steps the original figures would be sent.
            info[half] = figures;
        }
        reply[QStringLiteral("info")] = info;
        m_service.setReply(QStringLiteral("today_rank"), TestService::Reply::json(reply));
        auto *home = new WalkingViewController;
        m_window->setRootViewController(home);
        QVERIFY(m_service.waitForRequests(QStringLiteral("today_rank"), 1));
        // The names are left as they are in the fixture, so a name in the model shows that the
        // reply has been applied. Without this wait, dashes could simply mean that nothing had
        // arrived yet.
        QTRY_VERIFY_WITH_TIMEOUT(!home->homeRequests()->todayCompanyModel().matchName.isEmpty(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(StackedMarks::shownCutTexts(home->pagesView()->rankPanel()), 0);
        for (const int tag : {TodayRankPanel::kGroupTag, TodayRankPanel::kCompanyTag})
            QCOMPARE(home->pagesView()->rankPanel()->half(tag).rank->text(), QStringLiteral("--"));
    }

    void stepSourceCheck_data()
    {
        QTest::addColumn<bool>("coprocessor");
        QTest::addColumn<bool>("counterOff");
        QTest::addColumn<bool>("alert");
        // The alert is due only when neither source is there: no coprocessor, and the phone
        // counter switched off. The last row shows that a coprocessor is enough on its own.
        QTest::newRow("nothing counts") << false << true << true;
        QTest::newRow("phone counter on") << false << false << false;
        QTest::newRow("coprocessor") << true << true << false;
    }

    void stepSourceCheck()
    {
        QFETCH(bool, coprocessor);
        QFETCH(bool, counterOff);
        QFETCH(bool, alert);
        // Both conditions are set before the screen is built, so loading and the explicit check
        // see the same step sources.
        Pedometer::instance().setStepCountingAvailable(coprocessor);
        Settings::standard().setBool(QStringLiteral("mobileStepCounterOff"), counterOff);
        auto *screen = new WalkingViewController;
        m_window->setRootViewController(screen);
        screen->checkEquipmentStepCount();
        const auto alerts = m_window->findChildren<AlertView *>();
        QCOMPARE(alerts.size(), alert ? 1 : 0);
        // The message says that steps cannot be counted and asks the member to turn on phone
        // counting or bind a device.
        if (alert)
            QCOMPARE(alerts.first()->message(), QStringLiteral("无法计步，请开启手机计步或者绑定设备"));
    }

    void cloudRefreshAtMostEveryFiveSeconds()
    {
        ScopedManualClock clock;
        signIn(7);
        // Not given to a window, so it neither loads nor appears through one and the two direct
        // calls are what starts an update. It also has no owner, hence the delete at the end.
        auto *screen = new WalkingViewController;
        QSignalSpy started(screen, &WalkingViewController::cloudUpdateStarted);
        screen->checkXiaoMiOrMisfitBanding();
        clock->advance(4s);
        screen->checkXiaoMiOrMisfitBanding();
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().first().toInt(), 7);
        // Now 5.001 s after the first call but just 1.001 s after the second. The update that
        // starts here shows that a call turned away does not restart the five seconds.
        clock->advance(1001ms);
        screen->checkXiaoMiOrMisfitBanding();
        QCOMPARE(started.size(), 2);
        delete screen;
    }

    // A bound band in reach keeps advertising: the home screen syncs it once, ends the sync
    // animation with every connection, records or not, connects it again only when the scan
    // restarts a minute later, and lets it go when the member signs out.
    void aBandSyncEndsAndTheBandRestsUntilTheScanRestart()
    {
        ScopedManualClock clock;
        signIn(6);
        ble::SimCentral central;
        VDBLEDeviceManager manager(&central);
        SimPedometerBand band;
        band.setConnectionInterval(0ms, 0ms);
        band.setPaired(QStringLiteral("0A1B2C3D"));
        // An hour before the clock's present, in the clock's own zone, since the packet's time is
        // worked out from a wall-clock reading.
        const QDateTime walked = clock->now().toTimeZone(clock->timeZone()).addSecs(-3600);
        band.setPackets({SimPedometerBand::pedometerPacket(300, quint32(VDFormatConverter::utcOfWallClock(walked)))});
        central.addPeripheral(&band);
        auto record = std::make_shared<VDDeviceInfo>();
        record->setDeviceId(QStringLiteral("A1B2C3D4E5F6"));
        // The name and broadcast id are taken from the simulated band itself, so the stored record
        // and what the band advertises agree.
        record->setDeviceName(band.name());
        record->setBroadcastId(band.broadcastId());
        record->setPassword(QStringLiteral("1A2B3C4D"));
        record->setDeviceType(4);
        record->setProtocolType(QStringLiteral("A2"));
        QVERIFY(UtilDevice::writeObject(record));
        // Set before initVandrySDK(), so that the start-up works with the manager built here on
        // the simulated central.
        UtilDevice::setVandryManagerFactory([&manager]() -> QObject * { return &manager; });
        UtilDevice::sharedUtilDevice().initPedometerData();
        UtilDevice::sharedUtilDevice().initVandrySDK();
        // Moves time in small steps, so that work set off by one step can set timers that a later
        // step reaches. Each total used here is a multiple of its step, so no run overshoots.
        const auto run = [&clock](std::chrono::milliseconds total, std::chrono::milliseconds step) {
            for (auto done = 0ms; done < total; done += step)
                clock->advance(step);
        };

        auto *screen = new WalkingViewController;
        m_window->setRootViewController(screen);
        SyncFeedback *feedback = screen->pagesView()->syncFeedback();
        run(2s, 5ms);
        QCOMPARE(band.connectionCount(), 1);
        QCOMPARE(band.syncsCompleted(), 1);
        QCOMPARE(UtilDevice::sharedUtilDevice().getTodayTotalNumber(), 300);
        QVERIFY(!feedback->animationImageView()->isAnimating());
        QVERIFY(feedback->successImageView()->isFading());

        // With the two seconds before, this makes 59 s, just short of the scan restart. The next
        // three seconds reach 62 s in fine steps and bring the second connection.
        run(57s, 100ms);
        QCOMPARE(band.connectionCount(), 1);
        run(3s, 5ms);
        QCOMPARE(band.connectionCount(), 2);
        // Nothing new this time: the animation ends all the same, with the no-change picture.
        QVERIFY(!feedback->animationImageView()->isAnimating());
        QVERIFY(feedback->noChangeImageView()->isFading());
        // Still 300 after the second connection: the walk already stored is not added again.
        QCOMPARE(UtilDevice::sharedUtilDevice().getTodayTotalNumber(), 300);

        AccountSignOut::forgetMember();
        QCOMPARE(manager.currentWorkStatus(), 0);
        QVERIFY(!central.isScanning());
        // Long enough for two more scan restarts of a minute each, so an unchanged connection
        // count shows that the scan stays off after the sign-out.
        run(130s, 1s);
        QCOMPARE(band.connectionCount(), 2);

        // The manager, the central and the band are locals of this test. The screen and the
        // factory that refers to the manager go first, and the band leaves the central before
        // either is destroyed.
        m_window.reset();
        UtilDevice::setVandryManagerFactory({});
        central.removePeripheral(&band);
    }

    // The marks beside today's count follow the member's step source whenever the screen
    // appears, and a sign-in or an unbinding resets the ending pictures without showing one.
    void stepSourceMarksFollowTheMember_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("icon"); // empty: the caption "今日步数" instead
        // An empty icon means that the caption stays. Types 7 and 10 replace the caption with
        // their own mark, so exactly one of the two is visible in each row.
        QTest::newRow("phone member") << 0 << QString();
        QTest::newRow("band member") << 6 << QString();
        QTest::newRow("xiaomi member") << 7 << QStringLiteral("walkXiaoMi_icon");
        QTest::newRow("misfit member") << 10 << QStringLiteral("walkMisfit_icon");
    }
    void stepSourceMarksFollowTheMember()
    {
        QFETCH(int, deviceType);
        QFETCH(QString, icon);
        ScopedManualClock clock;
        // A cloud pull's own ending would come whenever its replies do: they are held back.
        for (const char *func : {"summary_day", "pull_data"})
            m_service.setReply(QLatin1String(func), TestService::Reply::json({{QStringLiteral("rule"), 0}}).held());
        auto *screen = new WalkingViewController;
        m_window->setRootViewController(screen);
        SyncFeedback *feedback = screen->pagesView()->syncFeedback();
        QLabel *caption = screen->pagesView()->page(WalkingDayPage::Today)->stepTextLabel();
        QLabel *mark = feedback->stepTypeIconImageView();
        // Loaded with nobody signed in, the screen starts with the caption, so a mark seen later
        // comes from the sign-in.
        QCOMPARE(caption->text(), QStringLiteral("今日步数"));
        const auto noEnding = [feedback] {
            return !feedback->successImageView()->isVisible() && !feedback->failedImageView()->isVisible()
                   && !feedback->noChangeImageView()->isVisible();
        };
        // The member leaves the screen (the login screen over it, another tab) and comes back.
        const auto away = [&](const std::function<void()> &meanwhile) {
            QVERIFY(screen->presentViewController(new ViewController, false));
            meanwhile();
            QVERIFY(noEnding());
            screen->dismissViewController(false);
            // Finishes the deferred deletions of the dismissal before the checks that follow.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        away([&] {
            signIn(deviceType);
            NotificationCenter::defaultCenter().post(QStringLiteral("notification_login_success"));
        });
        QVERIFY(noEnding());
        QCOMPARE(caption->isVisible(), icon.isEmpty());
        QCOMPARE(mark->isVisible(), !icon.isEmpty());
        if (!icon.isEmpty())
            QCOMPARE(mark->pixmap().toImage(), Images::named(icon).toImage());
        // The pictures are back in place for the next ending.
        QVERIFY(!feedback->noChangeImageView()->pixmap().isNull());

        // The device is unbound (from the Me tab): the member counts with the phone again.
        away([&] {
            // Changes the device type on the member already signed in instead of signing in
            // another, and then posts the notification of the unbinding.
            AppDelegate::instance().userInfo()->setDeviceType(1);
            NotificationCenter::defaultCenter().post(QStringLiteral("pedometerDeviceDeleteSuccess"));
        });
        QVERIFY(caption->isVisible());
        QVERIFY(!mark->isVisible());
    }

    void versionCheckNeedsALoginToken_data()
    {
        // A negative age means that no update time is stored at all. An age of 86400 s, a full
        // day, is enough for a new check; 3600 s is not.
        QTest::addColumn<QString>("vcode");
        QTest::addColumn<int>("secondsSinceUpdate");
        QTest::addColumn<int>("requests");
        QTest::newRow("never updated") << QStringLiteral("v1") << -1 << 1;
        QTest::newRow("updated yesterday") << QStringLiteral("v1") << 86400 << 1;
        QTest::newRow("updated an hour ago") << QStringLiteral("v1") << 3600 << 0;
        QTest::newRow("no token") << QString() << -1 << 0;
    }

    // checkVersion() is called directly on a screen outside any window, so the load sequence adds
    // no requests of its own.
    void versionCheckNeedsALoginToken()
    {
        QFETCH(QString, vcode);
        QFETCH(int, secondsSinceUpdate);
        QFETCH(int, requests);
        ScopedManualClock clock;
        signIn(0, vcode);
        if (secondsSinceUpdate >= 0)
            Settings::standard().setDate(QStringLiteral("updateTime"), clock->now().addSecs(-secondsSinceUpdate));
        m_service.setReply(QStringLiteral("check"), TestService::Reply::json({{QStringLiteral("rule"), 0}}));
        WalkingViewController screen;
        // Taken after construction, so the comparison below covers checkVersion() alone.
        const int begun = begunRequests();
        screen.checkVersion();
        // When nothing should be sent there is nothing to wait for, so the number of begun
        // requests is compared straight after the call.
        if (!requests) {
            QCOMPARE(begunRequests(), begun);
            return;
        }
        QVERIFY(m_service.waitForRequests(QStringLiteral("check"), requests));
        QCOMPARE(m_service.requestsFor(QStringLiteral("check")).first().field(QStringLiteral("type")),
                 QStringLiteral("1"));
    }

private:
    // Members are destroyed in reverse order, so the window goes first, then the service, and the
    // test environment last.
    TestEnv m_env;
    TestService m_service;
    std::unique_ptr<Window> m_window;
};

KORVANE_TEST_MAIN(TestWalkingViewController)
#include "tst_walkingviewcontroller.moc"
