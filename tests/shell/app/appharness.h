/*
 * Lets the real application delegate run a whole launch inside a test process. Harness swaps the
 * process-wide instances for its own members, resets the delegate and gives it tab roots whose
 * first is the walking fake, but does not launch, so a test can still store a member, settings or
 * files first. The test then drives the lifecycle member; the delegate's calls reach the fakes,
 * which append to callLog() at once, while queued work appears only after settle(). On destruction
 * the delegate is emptied first and the instances are cleared afterwards.
 */
#pragma once

// Recording stand-ins for what the application delegate drives, all writing into one log
// so a test sees the order of the calls across them, and a harness that launches the app
// in a fresh data folder with all of them in place.

#include "home/walking/walkingviewcontroller.h"
#include "platform/applifecycle.h"
#include "platform/audiosession.h"
#include "platform/kits/analyticskit.h"
#include "platform/kits/feedbackkit.h"
#include "platform/kits/misfitcloudkit.h"
#include "platform/kits/pushkit.h"
#include "platform/kits/sharekit.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/timer.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/login/loginviewcontroller.h"
#include "shell/models/userinfo.h"
#include "support/testconfig.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QStringList>

using namespace std::chrono_literals;

// A function-local static in an inline function gives one list to every source that includes this
// header. It outlives each test, so Harness clears it on construction, and tests clear it midway
// to look at one step alone.
inline QStringList &callLog()
{
    static QStringList log;
    return log;
}

/// The walking home screen as the delegate meets it: its five calls, and the two timers
/// it creates when its view loads and hands over.
class FakeWalkingViewController final : public WalkingViewController
{
public:
    FakeWalkingViewController() { callLog() << QStringLiteral("walking:created"); }
    void uploadAction() override { callLog() << QStringLiteral("walking:uploadAction"); }
    void loadTodayRankData() override { callLog() << QStringLiteral("walking:loadTodayRankData"); }
    // Counted and not logged, so comparisons of the whole log need not list it; activationSequence
    // reads the counter instead.
    void resumeAwaitedSummary() override { ++resumes; }
    void checkEquipmentStepCount() override { callLog() << QStringLiteral("walking:checkEquipmentStepCount"); }
    void checkVersion() override { callLog() << QStringLiteral("walking:checkVersion"); }
    void checkXiaoMiOrMisfitBanding() override { callLog() << QStringLiteral("walking:checkXiaoMiOrMisfitBanding"); }

    Timer refreshTimer;
    Timer switchTimer;
    /// How often the summary the member's uploads wait for was asked for again.
    int resumes = 0;

protected:
    // The base version is not called, so none of the real walking view is built here.
    void viewDidLoad() override
    {
        callLog() << QStringLiteral("walking:viewDidLoad");
        connect(&refreshTimer, &Timer::timeout, this, [] { callLog() << QStringLiteral("timer:refresh"); });
        connect(&switchTimer, &Timer::timeout, this, [] { callLog() << QStringLiteral("timer:switch"); });
        // settle() moves the clock by 0ms, so ten minutes never pass in the tests that compare
        // timer entries: such an entry means the delegate made the timer fire.
        refreshTimer.start(600s, true);
        switchTimer.start(600s, true);
        // The delegate gets the addresses of members, which are valid only as long as this
        // controller lives.
        AppDelegate::instance().setRefreshTimer(&refreshTimer);
        AppDelegate::instance().setTimer(&switchTimer);
    }
};

class LoggingShareKit final : public ShareKit
{
public:
    void setAppKey(const QString &) override { callLog() << QStringLiteral("share:setAppKey"); }
    void setWXAppId(const QString &, const QString &, const QString &url) override
    {
        callLog() << QStringLiteral("share:setWXAppId ") + url;
    }
};

class LoggingFeedbackKit final : public FeedbackKit
{
public:
    void setAppKey(const QString &) override { callLog() << QStringLiteral("feedback:setAppKey"); }
};

class LoggingPushKit final : public PushKit
{
public:
    void start(const QString &, const QVariantMap &) override { callLog() << QStringLiteral("push:start"); }
    void registerForRemoteNotification(bool) override { callLog() << QStringLiteral("push:register"); }
};

class LoggingMisfitKit final : public MisfitCloudKit
{
public:
    bool isMisfitAppInstalled() override
    {
        callLog() << QStringLiteral("misfit:isMisfitAppInstalled");
        // The launch goes on to ask isConnected() in spite of this answer, as the log in
        // launchRunsInOrder shows.
        return false;
    }
    bool isConnected() override
    {
        callLog() << QStringLiteral("misfit:isConnected");
        return connected;
    }
    // The callback is dropped, so no profile ever comes back.
    void requestProfile(std::function<void(const QVariantMap &)>) override { callLog() << QStringLiteral("misfit:requestProfile"); }
    void handleDidBecomeActive() override { callLog() << QStringLiteral("misfit:handleDidBecomeActive"); }
    bool connected = false;
};

