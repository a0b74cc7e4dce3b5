/*
 * Drives AppLifecycle through launch, activation, background and termination, and compares what
 * reaches its delegate with an expected list of calls. Some tests call the transitions directly;
 * others feed it a window's state or Qt's application states, from which it has to work out the
 * transitions itself. Expected lists are exact, so a repeated, missing or reordered call fails.
 * Time matters just for the loss of focus, which becomes a resignation after a grace period, and
 * that test moves a manual clock instead of waiting.
 */
#include "platform/applifecycle.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "support/testmain.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace std::chrono_literals;

namespace {
// Appends a word to one list for each callback, so the order across different callbacks can be
// compared as well as their number.
class RecordingDelegate : public ApplicationDelegate
{
public:
    QStringList calls;
    bool didFinishLaunching(const QVariantMap &) override
    {
        calls << QStringLiteral("launch");
        return true;
    }
    void applicationDidBecomeActive() override { calls << QStringLiteral("active"); }
    void applicationWillResignActive() override { calls << QStringLiteral("resign"); }
    void applicationDidEnterBackground() override { calls << QStringLiteral("background"); }
    void applicationWillEnterForeground() override { calls << QStringLiteral("foreground"); }
    void applicationWillTerminate() override { calls << QStringLiteral("terminate"); }
};

class TestAppLifecycle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void transitionsReachTheDelegateOnce()
    {
        AppLifecycle lifecycle;
        RecordingDelegate delegate;
        lifecycle.setDelegate(&delegate);
        lifecycle.becomeActive(); // not launched yet: nothing
        lifecycle.launch();
        lifecycle.becomeActive();
        lifecycle.becomeActive();
        lifecycle.enterBackground();
        lifecycle.enterBackground();
        lifecycle.becomeActive();
        lifecycle.terminate();
        lifecycle.terminate();
        // The repeated requests leave no trace. Going to the background from active passes through
        // resign first, and coming back passes through foreground first, while terminating from
        // active reports just "terminate".
        QCOMPARE(delegate.calls, (QStringList{"launch", "active", "resign", "background", "foreground", "active",
                                              "terminate"}));
        QCOMPARE(lifecycle.state(), AppLifecycle::State::NotRunning);
    }

    // Each row gives the requests made during the hold, then the calls that the release itself
    // must produce.
    void heldActivationWaitsForItsRelease_data()
    {
        QTest::addColumn<QStringList>("whileHeld");
        QTest::addColumn<QStringList>("atRelease");
        QTest::newRow("asked: active once released") << QStringList{"active"} << QStringList{"active"};
        QTest::newRow("asked twice: active once") << QStringList{"active", "active"} << QStringList{"active"};
        QTest::newRow("never asked") << QStringList{} << QStringList{};
        // Resigning withdraws the earlier request, so the release has nothing left to carry out.
        // Entering the background does the same in the next row.
        QTest::newRow("asked, then resigned") << QStringList{"active", "resign"} << QStringList{};
        QTest::newRow("asked, then in the background") << QStringList{"active", "background"} << QStringList{};
        // The return to the foreground is held back together with the activation: both calls come
        // at the release, in their usual order.
        QTest::newRow("in the background, then asked")
            << QStringList{"background", "active"} << QStringList{"foreground", "active"};
    }
    void heldActivationWaitsForItsRelease()
    {
        QFETCH(QStringList, whileHeld);
        QFETCH(QStringList, atRelease);
        AppLifecycle lifecycle;
        RecordingDelegate delegate;
        lifecycle.setDelegate(&delegate);
        lifecycle.holdActivation();
        lifecycle.launch();
        // A step that is neither "active" nor "resign" means the background, so a new kind of step
        // needs its own branch here.
        for (const QString &step : whileHeld) {
            if (step == QLatin1String("active"))
                lifecycle.becomeActive();
            else if (step == QLatin1String("resign"))
                lifecycle.resignActive();
            else
                lifecycle.enterBackground();
        }
        QVERIFY(!delegate.calls.contains(QStringLiteral("active")));
        QVERIFY(lifecycle.state() != AppLifecycle::State::Active);
        // Launching and the held steps have already recorded calls, so the release is judged by
        // what is added after this point.
        const QStringList before = delegate.calls;
        lifecycle.releaseActivation();
        QCOMPARE(delegate.calls.mid(before.size()), atRelease);
        // Released, activation is immediate again.
        lifecycle.enterBackground();
        // Drops whatever led into the background, which differs between rows: one that is already
        // there records nothing new. From here each row must give the same two calls.
        delegate.calls.clear();
        lifecycle.becomeActive();
        QCOMPARE(delegate.calls, (QStringList{"foreground", "active"}));
    }

