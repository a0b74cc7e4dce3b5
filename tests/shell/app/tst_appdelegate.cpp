/*
 * Drives the application delegate through launch, activation, background, termination, sign-in and
 * sign-out, and checks both the order of its calls and what it leaves in settings, files,
 * notifications and screens. A typical test builds a Harness, prepares the stored state, launches,
 * and compares the log or the data. Checks placed before settle() cover what happens inside the
 * call itself, those after it what was queued. Several collaborators, such as the step manager and
 * the device store, are shared by the whole process, so tests that change them put them back.
 */
#include "appharness.h"

#include "platform/applifecycle.h"
#include "platform/audiosession.h"
#include "platform/backgroundwork.h"
#include "platform/clock.h"
#include "platform/documents.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/sensors/replayaccelerometer.h"
#include "platform/settings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/phonestyle.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "me/tab/meviewcontroller.h"
#include "shell/account/accountsignout.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/login/loginviewcontroller.h"
#include "shell/models/userinfo.h"
#include "shell/services/crashreporter.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "steps/counter/crestdetector.h"
#include "steps/counter/phonecounterswitch.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"
#include "support/fakebackgroundaudio.h"
#include "support/fingertap.h"
#include "support/servicefigures.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QStyleFactory>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

/// Sets or clears an inode flag (append-only, immutable) where the file system and the
/// process allow it; false otherwise.
bool setInodeFlag(const QString &path, int flag, bool on)
{
    // Read-only access is enough for the flag requests, and a folder could not be opened for
    // writing at all.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first and written back with one bit changed, so the others the
    // inode carries survive. A file system without such flags fails here and the function returns
    // false.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | flag) : (flags & ~flag);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

/// Makes a file of the data folder undeletable while it lives, also for root: the folder
/// read-only, or append-only for a user who may write anywhere; with @p wholeFile the
/// file itself also refuses to be emptied.
class UndeletableFile
{
public:
    // The file should exist already, as its own permissions and flag are changed too. The limits
    // hold from construction until lift().
    UndeletableFile(const QString &name, bool wholeFile)
        : m_path(Documents::path(name)), m_wholeFile(wholeFile)
    {
        // Removing a file needs write permission on its folder, not on the file. Without wholeFile
        // the archive itself stays writable, so it can still be emptied.
        QFile::setPermissions(Documents::dir(), QFile::ReadOwner | QFile::ExeOwner);
        if (wholeFile)
            QFile::setPermissions(m_path, QFile::ReadOwner);
        // Permission bits do not stop root, but inode flags do: an append-only folder gives up no
        // entries, and an immutable file can be neither written nor truncated.
        if (::geteuid() == 0) {
            m_folderFlag = setInodeFlag(Documents::dir(), FS_APPEND_FL, true);
            // Each member records whether its flag was really set, so staged() can tell and lift()
            // clears only what was added here.
            m_fileFlag = wholeFile && setInodeFlag(m_path, FS_IMMUTABLE_FL, true);
        }
    }
    ~UndeletableFile() { lift(); }
    /// Whether deleting (and, with wholeFile, emptying) really fails now.
    bool staged() const
    {
        // For an ordinary user the permission bits suffice. Root needs the folder flag, and with
        // wholeFile the file flag as well; if only one of the two took, the answer is false and
        // the test is skipped.
        if (::geteuid() != 0)
            return true;
        return m_folderFlag && (!m_wholeFile || m_fileFlag);
    }
    void lift()
    {
        // The flags go before the permissions, because the kernel refuses a change of mode on an
        // immutable or append-only inode.
        if (m_fileFlag)
            setInodeFlag(m_path, FS_IMMUTABLE_FL, false);
        if (m_folderFlag)
            setInodeFlag(Documents::dir(), FS_APPEND_FL, false);
        // Clearing the marks lets lift() run twice: once from a test and again from the
        // destructor.
        m_fileFlag = m_folderFlag = false;
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(Documents::dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    QString m_path;
    bool m_wholeFile;
    bool m_folderFlag = false;
    bool m_fileFlag = false;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Each row runs the function anew, with a new Harness and so a launch on
// fresh data.
class TestAppDelegate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void launchRunsInOrder()
    {
        Harness h;
        // Set before the launch, which asks during its first steps and then requests the profile.
        h.misfit.connected = true;
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(3, QStringLiteral("1"), QStringLiteral("xiaomi"))));
        QVERIFY(h.lifecycle.launch());
        // The whole log is compared, so an extra, missing or moved call fails. The parentheses
        // around the list keep the macro from splitting it at its commas.
        QCOMPARE(callLog(), (QStringList{
                                "misfit:isMisfitAppInstalled",
                                "misfit:isConnected",
                                "misfit:requestProfile",
                                "share:setAppKey",
                                "feedback:setAppKey",
                                "push:start",
                                "push:register",
                                "share:setWXAppId http://127.0.0.1:9/",
                                "analytics:start 6 2.0.0",
                                "analytics:updateOnlineConfig",
                                "walking:created",
                                "walking:viewDidLoad",
                                "walking:checkVersion",
                            }));
        Settings &settings = Settings::standard();
        QVERIFY(settings.boolValue(QStringLiteral("lauchOnceSwich")));
        QCOMPARE(settings.stringValue(QStringLiteral("NOTIFICATION_REMOTE_BEGIN_TIME")), QStringLiteral("00:00"));
        QCOMPARE(settings.intValue(QStringLiteral("launchHealthKit")), 1);
        QCOMPARE(h.app().deviceToken(), QStringLiteral(""));
        QCOMPARE(h.lifecycle.statusBarStyle(), AppLifecycle::StatusBarStyle::LightContent);
        // No coprocessor: the audio session keeps the step counter alive in the background.
        QCOMPARE(h.audio.category(), QStringLiteral("playback"));
        QVERIFY(h.audio.isActive());
        // The band paired above has product type 3, which needs no BLE library;
        // ownBandStartsTheBleLibrary covers type 1.
        QVERIFY(!UtilDevice::sharedUtilDevice().vdDeviceManager());
        QVERIFY(h.app().window()->isVisible());
        QCOMPARE(h.app().tabBarController()->viewControllers().size(), 4);
        QCOMPARE(h.app().tabBarController()->selectedIndex(), 0);
    }

    // The settings the launch stores reach the disk after the first frame, in one write; what
    // it asks of the service leaves then too.
    void launchWritesNoSettingsBeforeTheFirstFrame()
    {
        Harness h;
        // Reads the file itself, because Settings would already answer from memory. A file that
        // does not exist yet reads as empty, which also counts as not written.
        const auto onDisk = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QString path = Settings::standard().filePath();
        QVERIFY(h.lifecycle.launch());
        QVERIFY(!onDisk(path).contains("launchHealthKit"));
        QVERIFY(!onDisk(path).contains("lauchOnceSwich"));
        // Requests are held as well, so the launch's network work does not compete with the first
        // frame.
        QVERIFY(APIClient::sharedClient()->requestsHeld());
        QVERIFY(QTest::qWaitForWindowExposed(h.app().window(), int(TestWait::kTimeout.count())));
        // Only the first key is polled for. The second is checked without waiting, since both must
        // arrive in the same write.
        QTRY_VERIFY(onDisk(path).contains("launchHealthKit"));
        QVERIFY(onDisk(path).contains("lauchOnceSwich"));
        QVERIFY(!Settings::writesHeld());
        QVERIFY(!APIClient::sharedClient()->requestsHeld());
    }

    // Starting the phone counter loads the sensor's plugins: the launch starts it once its
    // first frame is out, or after the hold's fallback when the window is never painted. What
    // the member did meanwhile decides, as a reply arriving late would.
    void phoneCounterStartsAfterTheFirstFrame_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("painted");
        QTest::addColumn<bool>("counting");
        // The counting column is the expected result: true only where the member is still signed
        // in and the switch is still on when the hold ends.
        QTest::newRow("painted") << QString() << true << true;
        QTest::newRow("never painted: the fallback") << QString() << false << true;
        QTest::newRow("switch turned off on the Me tab") << "switch off" << true << false;
        QTest::newRow("signed out") << "sign out" << true << false;
        QTest::newRow("signed out, never painted") << "sign out" << false << false;
    }
    void phoneCounterStartsAfterTheFirstFrame()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, painted);
        QFETCH(bool, counting);
        Harness h;
        // The real Me screen is needed for its switch, and the roots are built during the launch,
        // so the factory is replaced before it.
        h.app().setTabRootsFactory([] {
            return QList<ViewController *>{new WalkingViewController, new ViewController, new ViewController,
                                           new MeViewController};
        });
        StepManager &manager = StepManager::sharedManager();
        // The manager is shared by the process and may still be counting from an earlier test. The
        // guard stops it again even when a check fails, since a failing QVERIFY returns from the
        // function.
        manager.stopCounting();
        const auto stop = qScopeGuard([&manager] { manager.stopCounting(); });
        h.signIn(0);
        QVERIFY(h.lifecycle.launch());
        Window *window = h.app().window();
        // Hidden before the event loop has run, the window never gets a first frame, which leaves
        // only the fallback.
        if (!painted)
            window->hide();
        QVERIFY(!manager.isCounting());

        if (meanwhile == QLatin1String("switch off")) {
            // Tab 3 is the MeViewController from the factory above; it is opened first, and its
            // switch is then found by object name.
            FINGER_TAP(h.app().tabBarController()->tabBar()->tabs().at(3));
            FINGER_TAP(window->findChild<QCheckBox *>(QStringLiteral("autoWalkSwitch")));
            QVERIFY(Settings::standard().boolValue(QStringLiteral("mobileStepCounterOff")));
        } else if (meanwhile == QLatin1String("sign out")) {
            QVERIFY(AccountSignOut::signOutLocally());
        }
        QVERIFY(!manager.isCounting());

        if (painted) {
            // The virtual clock stands still: only the first frame can let the start go.
            QVERIFY(QTest::qWaitForWindowExposed(window, int(TestWait::kTimeout.count())));
            QTRY_VERIFY(!manager.startsHeld());
        } else {
            // The fallback is one second: at 999ms the start is still held, and the last
            // millisecond releases it.
            h.clock->advance(999ms);
            QVERIFY(manager.startsHeld());
            h.clock->advance(1ms);
            QVERIFY(!manager.startsHeld());
        }
        // The hold ends in every row, but counting starts only if the member and the switch still
        // allow it at that moment, not as they were at launch.
        QCOMPARE(manager.isCounting(), counting);
    }

    // A member who had a band bound leaves (or is sent away) and someone signs in: the band
    // record went with the one who left, so the phone counts for the next, unless the next
    // brings a band of their own. A switch left off from the band's time lost every step.
    void phoneCountsAfterABandMemberLeaves_data()
    {
        QTest::addColumn<QString>("leaving");
        QTest::addColumn<int>("nextDeviceType");
        QTest::addColumn<bool>("counting");
        // Device type 1 is the phone member and 7 the Xiaomi one, for whom the band counts and the
        // phone must stay off.
        QTest::newRow("sign-out, phone member") << "sign out" << 1 << true;
        QTest::newRow("forced re-login, phone member") << "login again" << 1 << true;
        QTest::newRow("sign-out, Xiaomi member: the band counts") << "sign out" << 7 << false;
    }
    void phoneCountsAfterABandMemberLeaves()
    {
        QFETCH(QString, leaving);
        QFETCH(int, nextDeviceType);
        QFETCH(bool, counting);
        Harness h;
        FakeBackgroundAudio audio;
        ReplayAccelerometer walk(QStringLiteral(KORVANE_SOURCE_DIR "/resources/walks/sample-walk.csv"), true);
        // The recording loads in the background, so it has to be complete before the counter can
        // read steps from it.
        QTRY_VERIFY(!walk.isLoading());
        // Installed before the launch, so the counter gets its samples from the recording once its
        // held start is let go.
        Accelerometer::setInstance(&walk);
        CrestDetector::resetForTests();
        StepManager &manager = StepManager::sharedManager();
        // Declared after the recording, the guard runs before the recording is destroyed: counting
        // stops first, then the accelerometer instance is cleared.
        const auto restore = qScopeGuard([&manager] {
            manager.stopCounting();
            Accelerometer::setInstance(nullptr);
        });
        h.app().setTabRootsFactory([] {
            return QList<ViewController *>{new WalkingViewController, new ViewController, new ViewController,
                                           new MeViewController};
        });
        h.signIn();
        QVERIFY(h.lifecycle.launch());
        QVERIFY(QTest::qWaitForWindowExposed(h.app().window(), int(TestWait::kTimeout.count())));
        QTRY_VERIFY(!manager.startsHeld());
        QVERIFY(manager.isCounting());

        // The band is bound and its first sync is done: it counts instead of the phone.
        auto band = std::make_shared<VDDeviceInfo>();
        band->setDeviceId(QStringLiteral("A1B2C3"));
        QVERIFY(UtilDevice::writeObject(band));
        // The band's record is stored before this post, so its handlers already find a bound
        // device and can turn the phone counter off.
        NotificationCenter::defaultCenter().post(QStringLiteral("pedometerDataWorkingDone"));
        QVERIFY(!manager.isCounting());
        QVERIFY(PhoneCounterSwitch::isOff());

        // Both ways out must end alike: a sign-out by the member and a re-login forced through the
        // notification.
        if (leaving == QLatin1String("sign out"))
            QVERIFY(AccountSignOut::signOutLocally());
        else
            NotificationCenter::defaultCenter().post(QStringLiteral("notification_loginAgain"));
        h.settle();
        QVERIFY(UtilDevice::getPairDevices().isEmpty());
        // Switched back on as the band's record goes, not left to the next sign-in.
        QVERIFY(!PhoneCounterSwitch::isOff());
        h.signIn(nextDeviceType);
        // As the login screen does, the member is stored first and loginSuccess() follows. For
        // type 7 that also pairs a band, so there is a device again and the phone stays off.
        h.app().loginSuccess();
        h.settle();

        QCOMPARE(manager.isCounting(), counting);
        const int before = manager.todayStep();
        h.clock->advance(30s);
        // Thirty seconds of the recorded walk must add steps when the phone counts and add none
        // when it does not, so the check covers the samples themselves and not just the manager's
        // state.
        QCOMPARE(manager.todayStep() > before, counting);
    }

    // An older version may have left the phone counter off with no device (nothing would count
    // until the Me tab opened), or on beside a bound band.
    void launchAppliesThePhoneCounterRule_data()
    {
        QTest::addColumn<bool>("offBefore");
        QTest::addColumn<bool>("band");
        QTest::newRow("off without a device: on") << true << false;
        QTest::newRow("on beside a band: off") << false << true;
    }
    void launchAppliesThePhoneCounterRule()
    {
        QFETCH(bool, offBefore);
        QFETCH(bool, band);
        Harness h;
        h.signIn();
        // Written before the launch, as a leftover from an earlier run; the launch is what has to
        // correct it.
        PhoneCounterSwitch::setOff(offBefore);
        if (band) {
            auto device = std::make_shared<VDDeviceInfo>();
            device->setDeviceId(QStringLiteral("A1B2C3"));
            QVERIFY(UtilDevice::writeObject(device));
        }
        QVERIFY(h.lifecycle.launch());
        // The earlier setting does not matter. Off without a band ends as on, and on beside a band
        // ends as off, so the switch is off exactly when there is a band.
        QCOMPARE(PhoneCounterSwitch::isOff(), band);
    }

    // The screens are built under the app's own style: set after them, it would polish every
    // screen a second time.
    void screensAreBuiltUnderThePhoneStyle()
    {
        Harness h;
        // The style belongs to the process, so one left by an earlier test would satisfy the
        // check. Starting from Fusion proves that this launch set it.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        bool phoneStyled = false;
        h.app().setTabRootsFactory([&phoneStyled] {
            // The factory is called when the delegate builds the screens, so the style is sampled
            // at exactly that moment.
            phoneStyled = qobject_cast<PhoneStyle *>(QApplication::style()) != nullptr;
            return QList<ViewController *>{new FakeWalkingViewController, new ViewController, new ViewController,
                                           new ViewController};
        });
        QVERIFY(h.lifecycle.launch());
        QVERIFY(phoneStyled);
    }

    // The report file is planted as an earlier run would leave it, and the service address is set
    // before the launch that sends it.
    void crashReportOfAnEarlierRunIsSentAtLaunch()
    {
        Harness h;
        TestService service;
        QVERIFY(service.start());
        setTestConfig(service.baseUrl());
        const QString crashPath = QStringLiteral("/api/mobile/crash_ios.php");
        service.setPathReply(crashPath, TestService::Reply::json({{QStringLiteral("msg"), 1}}));
        QVERIFY(Documents::write(CrashReporter::fileName(), R"({"content": "earlier crash"})"));
        h.lifecycle.launch();
        QVERIFY(CrashReporter::isInstalled());
        // Deleted only once the service confirmed it.
        QTRY_VERIFY(!Documents::exists(CrashReporter::fileName()));
        QList<TestService::Request> sent;
        // The launch may send other requests too, so only those to the crash path are counted. By
        // now the file is gone, which means the reply has been handled.
        for (const auto &request : service.requests()) {
            if (request.path == crashPath)
                sent << request;
        }
        // One report must lead to one request, not a repeat while the first is still under way.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().field(QStringLiteral("content")), QStringLiteral("earlier crash"));
    }

    void ownBandStartsTheBleLibrary()
    {
        Harness h;
        QObject manager;
        // The factory stands in for the BLE library and logs when it is asked. It returns a local
        // object and captures locals, so it is removed again before the test ends.
        UtilDevice::setVandryManagerFactory([&]() -> QObject * {
            callLog() << QStringLiteral("ble:start");
            return &manager;
        });
        // The record is written straight to the file, as an earlier run would leave it, with a
        // single device of product type 1.
        QVERIFY(Documents::write(QStringLiteral("DeviceInfo.plist"), "[{\"productType\":\"1\",\"deviceId\":\"A1\"}]"));
        h.lifecycle.launch();
        // Index 0 means the BLE library starts before any other recorded step of the launch, even
        // the Misfit checks.
        QCOMPARE(callLog().indexOf(QStringLiteral("ble:start")), 0);
        UtilDevice::setVandryManagerFactory({});
    }

    void memberAndLoginScreenAtLaunch_data()
    {
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("oldVersion");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("nobody") << false << QString() << false;
        // A null string means that the setting is never stored, which is not the same as an empty
        // version; such a member stays signed in.
        QTest::newRow("member, no oldVersion") << true << QString() << true;
        QTest::newRow("member of 1.9.9 signs in again") << true << "1.9.9" << false;
        QTest::newRow("member of 1.0 signs in again") << true << "1.0" << false;
        QTest::newRow("member of 2.0.0 stays") << true << "2.0.0" << true;
        // Read without its dots "2.1" was 21 and signed the member out at every launch.
        QTest::newRow("member of 2.1 stays") << true << "2.1" << true;
        // Versions are compared part by part: in 1.10 the second part is 10, greater than the 9 of
        // 1.9.9, so the member stays. Read as a decimal it would be 1.1 and fall on the other
        // side.
        QTest::newRow("member of 1.10 stays") << true << "1.10" << true;
    }
    void memberAndLoginScreenAtLaunch()
    {
        QFETCH(bool, member);
        QFETCH(QString, oldVersion);
        QFETCH(bool, signedIn);
        Harness h;
        if (member)
            h.signIn();
        if (!oldVersion.isNull())
            Settings::standard().setString(QStringLiteral("oldVersion"), oldVersion);
        h.lifecycle.launch();
        QCOMPARE(bool(h.app().userInfo()), signedIn);
        // The archive has to go together with the member in memory, or the next start would sign
        // the same member in again.
        QCOMPARE(Documents::exists(UserInfo::archiveFileName()), signedIn);
        // The login screen comes on a later main-queue pass, never inside the launch.
        QVERIFY(!h.presentedLogin());
        h.settle();
        LoginViewController *login = h.presentedLogin();
        QCOMPARE(bool(login), !signedIn);
        if (login) {
            // This marks a login asked for by the launch, which leads to tab 0. In tabGate a tab
            // choice gives false and the chosen tab.
            QVERIFY(login->isLaunch());
            QCOMPARE(login->toTabIndex(), 0);
        }
    }

    void corruptMemberArchiveStartsSignedOut()
    {
        Harness h;
        // The file exists but cannot be read as a member; the launch must go on as if nobody were
        // stored and offer the login screen.
        QVERIFY(Documents::write(UserInfo::archiveFileName(), "not an archive"));
        h.lifecycle.launch();
        h.settle();
        QVERIFY(!h.app().userInfo());
        QVERIFY(h.presentedLogin());
    }

    void launchPayloadNeedsAType_data()
    {
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<bool>("kept");
        // Only a non-empty text as type keeps the payload; an empty one, a missing one and a list
        // all drop it.
        QTest::newRow("system") << QVariantMap{{"type", "system"}, {"aps", QVariantMap{{"alert", "hi"}}}} << true;
        QTest::newRow("empty type") << QVariantMap{{"type", ""}} << false;
        QTest::newRow("no type") << QVariantMap{{"aps", QVariantMap{}}} << false;
        QTest::newRow("type of another shape") << QVariantMap{{"type", QVariantList{1, 2}}} << false;
    }
    void launchPayloadNeedsAType()
    {
        QFETCH(QVariantMap, payload);
        QFETCH(bool, kept);
        Harness h;
        h.lifecycle.launch({{QStringLiteral("remoteNotification"), payload}});
        // A kept payload is stored whole, with its other keys; a refused one leaves an empty map.
        QCOMPARE(h.app().remoteNotification(), kept ? payload : QVariantMap());
    }

    void backgroundRefreshOffShowsAlertAndLaunchGoesOn()
    {
        Harness h;
        // Set before the launch, because that is when the status is looked at.
        h.lifecycle.setBackgroundRefreshStatus(AppLifecycle::BackgroundRefreshStatus::Denied);
        h.lifecycle.launch();
        // checkVersion is the last entry of a normal launch, so finding it shows that the alert
        // did not cut the launch short.
        QVERIFY(callLog().contains(QStringLiteral("walking:checkVersion")));
        h.settle();
        const auto alerts = h.app().window()->findChildren<AlertView *>();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first()->message(),
                 QStringLiteral("您没有开启后台刷新，请在 设置->通用->应用程序后台刷新 中开启."));
        QCOMPARE(alerts.first()->numberOfButtons(), 1);
    }

    void collectionMarkOverLaunchBackgroundAndActivation()
    {
        Harness h(true);
        h.signIn();
        h.lifecycle.launch();
        // isFirstLaunch() is the mark that the next activation should collect health data. A fresh
        // install starts without it, entering the background sets it, and an activation that
        // collects clears it.
        QVERIFY(!h.app().isFirstLaunch());
        // Coprocessor: no audio keep-alive.
        QVERIFY(h.audio.category().isEmpty());
        h.lifecycle.becomeActive();
        QCOMPARE(h.healthKitPosts, 0); // a fresh install's first activation collects nothing
        h.lifecycle.enterBackground();
        QVERIFY(h.app().isFirstLaunch());
        h.lifecycle.becomeActive();
        // The mark set by the background entry is used up by this one activation, which posts
        // "healthKitAuthorized" once.
        QCOMPARE(h.healthKitPosts, 1);
        QVERIFY(!h.app().isFirstLaunch());
        h.lifecycle.resignActive();
        h.lifecycle.becomeActive();
        QCOMPARE(h.healthKitPosts, 1); // no background entry in between

        // The next process start finds "launchHealthKit": its first activation collects.
        h.relaunch();
        QVERIFY(h.app().isFirstLaunch());
        h.lifecycle.becomeActive();
        QCOMPARE(h.healthKitPosts, 2);
    }

    void collectionMarkNeedsACoprocessorAndAMember()
    {
        Harness h(false);
        h.signIn();
        h.lifecycle.launch();
        h.relaunch();
        h.lifecycle.becomeActive();
        h.lifecycle.enterBackground();
        h.lifecycle.becomeActive();
        QCOMPARE(h.healthKitPosts, 0);
        // Without a coprocessor neither the new start nor the background entry leaves the mark
        // set.
        QVERIFY(!h.app().isFirstLaunch());

        // The second harness installs its own fakes and resets the delegate, so from here on only
        // visitor is driven.
        Harness visitor(true);
        visitor.lifecycle.launch();
        visitor.relaunch();
        visitor.lifecycle.becomeActive();
        QCOMPARE(visitor.healthKitPosts, 0);
        // The mark waits for a signed-in activation.
        QVERIFY(visitor.app().isFirstLaunch());
    }

    void activationSequence_data()
    {
        QTest::addColumn<bool>("coprocessor");
        QTest::addColumn<bool>("vcode");
        QTest::addColumn<bool>("inReview");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        // An activation always refreshes; the later one adds the version and band checks. With a
        // coprocessor the upload is left out, and without a login token the later activation adds
        // nothing.
        const QStringList refresh{"uploadAction", "loadTodayRankData", "checkEquipmentStepCount"};
        const QStringList refreshWithCoprocessor{"loadTodayRankData", "checkEquipmentStepCount"};
        QTest::newRow("phone counter") << false << true << false << refresh
                                       << refresh + QStringList{"checkVersion", "checkXiaoMiOrMisfitBanding"};
        QTest::newRow("coprocessor: no upload") << true << true << false << refreshWithCoprocessor
                                                << refreshWithCoprocessor
                                                       + QStringList{"checkVersion", "checkXiaoMiOrMisfitBanding"};
        QTest::newRow("under review: no version check")
            << false << true << true << refresh << refresh + QStringList{"checkXiaoMiOrMisfitBanding"};
        QTest::newRow("no login token") << false << false << false << refresh << refresh;
    }
    void activationSequence()
    {
        QFETCH(bool, coprocessor);
        QFETCH(bool, vcode);
        QFETCH(bool, inReview);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        Harness h(coprocessor);
        if (inReview)
            h.analytics.setConfigParam(QStringLiteral("IS_Reviewing_Version"), QStringLiteral("2.0.1"));
        h.signIn(1, vcode ? QStringLiteral("token") : QString());
        h.lifecycle.launch();
        // The launch itself logs "walking:checkVersion", which walkingCalls() would return, so the
        // log starts empty for the activation.
        callLog().clear();
        // Taken as a baseline, so the check below counts only what the activation adds, whatever
        // the launch did.
        const int resumes = h.walking()->resumes;
        h.lifecycle.becomeActive();
        QCOMPARE(h.walkingCalls(), first);
        // Coming to the front also asks again for a summary the member's uploads wait for.
        QCOMPARE(h.walking()->resumes, resumes + 1);
        // Set by the first activation of a signed-in member;
        // visitorActivationOnlyFiresTheRefreshTimer shows that it stays false for a visitor.
        QVERIFY(h.app().isFirstBeActive());
        QVERIFY(callLog().contains(QStringLiteral("misfit:handleDidBecomeActive")));
        callLog().clear();
        h.lifecycle.enterBackground();
        h.lifecycle.becomeActive();
        QCOMPARE(h.walkingCalls(), second);
    }

    void visitorActivationOnlyFiresTheRefreshTimer()
    {
        Harness h;
        h.lifecycle.launch();
        // Runs what the launch queued, its login screen included, so that the log below holds only
        // the activation.
        h.settle();
        callLog().clear();
        h.lifecycle.becomeActive();
        h.settle();
        QCOMPARE(h.walkingCalls(), QStringList());
        QVERIFY(!h.app().isFirstBeActive());
        // The Misfit call happens inside the activation, while the refresh timer fires on the
        // later main-queue pass, hence the order.
        QCOMPARE(callLog(), (QStringList{"misfit:handleDidBecomeActive", "timer:refresh"}));
    }

    void backgroundMovesTheTimersAndKeepsTheCounterAlive()
    {
        Harness h;
        h.signIn();
        h.lifecycle.launch();
        h.lifecycle.becomeActive();
        h.settle();
        callLog().clear();
        h.lifecycle.enterBackground();
        // Going to the background swaps the timers' roles: the refresh timer pauses at once and
        // the switch timer fires on the next pass.
        QVERIFY(h.walking()->refreshTimer.isPaused());
        h.settle();
        QCOMPARE(callLog(), QStringList{"timer:switch"});
        QCOMPARE(h.lifecycle.backgroundTaskCount(), 1);
        // The system says the background time is up: the task ends on the main queue.
        h.lifecycle.expireBackgroundTasks();
        // Expiry only queues the end of the task, so the count is still 1 here and drops to 0 once
        // the queue has run.
        QCOMPARE(h.lifecycle.backgroundTaskCount(), 1);
        h.settle();
        QCOMPARE(h.lifecycle.backgroundTaskCount(), 0);

        callLog().clear();
        h.lifecycle.becomeActive();
        h.settle();
        // Contained rather than equal, because a signed-in activation also logs its walking calls.
        QVERIFY(callLog().contains(QStringLiteral("timer:refresh")));
        QVERIFY(!h.walking()->refreshTimer.isPaused());
    }

    void theWidgetsCountWaitsWhileTheAppIsInFront()
    {
        Harness h;
        h.signIn();
        h.lifecycle.launch();
        Settings::releaseWrites(); // as the first frame does
        h.lifecycle.becomeActive();
        h.settle();
        Settings &group = Settings::group();
        // A key of the test's own: the app's refreshes write the real count meanwhile.
        const QString key = QStringLiteral("testCount");
        // The file's own text once the writer is done: a settings reader's cache may not
        // see a rewrite of the same size at once.
        const auto shared = [&group, &key] {
            // The write happens on a background worker, so the file is read only once that has
            // finished.
            BackgroundWork::waitForDone();
            QFile file(group.filePath());
            if (!file.open(QIODevice::ReadOnly))
                return -1;
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (line.startsWith(key.toLatin1() + '='))
                    return line.mid(key.size() + 1).toInt();
            }
            return -1;
        };
        const auto count = [&group, &key](int steps) {
            group.setInt(key, steps);
            // syncSoon() asks for a write that may wait for the gap, unlike the immediate sync()
            // used for the first value.
            group.syncSoon();
        };
        group.setInt(key, 1);
        group.sync(); // a write now: the next change waits for a gap from here
        QCOMPARE(shared(), 1);
        count(2);
        h.clock->advance(Settings::kGroupWriteGap);
        QCOMPARE(shared(), 1); // in front, the widget is not on screen
        // Moves the clock by the rest of the longer gap: together with the step above, exactly
        // kGroupWriteGapInFront has passed since the write of 1.
        h.clock->advance(Settings::kGroupWriteGapInFront - Settings::kGroupWriteGap);
        QCOMPARE(shared(), 2); // once a long gap
        count(3);
        // No time passes here, so 3 can reach the file only because leaving the front writes it.
        h.lifecycle.resignActive();
        QCOMPARE(shared(), 3); // leaving the front writes what waits
        count(4);
        h.clock->advance(Settings::kGroupWriteGap);
        QCOMPARE(shared(), 4); // out of front, a write each gap
    }

    void terminationWritesTheStepStoreAndFetchCompletesAtOnce()
    {
        Harness h;
        h.lifecycle.launch();
        // The step list is empty but the store is not, and the file appears only through the
        // termination.
        const QVariantMap store{{QStringLiteral("steps"), QVariantList{}}};
        UtilDevice::sharedUtilDevice().setPedometerData(store);
        h.lifecycle.terminate();
        QVERIFY(Documents::exists(QStringLiteral("pedometerInfo.plist")));
        // The optional stays empty until the handler runs. No queue is run before the comparison,
        // so a handler called later would fail it.
        std::optional<ApplicationDelegate::FetchResult> result;
        h.app().performFetch([&](ApplicationDelegate::FetchResult r) { result = r; });
        QCOMPARE(result, ApplicationDelegate::FetchResult::NewData);
        // The device store is shared by the process, so the data set above must not reach the next
        // test.
        UtilDevice::sharedUtilDevice().setPedometerData({});
    }

    void tabGate_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("index");
        // Four tabs, each chosen by a visitor and by a member, make eight rows.
        for (int index = 0; index < 4; ++index) {
            QTest::addRow("visitor chooses tab %d", index) << false << index;
            QTest::addRow("member chooses tab %d", index) << true << index;
        }
    }
    void tabGate()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, index);
        Harness h;
        if (signedIn)
            h.signIn();
        h.lifecycle.launch();
        h.settle();
        if (!signedIn) {
            // The launch's login screen was closed without signing in.
            h.presentedLogin()->cancelAction();
            h.settle();
            QVERIFY(!h.presentedLogin());
        }
        int signOuts = 0;
        NotificationCenter::defaultCenter().addObserver(&h.observer, QStringLiteral("notification_sign_out"),
                                                        [&](const Notification &) { ++signOuts; });
        GWTabBarController *tabBar = h.app().tabBarController();
        tabBar->setSelectedIndex(index);
        // The bar has already moved to the tab, and the delegate's callback, called here by hand,
        // decides whether it may stay there.
        h.app().tabbarController(tabBar, index);
        const auto events = h.analytics.calls();
        QVERIFY(std::any_of(events.cbegin(), events.cend(), [](const AnalyticsKit::Call &call) {
            return call.method == QLatin1String("event") && call.name == QLatin1String("ID_GO_CLICK_MAIN_TAB_CHANGE");
        }));
        // A visitor is sent back to the first tab, but the login screen remembers the choice: for
        // tab 2 the bar shows 0 and toTabIndex() is 2. Even tab 0 asks a visitor to sign in.
        QCOMPARE(tabBar->selectedIndex(), signedIn ? index : 0);
        LoginViewController *login = h.presentedLogin(); // presented at once, not queued
        QCOMPARE(bool(login), !signedIn);
        QCOMPARE(signOuts, signedIn ? 0 : 1);
        if (login) {
            QCOMPARE(login->toTabIndex(), index);
            QVERIFY(!login->isLaunch());
        }
    }

    void loginSuccessRunsInOrder()
    {
        Harness h;
        TestService service;
        QVERIFY(service.start());
        setTestConfig(service.baseUrl());
        service.setReply(QStringLiteral("sync_data"), TestService::Reply::json({{QStringLiteral("code"), 1}}));
        h.lifecycle.launch();
        h.settle();
        QVERIFY(h.presentedLogin());
        // Both are paused, as a forced re-login leaves them, so their entries after the sign-in
        // show that loginSuccess() set them going again.
        h.walking()->refreshTimer.pause();
        h.walking()->switchTimer.pause();
        Settings &settings = Settings::standard();
        // Values unlike the defaults, so the reset to true and "00:00" can be seen.
        settings.setBool(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN_COMMENT"), false);
        settings.setString(QStringLiteral("NOTIFICATION_REMOTE_END_TIME"), QStringLiteral("07:00"));
        QVERIFY(Documents::write(QStringLiteral("pedometerData.plist"), "<plist/>"));
        h.app().setDeviceToken(QStringLiteral("abcdef"));
        h.app().setIphoneType(QString());

        // What the login screen does first: the new member (a Xiaomi account) is stored.
        h.signIn(7);
        bool recordFileAtPost = false;
        NotificationCenter &center = NotificationCenter::defaultCenter();
        center.addObserver(&h.observer, QStringLiteral("pedometerDeviceBandingSuccess"),
                           [](const Notification &) { callLog() << QStringLiteral("banding"); });
        center.addObserver(&h.observer, QStringLiteral("notification_login_success"), [&](const Notification &) {
            callLog() << QStringLiteral("login_success");
            // Records whether the file was still there while the observers ran. It has to be
            // removed after this post, not before, so observers can still use it.
            recordFileAtPost = Documents::exists(QStringLiteral("pedometerData.plist"));
        });
        callLog().clear();
        h.app().loginSuccess();
        // Compared before settle(), so both posts happen inside loginSuccess(), the pairing first
        // and the sign-in second.
        QCOMPARE(callLog(), (QStringList{"banding", "login_success"}));
        QVERIFY(recordFileAtPost);
        QVERIFY(!Documents::exists(QStringLiteral("pedometerData.plist")));
        QVERIFY(settings.boolValue(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN_COMMENT")));
        QCOMPARE(settings.stringValue(QStringLiteral("NOTIFICATION_REMOTE_END_TIME")), QStringLiteral("00:00"));
        QCOMPARE(settings.stringValue(QStringLiteral("oldVersion")), QStringLiteral("2.0.0"));
        QCOMPARE(h.app().iphoneType(), h.app().platform());
        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), 1);
        // The member's device type 7 has become a paired device of product type 3, though the test
        // never paired one.
        QCOMPARE(std::get<DeviceInfo>(devices.first()).productType(), 3);

        h.settle();
        // The first two entries are the posts checked above; the timers fire only on the later
        // pass.
        QCOMPARE(callLog().mid(2), (QStringList{"timer:refresh", "timer:switch"}));
        QVERIFY(!h.presentedLogin());
        QTRY_COMPARE(service.requestsFor(QStringLiteral("sync_data")).size(), 1);
        const auto sync = service.requestsFor(QStringLiteral("sync_data")).first();
        QCOMPARE(sync.field(QStringLiteral("device_tokens")), QStringLiteral("abcdef"));
        QCOMPARE(sync.field(QStringLiteral("user_id")), QStringLiteral("10001"));
        // The token is remembered as sent only after the service has answered, so the test waits
        // for it before signing in once more.
        QTRY_COMPARE(settings.stringValue(QStringLiteral("keyPushDeviceToken")), QStringLiteral("abcdef"));

        // The token the service has is not sent again.
        h.app().loginSuccess();
        h.settle();
        // Once all answers are in, a second request would have been seen, so the count of 1 really
        // means that none was sent.
        QVERIFY(service.waitForAnswers());
        QCOMPARE(service.requestsFor(QStringLiteral("sync_data")).size(), 1);
    }

    void forcedRelogin_data()
    {
        QTest::addColumn<QVariant>("message");
        QTest::addColumn<QString>("notice");
        QTest::newRow("service message") << QVariant(QStringLiteral("登录已过期")) << QStringLiteral("登录已过期");
        QTest::newRow("other device: no notice") << QVariant(QStringLiteral("该账号已在其他设备登录")) << QString();
        // Only a text message can give a notice. An absent object and a list end in the same
        // sign-out without one, as does the message about another device.
        QTest::newRow("no object (cloud-band links)") << QVariant() << QString();
        QTest::newRow("object of another shape") << QVariant(QVariantList{1, 2}) << QString();
    }
    void forcedRelogin()
    {
        QFETCH(QVariant, message);
        QFETCH(QString, notice);
        Harness h;
        h.signIn();
        h.lifecycle.launch();
        h.settle();
        QVERIFY(!h.presentedLogin());
        // From here to upDataString every store is filled, so that the empty results after the
        // post prove something.
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(3, QStringLiteral("1"), QStringLiteral("xiaomi"))));
        QVERIFY(Documents::write(QStringLiteral("pedometerInfo.plist"), "{}"));
        StepManager::sharedManager().setTodayStep(1234);
        // Taken from the replaced clock, so the step period falls on the day the app believes it
        // is.
        const QString now = Clock::current()->now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        serviceHoldsNothing();
        UtilDevice::sharedUtilDevice().addStepPeriodWithStartTime(now, now, 10, QStringLiteral("ZRT-370D9C01BAD9"));
        QVERIFY(UtilDevice::sharedUtilDevice().getPedometerDataForServer() != QStringLiteral("{}"));
        h.app().setUpDataString(QStringLiteral("{\"2026-12-14\":{}}"));

        NotificationCenter::defaultCenter().post(QStringLiteral("notification_loginAgain"), message);
        // Nothing is settled before these checks: the timers, the member and the stores must all
        // be dealt with inside the post, and only the login screen may come later.
        QVERIFY(h.walking()->refreshTimer.isPaused());
        QVERIFY(h.walking()->switchTimer.isPaused());
        QVERIFY(!h.app().userInfo());
        QVERIFY(!Documents::exists(UserInfo::archiveFileName()));
        // The fallback of -1 tells a stored 0 from a missing key, so the value must really have
        // been written for the widget's group.
        QCOMPARE(Settings::group().intValue(QStringLiteral("deviceType"), -1), 0);
        QVERIFY(!Documents::exists(QStringLiteral("DeviceInfo.plist")));
        QVERIFY(!Documents::exists(QStringLiteral("pedometerInfo.plist")));
        QCOMPARE(UtilDevice::sharedUtilDevice().getPedometerDataForServer(), QStringLiteral("{}"));
        QVERIFY(h.app().upDataString().isNull());
        QCOMPARE(StepManager::sharedManager().todayStep(), 0);
        Toast *toast = Toast::current(h.app().window());
        // Without a toast the text is taken as empty, which is what the rows without a notice
        // expect.
        QCOMPARE(toast ? toast->text() : QString(), notice);
        if (toast)
            QCOMPARE(toast->textFormat(), Qt::PlainText);
        h.settle();
        QVERIFY(h.presentedLogin());
    }

    void signedOutStaysSignedOutWhenTheArchiveWillNotGo_data()
    {
        QTest::addColumn<bool>("wholeFile");
        QTest::newRow("the folder refuses the deletion") << false;
        QTest::newRow("the archive can be neither deleted nor emptied") << true;
    }
    void signedOutStaysSignedOutWhenTheArchiveWillNotGo()
    {
        QFETCH(bool, wholeFile);
        Harness h;
        h.signIn();
        h.lifecycle.launch();
        h.settle();
        // Created after the launch, with the archive already in place, and after the harness, so
        // it is destroyed first and the folder is writable again before the harness cleans up.
        UndeletableFile archive(UserInfo::archiveFileName(), wholeFile);
        if (!archive.staged())
            QSKIP("this file system does not let the test make a file undeletable for root");

        NotificationCenter::defaultCenter().post(QStringLiteral("notification_loginAgain"), QStringLiteral("登录已过期"));
        // Signed out in memory although the archive is still there; it must not be read back in,
        // neither now nor after the queue has run.
        QVERIFY(!h.app().userInfo());
        QCOMPARE(Settings::group().intValue(QStringLiteral("deviceType"), -1), 0);
        h.settle();
        QVERIFY(h.presentedLogin());
        QVERIFY(!h.app().userInfo());

        if (!wholeFile) {
            // Emptied in place of deleted: the next start finds nobody either.
            h.relaunch();
            h.settle();
            QVERIFY(!h.app().userInfo());
            QVERIFY(h.presentedLogin());
            return;
        }
        // Once the file can go, the next read takes it away.
        archive.lift();
        // The order matters: userInfo() is the read that removes the archive, so its presence has
        // to be checked before that call.
        QVERIFY(Documents::exists(UserInfo::archiveFileName()));
        QVERIFY(!h.app().userInfo());
        QVERIFY(!Documents::exists(UserInfo::archiveFileName()));
    }

    void oneLoginScreenAtATime()
    {
        Harness h;
        h.signIn();
        h.lifecycle.launch();
        h.settle();
        NotificationCenter &center = NotificationCenter::defaultCenter();
        // Both posts arrive before the queue runs, so two requests are waiting at once and must
        // still lead to one screen.
        center.post(QStringLiteral("notification_loginAgain"), QStringLiteral("a"));
        center.post(QStringLiteral("notification_loginAgain"), QStringLiteral("b"));
        h.settle();
        LoginViewController *login = h.presentedLogin();
        QVERIFY(login);
        // Asked again while one is up: nothing changes.
        center.post(QStringLiteral("notification_loginAgain"));
        h.app().login();
        h.settle();
        QCOMPARE(h.presentedLogin(), login);
        // The child count catches a second login screen that was created but not presented, which
        // comparing the presented one would miss.
        QCOMPARE(h.app().window()->findChildren<LoginViewController *>().size(), 1);
        // A direct request for another tab goes the same way: the screen that is up stays, and no
        // new one is built.
        h.app().showLogin(true, 2);
        h.settle();
        QCOMPARE(h.presentedLogin(), login);
        QCOMPARE(h.app().window()->findChildren<LoginViewController *>().size(), 1);
    }
};

// The test class with Q_OBJECT is defined in a source file, so the moc output has to be included
// here, after the class.
KORVANE_TEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