class LoggingAnalyticsKit final : public AnalyticsKit
{
public:
    void start(const QString &, int reportPolicy, const QString &version) override
    {
        callLog() << QStringLiteral("analytics:start %1 %2").arg(reportPolicy).arg(version);
    }
    void updateOnlineConfig() override { callLog() << QStringLiteral("analytics:updateOnlineConfig"); }
};

/// One launch of the app in a fresh data folder, with every outside piece recorded.
class Harness
{
public:
    // With coprocessor set, the pedometer reports step counting as available, which decides
    // between the audio keep-alive and health data collection.
    explicit Harness(bool coprocessor = false)
    {
        callLog().clear();
        // Tests rely on this number: it shows up in "analytics:start 6 2.0.0" and is what
        // loginSuccess stores as "oldVersion".
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
        // A loopback address by default; a test that needs answers calls setTestConfig() again
        // with its TestService before it launches.
        setTestConfig(QStringLiteral("http://127.0.0.1:9"));
        pedometer.setStepCountingAvailable(coprocessor);
        Pedometer::setInstance(&pedometer);
        AudioSession::setInstance(&audio);
        AppLifecycle::setInstance(&lifecycle);
        ShareKit::setInstance(&share);
        FeedbackKit::setInstance(&feedback);
        PushKit::setInstance(&push);
        MisfitCloudKit::setInstance(&misfit);
        AnalyticsKit::setInstance(&analytics);
        // The delegate is one object for the whole process, so the state an earlier test left in
        // it goes before this test sets its own.
        app().resetLifecycle();
        app().setTabRootsFactory([] {
            return QList<ViewController *>{new FakeWalkingViewController, new ViewController, new ViewController,
                                           new ViewController};
        });
        lifecycle.setDelegate(&app());
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("healthKitAuthorized"),
                                                        [this](const Notification &) { ++healthKitPosts; });
    }
    // The delegate lets go while the fakes and the clock still work, and settle() runs what that
    // queued. Only then are the instances cleared, before the members they point to are destroyed.
    ~Harness()
    {
        app().resetLifecycle();
        app().setTabRootsFactory({});
        settle();
        Pedometer::setInstance(nullptr);
        AudioSession::setInstance(nullptr);
        AppLifecycle::setInstance(nullptr);
        ShareKit::setInstance(nullptr);
        FeedbackKit::setInstance(nullptr);
        PushKit::setInstance(nullptr);
        MisfitCloudKit::setInstance(nullptr);
        AnalyticsKit::setInstance(nullptr);
    }

    static AppDelegate &app() { return AppDelegate::instance(); }

    /// Runs what is queued on the main queue and what is due on the clock.
    void settle()
    {
        clock->advance(0ms);
        // Objects given to deleteLater() wait for the event loop, which a test function does not
        // return to, so their deletion is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// Another process start on the same data folder.
    void relaunch()
    {
        // Terminating first lets the delegate save; the reset then drops what it held in memory.
        // Files and settings stay, and so does the log.
        lifecycle.terminate();
        app().resetLifecycle();
        lifecycle.launch();
    }

    // Stores the member as the login screen would, archive file included, but does not call
    // loginSuccess(). Before launch it makes a returning member, afterwards a new one.
    static void signIn(int deviceType = 1, const QString &vcode = QStringLiteral("token"))
    {
        auto member = std::make_shared<UserInfo>();
        member->setUserId(10001);
        member->setDeviceType(deviceType);
        member->setVcode(vcode);
        app().setUserInfo(member);
    }

    FakeWalkingViewController *walking() const
    {
        // The cast is unchecked, so this may be used only while the first tab root is a
        // FakeWalkingViewController; tests that install the real controller must not call it.
        return static_cast<FakeWalkingViewController *>(app().walkingViewController());
    }

    /// The login screen the window's root presents, if any.
    static LoginViewController *presentedLogin()
    {
        // Before the launch there is no window and the answer is null. A login screen counts only
        // as the first page of a presented navigation controller.
        Window *window = app().window();
        ViewController *presented = window ? window->rootViewController()->presentedViewController() : nullptr;
        auto *nav = qobject_cast<NavigationController *>(presented);
        return nav && !nav->viewControllers().isEmpty() ? qobject_cast<LoginViewController *>(nav->viewControllers().first())
                                                        : nullptr;
    }

    static QStringList walkingCalls()
    {
        QStringList calls;
        for (const QString &entry : callLog()) {
            if (entry.startsWith(QLatin1String("walking:check")) || entry.startsWith(QLatin1String("walking:upload"))
                || entry.startsWith(QLatin1String("walking:load")))
                calls << entry.mid(8);
        }
        return calls;
    }

    // Members are destroyed in reverse order, so the environment and the clock, declared first,
    // outlast the fakes and the observer.
    TestEnv env;
    ScopedManualClock clock;
    AppLifecycle lifecycle;
    Pedometer pedometer;
    AudioSession audio;
    LoggingShareKit share;
    LoggingFeedbackKit feedback;
    LoggingPushKit push;
    LoggingMisfitKit misfit;
    LoggingAnalyticsKit analytics;
    QObject observer;
    int healthKitPosts = 0;
};