    void backgroundAndForegroundArePostedForObservers()
    {
        AppLifecycle lifecycle;
        QObject observer;
        QStringList posted;
        // No delegate is set in this test: the notifications have to be posted without one.
        for (const char *name : {"UIApplicationDidEnterBackgroundNotification", "UIApplicationWillEnterForegroundNotification"}) {
            NotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(name),
                                                            [&posted](const Notification &n) { posted << n.name; });
        }
        lifecycle.launch();
        lifecycle.becomeActive(); // from launch, not from the background: no foreground post
        lifecycle.enterBackground();
        lifecycle.enterBackground();
        lifecycle.becomeActive();
        // Two requests for the background give one post, and the activation right after launch
        // gives none.
        QCOMPARE(posted, (QStringList{"UIApplicationDidEnterBackgroundNotification",
                                      "UIApplicationWillEnterForegroundNotification"}));
    }

    void minimisingTheWindowSendsTheAppToTheBackground()
    {
        AppLifecycle lifecycle;
        RecordingDelegate delegate;
        lifecycle.setDelegate(&delegate);
        lifecycle.launch();
        QWidget window;
        lifecycle.watchWindow(&window);
        window.show();
        // The states are compared without spinning the event loop, so the lifecycle must follow
        // the window within show() and setWindowState() themselves.
        QCOMPARE(lifecycle.state(), AppLifecycle::State::Active);
        window.setWindowState(Qt::WindowMinimized);
        QCOMPARE(lifecycle.state(), AppLifecycle::State::Background);
        window.setWindowState(Qt::WindowNoState);
        QCOMPARE(lifecycle.state(), AppLifecycle::State::Active);
        QCOMPARE(delegate.calls, (QStringList{"launch", "active", "resign", "background", "foreground", "active"}));
    }

    void onlyAReturnFromElsewhereIsAnActivation_data()
    {
        // Qt's application states after the first activation, with the virtual time between them.
        QTest::addColumn<QList<int>>("states"); // a Qt::ApplicationState, or -ms to let time pass
        // Holds the calls expected after the first activation; the ones for launch and that
        // activation are cleared before the states are played.
        QTest::addColumn<QStringList>("calls");
        const int active = Qt::ApplicationActive;
        const int inactive = Qt::ApplicationInactive;
        const int hidden = Qt::ApplicationHidden;
        const int grace = int(AppLifecycle::kInactiveGrace.count());
        // Focus is lost twice, but each time it returns before the grace period has run out, so
        // the delegate hears nothing.
        QTest::newRow("focus moves to an own popup and back")
            << QList<int>{inactive, active, inactive, -10, active} << QStringList{};
        // One millisecond short of the grace period still counts as staying; the next row waits
        // exactly that period and does resign.
        QTest::newRow("a popup closes a moment later") << QList<int>{inactive, -(grace - 1), active} << QStringList{};
        QTest::newRow("another application takes the focus, then gives it back")
            << QList<int>{inactive, -grace, active} << QStringList{"resign", "active"};
        // The second inactive state comes when the app has already resigned, so it must not cause
        // another resign, however long the stay.
        QTest::newRow("away long, several focus changes there")
            << QList<int>{inactive, -grace, inactive, -60000, active} << QStringList{"resign", "active"};
        // No time passes in this row: being hidden resigns and enters the background at once,
        // without waiting for the grace period.
        QTest::newRow("hidden (minimised)") << QList<int>{inactive, hidden, active}
                                            << QStringList{"resign", "background", "foreground", "active"};
    }
    void onlyAReturnFromElsewhereIsAnActivation()
    {
        QFETCH(QList<int>, states);
        QFETCH(QStringList, calls);
        ScopedManualClock clock;
        AppLifecycle lifecycle;
        RecordingDelegate delegate;
        lifecycle.setDelegate(&delegate);
        lifecycle.launch();
        lifecycle.applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(delegate.calls, (QStringList{"launch", "active"}));
        delegate.calls.clear();
        for (int step : std::as_const(states)) {
            // Qt's application states are not negative, so the sign alone separates a wait from a
            // state: -10 advances the clock by 10 ms.
            if (step < 0)
                clock->advance(std::chrono::milliseconds(-step));
            else
                lifecycle.applicationStateChanged(Qt::ApplicationState(step));
        }
        // A resignation still pending from an earlier loss of focus would fire during this advance
        // and show up in the calls.
        clock->advance(AppLifecycle::kInactiveGrace * 2); // nothing waits to happen later
        QCOMPARE(delegate.calls, calls);
        QCOMPARE(lifecycle.state(), AppLifecycle::State::Active);
    }

    void aDelegateThatGoesIsNotCalled()
    {
        // Being a QObject as well, this delegate can be deleted in mid-test and its going noticed:
        // delegate() must then give null, and activation must still change the state.
        struct ObjectDelegate : QObject, RecordingDelegate {};
        AppLifecycle lifecycle;
        auto delegate = std::make_unique<ObjectDelegate>();
        lifecycle.setDelegate(delegate.get());
        lifecycle.launch();
        delegate.reset();
        QVERIFY(!lifecycle.delegate());
        lifecycle.becomeActive();
        QCOMPARE(lifecycle.state(), AppLifecycle::State::Active);
    }

    void expiredBackgroundTaskRunsItsHandler()
    {
        AppLifecycle lifecycle;
        int expired = 0;
        // The handlers add 1 and 10, so the sum tells which of them ran: 1 means the first alone,
        // 11 would mean both.
        const int a = lifecycle.beginBackgroundTask([&] { ++expired; });
        const int b = lifecycle.beginBackgroundTask([&] { expired += 10; });
        QVERIFY(a != AppLifecycle::InvalidBackgroundTask && a != b);
        lifecycle.endBackgroundTask(b);
        lifecycle.expireBackgroundTasks();
        QCOMPARE(expired, 1);
        // Expiring runs the handler but does not end the task. The handler here doesn't end it
        // either, so it is still counted.
        QCOMPARE(lifecycle.backgroundTaskCount(), 1);
    }
};

} // namespace

KORVANE_TEST_MAIN(TestAppLifecycle)
#include "tst_applifecycle.moc"
