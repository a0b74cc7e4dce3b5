/*
 * Drives the equipment screen through real clicks and taps and checks what the member sees, what
 * the service is sent and what is stored. A binding runs from the tile through a dialog and the
 * simulated Bluetooth link to a stored pair record, then to a "verify_device_new" request whose
 * reply keeps or removes that record. Tests prepare replies, records and Bluetooth state first,
 * open the screen, act, and then move the shared manual clock in small steps until the result is
 * there. Objects that point at each other are built anew for each test and taken down in a fixed
 * order.
 */
#include "blelib/codec/vdformatconverter.h"
#include "blelib/manager/vdbledevicemanager.h"
#include "me/equipment/equipmentdialog.h"
#include "me/equipment/myequipmentviewcontroller.h"
#include "platform/ble/simcentral.h"
#include "platform/ble/simpedometerband.h"
#include "platform/clock.h"
#include "platform/documents.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/kits/analyticskit.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "shell/account/screenfixture.h"
#include "shell/kit/fqpagecontrol.h"
#include "shell/ui/myalertview.h"
#include "steps/device/utildevice.h"
#include "support/drawncolours.h"
#include "support/fingerdrag.h"
#include "support/fingertap.h"
#include "support/phonescreen.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The notifications the screen and the links post, in order.
struct Posted {
    // The observers hold this object's address, so it must stay where it was built; the QObject
    // member already forbids copying. Nothing posted earlier is logged, so tests create it after
    // open() and just before the action they check.
    Posted()
    {
        // Only these five names reach the log. An exact comparison of the log therefore proves the
        // order and number of these, and says nothing about other notifications such as
        // "updateDeviceTime".
        for (const char *name : {"pedometerDeviceBandingSuccess", "pedometerDeviceBandingFailed", "pedometerDeviceDeleteSuccess",
                                 "pedometerDataWorkingDone", "MobileStepCounterStartStop"}) {
            NotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(name),
                                                            [this](const Notification &n) { log << n.name; });
        }
    }
    QObject observer;
    QStringList log;
};

// Builds a complete own-band record for UtilDevice::writeObject, so a test can start out bound
// without running the pairing. Only the id varies, because it is what comes back as the "code"
// field of an unbind request.
VDDeviceInfoPtr boundBand(const QString &id)
{
    auto device = std::make_shared<VDDeviceInfo>();
    device->setDeviceId(id);
    device->setDeviceName(QStringLiteral("401A0"));
    device->setBroadcastId(QStringLiteral("0A1B2C3D"));
    device->setDeviceType(4);
    device->setPassword(QStringLiteral("D4C3B2A1"));
    return device;
}

/// The equipment screen as the member meets it, on the BLE library over a simulated central
/// with one simulated band, in virtual time, with the test service behind the client.
class TestMyEquipment : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    // Made after the manual clock in init() but destroyed before it in cleanup(), so the window
    // and the service never outlast the clock they were started under.
    std::unique_ptr<ScreenFixture> m_fixture;
    std::unique_ptr<ScopedManualClock> m_clock;
    std::unique_ptr<ble::SimCentral> m_central;
    std::unique_ptr<VDBLEDeviceManager> m_manager;
    std::unique_ptr<SimPedometerBand> m_band;
    // Lives as long as the test class, unlike the objects held by pointer, so init() has to put
    // its availability back to true after a test that turned it off.
    Pedometer m_pedometer;
    // Becomes null by itself when the screen is destroyed. The tests that leave the screen assert
    // on that, and cleanup() can then delete it without harm.
    QPointer<MyEquipmentViewController> m_screen;

    TestService &service() { return m_fixture->service; }
    // Looks the user up on each call, so it sees changes made since the last one. The tests expect
    // 6 with the own band bound, 3 after a cloud grant and 1 once nothing is bound.
    static int deviceType() { return AppDelegate::instance().userInfo()->deviceType(); }
    /// Moves virtual time 5 ms once every request on its way has been answered: the service
    /// answers in no virtual time. False when an answer does not come.
    bool step()
    {
        // The wait comes before the advance: a reply that is slow in real time must not let
        // virtual timers run ahead of it, or the 60 s pairing wait could end while an answer is
        // still on its way.
        if (!service().waitForAnswers())
            return false;
        (*m_clock)->advance(std::chrono::milliseconds(5));
        return true;
    }
    bool run(std::chrono::milliseconds total)
    {
        // The total is rounded up to whole 5 ms steps: 50 ms takes 10 steps, 12 ms would take 3
        // and move the clock 15 ms. A total of zero moves nothing and succeeds.
        for (auto ran = std::chrono::milliseconds(0); ran < total; ran += std::chrono::milliseconds(5)) {
            if (!step())
                return false;
        }
        return true;
    }
    /// Runs virtual time until @p done, replies answered as it goes.
    bool runUntil(const std::function<bool()> &done, int steps = 4000)
    {
        // The condition is tested before each step, so one that already holds costs no virtual
        // time. The default 4000 steps of 5 ms give 20 s, well short of the 60 s pairing wait, so
        // that timeout cannot be what satisfies a caller.
        for (int i = 0; i < steps && !done(); ++i) {
            if (!step())
                return false;
        }
        // Asked once more because the last permitted step may be the one that made the condition
        // true.
        return done();
    }
    // Records, device type and sync stamps that the panel should show at once have to be stored
    // before this call. The window gets its size first, so the screen is laid out for it from the
    // start.
    void open(QSize screen = QSize(375, 667))
    {
        m_fixture->window.setScreenSize(screen);
        m_screen = new MyEquipmentViewController;
        m_fixture->openStack({m_screen});
        QVERIFY(run(std::chrono::milliseconds(50))); // the central reports its power state
    }
    // The two lists tell the kinds of dialog apart: messages and the unbind warning lie on the
    // screen, while the question before a binding lies on the window.
    QList<EquipmentDialog *> screenDialogs() const { return EquipmentDialog::on(m_screen); }
    QList<EquipmentDialog *> windowDialogs() const { return EquipmentDialog::on(&m_fixture->window); }
    // Returns the text of each dialog on the screen, so an open unbind warning would be listed
    // too. It needs a living screen; tests that have closed it ask searching() instead.
    QStringList alerts() const
    {
        QStringList texts;
        for (EquipmentDialog *dialog : EquipmentDialog::on(m_screen))
            texts << dialog->message();
        return texts;
    }
    // The search box belongs to the window and not to the screen, so this can still be asked after
    // the screen is gone, which is how the leaving tests prove that no box was left behind.
    bool searching() const
    {
        for (MyAlertView *box : MyAlertView::onWindow(const_cast<Window *>(&m_fixture->window)))
            if (box->isSearching())
                return true;
        return false;
    }
    // Searches the whole tree below the screen by object name. The result is null when the name is
    // missing or the widget is not a T, and most callers use it unchecked, so names must match the
    // screen's spelling exactly, as in "afterBindingVIew".
    template<typename T>
    T *child(const char *name) const
    {
        return m_screen->findChild<T *>(QString::fromLatin1(name));
    }
    // A missing button fails the test with its name, but QVERIFY2 returns from this helper only:
    // the calling test carries on with its next line.
    void click(const char *name)
    {
        auto *button = child<QPushButton>(name);
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    /// Own-band button, then "确定" in the add-device dialog.
    void startOwnBinding()
    {
        click("zrtBandingButton");
        QCOMPARE(windowDialogs().size(), 1);
        QCOMPARE(windowDialogs().first()->message(),
                 QStringLiteral("您正在使用手机计步,如果切换到设备计步,则今天的手机步数将被清零,确定绑定设备么？"));
        // In this dialog button 1 confirms and button 0 cancels. The unbind warning is the other
        // way round: there 0 unbinds and 1 keeps the device.
        windowDialogs().first()->press(1);
        // Lets queued work run without moving the clock, so a caller can look at the search box,
        // the timer and the scan at the very start of the wait.
        QCoreApplication::processEvents();
    }
    // Stores 500 steps for one ten-minute period. The date has to be the manual clock's current
    // day, since the unbinding test reads the steps back as today's total.
    static void walkToday()
    {
        UtilDevice::sharedUtilDevice().addStepPeriodWithStartTime(
            QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("2026-12-14 08:10:00"), 500, QStringLiteral("ZRT-370D9C01BAD9"));
    }

private Q_SLOTS:
    void init()
    {
        // Stored data goes first, before anything reads it, so a pair record or sync stamp left by
        // the previous test cannot make this one start out bound.
        m_env.resetData();
        // Installed ahead of the screen, the manager and the band, so that the timers they create
        // later run on virtual time.
        m_clock = std::make_unique<ScopedManualClock>();
        m_fixture = std::make_unique<ScreenFixture>();
        QVERIFY(m_fixture->start());
        signInWalker(QString(), 1);
        UtilDevice::sharedUtilDevice().initPedometerData();
        m_central = std::make_unique<ble::SimCentral>();
        // The manager keeps working on a bare pointer to the central, which must therefore be
        // created before it and destroyed after it.
        m_manager = std::make_unique<VDBLEDeviceManager>(m_central.get());
        m_band = std::make_unique<SimPedometerBand>();
        // Zero for both values keeps the link from adding waits of its own to the virtual time a
        // test has to run.
        m_band->setConnectionInterval(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
        m_central->addPeripheral(m_band.get());
        // The factory hands out the manager of the current test through a bare pointer. cleanup()
        // empties it before the manager is destroyed, so later code cannot be given a dead one.
        UtilDevice::setVandryManagerFactory([this]() -> QObject * { return m_manager.get(); });
        m_pedometer.setStepCountingAvailable(true);
        Pedometer::setInstance(&m_pedometer);
        // Cleared so that the count of calls checked after a binding holds only those of the
        // running test.
        AnalyticsKit::instance().clear();
    }
    void cleanup()
    {
        // The screen goes first, while its window, the manager and the clock still exist for its
        // destructor. After a test that left the screen the pointer is null and this does nothing.
        delete m_screen;
        m_fixture.reset();
        UtilDevice::setVandryManagerFactory({});
        Pedometer::setInstance(nullptr);
        // The central holds a bare pointer to the band, so the band is taken off its list before
        // it is destroyed.
        m_central->removePeripheral(m_band.get());
        m_band.reset();
        m_manager.reset();
        m_central.reset();
        m_clock.reset();
        AppDelegate::instance().setUserInfo(nullptr);
        // Objects given to deleteLater() wait for an event loop to remove them. Sending those
        // events here ends them now, so they do not live on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void bluetoothOffGivesItsAlertOnly()
    {
        // Set before open(), whose 50 ms run is the time in which the central reports its state to
        // the screen.
        m_central->setState(ble::ManagerState::PoweredOff);
        open();
        // With an account bound and Bluetooth on, this button opens no dialog and no alert.
        // Getting the alert in spite of the record shows that Bluetooth is checked before the
        // binding.
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(3, QStringLiteral("c"), QStringLiteral("xiaomi"))));
        click("zrtBandingButton");
        QCOMPARE(alerts(), QStringList{"请确保手机蓝牙功能已打开，并支持蓝牙4.0"});
        QVERIFY(windowDialogs().isEmpty());
        QVERIFY(!searching());
        QCOMPARE(m_central->scanStarts(), 0);
    }

    // Search, pairing, verification and the panel, against the simulated band.
    void ownBandBindsAndVerifies()
    {
        open();
        Posted posted;
        // The reply has to be in place before the binding starts, because the request goes out by
        // itself as soon as the band is paired.
        service().setReply(QStringLiteral("verify_device_new"), TestService::Reply::json({{"code", 1}, {"msg", "ok"}}));
        startOwnBinding();
        QVERIFY(searching());
        QVERIFY(m_screen->myTimer()->isValid());
        QCOMPARE(m_screen->myTimer()->interval(), std::chrono::milliseconds(60000));
        QVERIFY(m_central->isScanning());
        // One wait covers search, connection, pairing and verification, since the alert is the
        // last thing the member gets. It ends within 20 virtual seconds or fails.
        QVERIFY(runUntil([&] { return !alerts().isEmpty(); }));
        const auto requests = service().requestsFor(QStringLiteral("verify_device_new"));
        QCOMPARE(requests.size(), 1);
        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), 1);
        // A pair record is a variant: the own band is stored as VDDeviceInfoPtr, the other kinds
        // as DeviceInfo. std::get throws if the wrong kind was stored. The id arises during the
        // pairing, so the request is compared with the record and not with a fixed text.
        const QString deviceId = std::get<VDDeviceInfoPtr>(devices.first())->deviceId();
        QVERIFY(!deviceId.isEmpty());
        QCOMPARE(requests.first().field(QStringLiteral("code")), deviceId);
        QCOMPARE(requests.first().field(QStringLiteral("type")), QStringLiteral("0"));
        QCOMPARE(requests.first().field(QStringLiteral("user_id")), QStringLiteral("42"));
        QCOMPARE(requests.first().field(QStringLiteral("vcode")), QStringLiteral("tok"));
        QCOMPARE(alerts(), QStringList{"恭喜您成功绑定了一台设备"});
        QCOMPARE(deviceType(), 6);
        QCOMPARE(posted.log, QStringList{"pedometerDeviceBandingSuccess"});
        QVERIFY(!searching());
        // The 60 s timer must be stopped by the success; left running, it would go off later over
        // a band that is already bound.
        QVERIFY(!m_screen->myTimer()->isValid());
        QVERIFY(child<QWidget>("afterBindingVIew")->isVisible());
        QCOMPARE(child<QLabel>("deviceNameLabel")->text(), QStringLiteral("Tessaly定制手环"));
        QVERIFY(child<QPushButton>("zrtBandingButton")->property("bound").toBool());
        QVERIFY(AnalyticsKit::instance().calls().size() >= 2);
        grabForEyes(&m_fixture->window, QStringLiteral("equipment-band-bound"));
        // The alert box's button removes it.
        screenDialogs().first()->press(1);
        // Pressing the button only schedules the box for deletion, so it would still be found
        // until these events are delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(screenDialogs().isEmpty());
    }

    // 最近同步 shows its stamp right after a band is paired and its first sync has run.
    void firstSyncAfterPairingShowsItsStamp()
    {
        open();
        service().setReply(QStringLiteral("verify_device_new"), TestService::Reply::json({{"code", 1}, {"msg", "ok"}}));
        startOwnBinding();
        QVERIFY(runUntil([&] { return !alerts().isEmpty(); }));
        // Pairing alone writes no stamp: the label holds just its heading and two spaces until a
        // sync has finished.
        QCOMPARE(child<QLabel>("timeLabel")->text(), QStringLiteral("最近同步  "));
        // The home screen starts the band's data service; the band hands over a reading.
        Clock *clock = Clock::current();
        // The instant is turned into the clock's own time zone first, because the packet is
        // stamped from wall-clock time.
        const QDateTime now = clock->now().toTimeZone(clock->timeZone());
        m_band->setPackets({SimPedometerBand::pedometerPacket(1200, quint32(VDFormatConverter::utcOfWallClock(now)))});
        // Both locals are declared before the observer is added, because its lambda writes to the
        // flag by reference; the notification comes while runUntil() is still inside this
        // function.
        QObject watcher;
        bool done = false;
        NotificationCenter::defaultCenter().addObserver(&watcher, QStringLiteral("pedometerDataWorkingDone"),
                                                        [&done](const Notification &) { done = true; });
        UtilDevice::sharedUtilDevice().startDataReceive();
        QVERIFY(runUntil([&] { return done; }));
        const QString stamp = Settings::standard().stringValue(QStringLiteral("UPDATE_DEVICE_TIME_VANDRY"));
        // The clock moves only inside runUntil(), which stops at the step that saw the sync end,
        // so the current time still falls in the stamp's minute.
        QCOMPARE(stamp, Clock::current()->now().toTimeZone(clock->timeZone()).toString(QStringLiteral("MM-dd HH:mm")));
        QCOMPARE(child<QLabel>("timeLabel")->text(), QStringLiteral("最近同步  ") + stamp);
        // Shown again, after a screen over it, the panel keeps it.
        m_screen->navigationController()->pushViewController(new FQBaseViewController, false);
        m_screen->navigationController()->popViewController(false);
        QCOMPARE(child<QLabel>("timeLabel")->text(), QStringLiteral("最近同步  ") + stamp);
    }

    // A refused and a lost verification both drop the paired band and stop the BLE services.
    void verificationRefusedOrLost_data()
    {
        // The two failures reach the member differently: a refusal puts the service's message in
        // an alert, with its tags kept as plain text, while a lost connection gives a toast and no
        // alert.
        QTest::addColumn<bool>("transport");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << false << QStringList{"<b>该设备已被绑定</b>"} << QString();
        QTest::newRow("lost") << true << QStringList{} << QStringLiteral("网络连接失败，请检查网络稍后重试");
    }
    void verificationRefusedOrLost()
    {
        QFETCH(bool, transport);
        QFETCH(QStringList, alerts);
        QFETCH(QString, toast);
        open();
        Posted posted;
        service().setReply(QStringLiteral("verify_device_new"),
                           transport ? TestService::Reply::drop()
                                     : TestService::Reply::json({{"code", 0}, {"msg", "<b>该设备已被绑定</b>"}}));
        startOwnBinding();
        // Waits for the deletion notice, the last of the two expected. The full comparison after
        // it then proves that the data service reported its end first and that no success was
        // posted.
        QVERIFY(runUntil([&] { return posted.log.contains(QStringLiteral("pedometerDeviceDeleteSuccess")); }));
        QCOMPARE(posted.log, (QStringList{"pedometerDataWorkingDone", "pedometerDeviceDeleteSuccess"}));
        QVERIFY(UtilDevice::getPairDevices().isEmpty());
        // The fetched column hides the method of the same name, hence the explicit this.
        QCOMPARE(this->alerts(), alerts);
        QCOMPARE(m_fixture->toast(), toast);
        QCOMPARE(deviceType(), 1);
        QVERIFY(!searching());
        QVERIFY(!m_screen->myTimer()->isValid());
        QVERIFY(!m_central->isScanning());
        QVERIFY(!child<QWidget>("afterBindingVIew")->isVisible());
    }

    // The member leaves while "verify_device_new" is out: the reply still binds the paired
    // band, or removes it, so that no unverified band stays bound and is synced.
    void verificationAnsweredAfterLeaving_data()
    {
        QTest::addColumn<int>("outcome"); // 0 accepted, 1 refused, 2 lost
        QTest::addColumn<QStringList>("posted");
        QTest::newRow("accepted") << 0 << QStringList{"pedometerDeviceBandingSuccess"};
        QTest::newRow("refused") << 1 << QStringList{"pedometerDataWorkingDone", "pedometerDeviceDeleteSuccess"};
        QTest::newRow("lost") << 2 << QStringList{"pedometerDataWorkingDone", "pedometerDeviceDeleteSuccess"};
    }
    void verificationAnsweredAfterLeaving()
    {
        QFETCH(int, outcome);
        QFETCH(QStringList, posted);
        open();
        const TestService::Reply reply = outcome == 0   ? TestService::Reply::json({{"code", 1}})
                                         : outcome == 1 ? TestService::Reply::json({{"code", 0}, {"msg", "已被绑定"}})
                                                        : TestService::Reply::drop();
        // A held reply stays with the service until sendDelayedNow(), which gives the test time to
        // close the screen between the request and its answer.
        service().setReply(QStringLiteral("verify_device_new"), reply.held());
        startOwnBinding();
        QVERIFY(runUntil([&] { return !service().requestsFor(QStringLiteral("verify_device_new")).isEmpty(); }));
        // The band is already stored before the service has agreed to it. That is why a refusal or
        // a lost reply has a record to remove even when no screen is left.
        QCOMPARE(UtilDevice::getPairDevices().size(), 1);
        Posted log;
        click("backBtn");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Proves that the screen is really destroyed before the answer is sent; a screen that was
        // merely hidden would handle the reply itself and the test would show nothing.
        QVERIFY(!m_screen);
        service().sendDelayedNow();
        // Compares sizes, so one notification too many makes the wait fail as surely as one too
        // few: accepted needs exactly one, the other two outcomes need two.
        QVERIFY(runUntil([&] { return log.log.size() == posted.size(); }));
        QCOMPARE(log.log, posted);
        QCOMPARE(UtilDevice::getPairDevices().size(), outcome == 0 ? 1 : 0);
        QCOMPARE(deviceType(), outcome == 0 ? 6 : 1);
        QVERIFY(!searching());
        QVERIFY(!m_central->isScanning());
    }

    // The 60 s wait: with nothing paired it ends the search; after a pairing it changes nothing.
    void pairingWaitEnds_data()
    {
        QTest::addColumn<bool>("bandNearby");
        QTest::newRow("no band") << false;
        QTest::newRow("paired, verification under way") << true;
    }
    void pairingWaitEnds()
    {
        QFETCH(bool, bandNearby);
        // A silent band cannot be found, so the search lasts until the timer ends it and no
        // verification request can arise on its own.
        m_band->setAdvertising(false);
        open();
        startOwnBinding();
        // A failed pairing is not reported by itself: the wait goes on.
        NotificationCenter::defaultCenter().post(QStringLiteral("pairBluetoothDevice"), 0);
        // Uses run() because runUntil() would give up after 20 s. These 11800 steps stop one
        // second short of the limit, where nothing may have been reported yet.
        QVERIFY(run(std::chrono::seconds(59)));
        QVERIFY(service().requests().isEmpty());
        QVERIFY(alerts().isEmpty());
        // A band paired while its verification is still under way.
        if (bandNearby)
            QVERIFY(UtilDevice::writeObject(boundBand(QStringLiteral("B1"))));
        // 59 s and 2 s make 61 s, so the 60 s timer goes off within this run. What it does depends
        // only on whether a pair record exists at that moment.
        QVERIFY(run(std::chrono::seconds(2)));
        if (bandNearby) {
            QVERIFY(alerts().isEmpty());
            QVERIFY(searching());
        } else {
            QCOMPARE(alerts(), QStringList{"请确认设备就在附近，并且处于配对状态"});
            QVERIFY(!searching());
            QVERIFY(!m_central->isScanning());
        }
    }

    void leavingDuringTheWaitStopsTheSearch()
    {
        m_band->setAdvertising(false);
        open();
        startOwnBinding();
        QVERIFY(m_central->isScanning());
        click("backBtn");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_screen);
        // Checked before the band starts to advertise, so the scan was stopped by leaving and not
        // by a find.
        QVERIFY(!m_central->isScanning());
        QVERIFY(!searching());
        // The band turns up only now. Five seconds without a new pair record show that nothing of
        // the search is still listening after the screen has gone.
        m_band->setAdvertising(true);
        QVERIFY(run(std::chrono::seconds(5)));
        QVERIFY(UtilDevice::getPairDevices().isEmpty());
    }

    void ownBandUnbinds_data()
    {
        // The reply is raw bytes so that text which is not JSON can be sent as well. Only code 1
        // unbinds; a refusal or an unreadable reply leaves everything as it was.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("unbound");
        QTest::newRow("code 1") << QByteArray(R"({"code":1})") << true;
        QTest::newRow("code 0") << QByteArray(R"({"code":0,"rule":1})") << false;
        QTest::newRow("not JSON") << QByteArray("oops") << false;
    }
    void ownBandUnbinds()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, unbound);
        // Record, device type and today's steps are all set up before the screen opens, so each
        // check at the end has a bound value that an unbinding must change: 6 to 1 and 500 to 0.
        QVERIFY(UtilDevice::writeObject(boundBand(QStringLiteral("BOUND1"))));
        AppDelegate::instance().userInfo()->setDeviceType(6);
        walkToday();
        open();
        Posted posted;
        service().setReply(QStringLiteral("unbind_device"), TestService::Reply::text(reply, "application/json"));
        click("zrtBandingButton");
        QCOMPARE(screenDialogs().size(), 1);
        QCOMPARE(screenDialogs().first()->message(),
                 QStringLiteral("解绑之后将自动切换成手机记步,今日步数会有变化\n之前未上传的数据也将不再保留"));
        // Button 0 is the one that unbinds here.
        screenDialogs().first()->press(0);
        QVERIFY(m_fixture->waitFor(QStringLiteral("unbind_device")));
        const auto request = service().requestsFor(QStringLiteral("unbind_device")).first();
        // The bound record's band, whatever band the device link last had in hand.
        QCOMPARE(request.field(QStringLiteral("code")), QStringLiteral("BOUND1"));
        QCOMPARE(request.field(QStringLiteral("user_id")), QStringLiteral("42"));
        // A successful unbinding can be awaited by its notifications. A failed one posts none, so
        // the test waits until the reply has been dealt with before it checks that nothing
        // changed.
        if (unbound)
            QTRY_COMPARE(posted.log, (QStringList{"pedometerDataWorkingDone", "pedometerDeviceDeleteSuccess"}));
        else
            QVERIFY(service().waitForAnswers()); // the reply, and what its handler did
        QCOMPARE(UtilDevice::getPairDevices().isEmpty(), unbound);
        QCOMPARE(deviceType(), unbound ? 1 : 6);
        QCOMPARE(UtilDevice::sharedUtilDevice().getTodayTotalNumber(), unbound ? 0 : 500);
        QCOMPARE(child<QWidget>("afterBindingVIew")->isVisible(), !unbound);
        QCOMPARE(child<QPushButton>("zrtBandingButton")->property("bound").toBool(), !unbound);
    }

    void unbindDialogFollowsTheCoprocessor()
    {
        // Whether the phone can count steps selects the warning's wording: without it the text
        // says the device's data will be cleared, with it that today's steps will change.
        m_pedometer.setStepCountingAvailable(false);
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(5, QStringLiteral("jibuqi"), QStringLiteral("jibuqi"))));
        m_central->setState(ble::ManagerState::PoweredOff);
        open();
        click("unBindingButton"); // regardless of Bluetooth
        QCOMPARE(screenDialogs().size(), 1);
        EquipmentDialog *dialog = screenDialogs().first();
        QCOMPARE(dialog->message(), QStringLiteral("解绑之后将自动切换成手机记步,设备数据将被清除\n之前未上传的数据也将不再保留"));
        QCOMPARE(dialog->geometry(), m_screen->rect());
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("equipmentDialogBox"))->size(), QSize(270, 231));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("toastShenyong")));
        QCOMPARE(dialog->dim(), 0.4);
        // The dim layer starts at 0.4 and settles at 0.25. No step() runs in between, so this fade
        // does not depend on the manual clock; QTRY_COMPARE lets real events drive it.
        QTRY_COMPARE(dialog->dim(), 0.25);
        dialog->press(1); // think again: only closes
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(screenDialogs().isEmpty());
        QVERIFY(service().requests().isEmpty());
    }

    // Both warnings take three lines, measured as drawn, inside the message's frame, which
    // lies between the picture and the buttons with room to spare on every width.
    void unbindDialogKeepsItsLinesOffTheButtons_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("coprocessor");
        QTest::newRow("320, no coprocessor") << QSize(320, 568) << false;
        QTest::newRow("320, coprocessor") << QSize(320, 568) << true;
        QTest::newRow("375, coprocessor") << QSize(375, 667) << true;
    }
    void unbindDialogKeepsItsLinesOffTheButtons()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, coprocessor);
        m_pedometer.setStepCountingAvailable(coprocessor);
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(5, QStringLiteral("jibuqi"), QStringLiteral("jibuqi"))));
        open(screen);
        click("unBindingButton");
        // value(0) gives null for an empty list, so a dialog that did not open is reported by the
        // next line, where first() would stop the program.
        EquipmentDialog *dialog = screenDialogs().value(0);
        QVERIFY(dialog);
        auto *message = dialog->findChild<QLabel *>(QStringLiteral("equipmentDialogMessage"));
        // Lays the text out at the label's own width, with 1000 px of height so that nothing is
        // cut, and so measures what the wrapped text needs instead of what the label has.
        const QRect drawn = QFontMetrics(message->font())
                                .boundingRect(QRect(0, 0, message->width(), 1000), Qt::TextWordWrap, message->text());
        // One character gives the height of a single line in the same font. The text contains one
        // line break, so three lines mean that exactly one of its two parts wraps.
        QCOMPARE(drawn.height(), 3 * QFontMetrics(message->font()).boundingRect(QRect(0, 0, 1000, 1000), 0, u"之"_s).height());
        QVERIFY(drawn.height() <= message->height());
        const QRect picture = dialog->findChild<QLabel *>(QStringLiteral("toastShenyong"))->geometry();
        QCOMPARE(picture.size(), QSize(222, 104));
        QVERIFY(message->y() > picture.bottom());
        for (int tag : {0, 1}) {
            auto *button = dialog->findChild<QPushButton *>(QStringLiteral("equipmentDialogButton%1").arg(tag));
            // bottom() is the last row inside the frame. With a bottom of 100 the button must
            // start at 105 or lower, which leaves at least the four rows 101 to 104 free.
            QVERIFY(message->geometry().bottom() + 4 < button->y());
        }
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("equipmentDialogBox"))->size(), QSize(270, 231));
        grabForEyes(&m_fixture->window, QStringLiteral("equipment-unbind-dialog-%1").arg(screen.width()));
    }

    void panelShowsTheBoundKind_data()
    {
        QTest::addColumn<int>("productType"); // 1: own band
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("syncKey");
        // The button type is the number an unbind is aimed at, and it differs from the product
        // type: products 1, 3, 4 and 5 give 0, 1, 2 and 3.
        QTest::addColumn<int>("buttonType");
        QTest::addColumn<bool>("bandPicture");
        QTest::addColumn<QString>("guide"); // the guide shown, "" none
        QTest::addColumn<QString>("toastWord");
        QTest::newRow("own band") << 1 << "Tessaly定制手环" << "UPDATE_DEVICE_TIME_VANDRY" << 0 << true << "" << "";
        QTest::newRow("xiaomi") << 3 << "小米运动" << "UPDATE_DEVICE_TIME_XIAOMI" << 1 << false << "scrollviewXiaomi" << "小米";
        QTest::newRow("misfit") << 4 << "Misfit" << "UPDATE_DEVICE_TIME_MISFIT" << 2 << false << "scrollviewMisfit" << "Misfit";
        QTest::newRow("pedometer app") << 5 << "Tessaly定制计步器" << "UPDATE_DEVICE_TIME_JIBUQI" << 3 << true << "" << "";
    }
    void panelShowsTheBoundKind()
    {
        QFETCH(int, productType);
        QFETCH(QString, name);
        QFETCH(QString, syncKey);
        QFETCH(int, buttonType);
        QFETCH(bool, bandPicture);
        QFETCH(QString, guide);
        QFETCH(QString, toastWord);
        // The own band has its own record type and its own way of being stored; the other kinds
        // share DeviceInfo and differ by product number.
        if (productType == 1)
            QVERIFY(UtilDevice::writeObject(boundBand(QStringLiteral("B1"))));
        else
            QVERIFY(UtilDevice::savePairDevice(DeviceInfo(productType, QStringLiteral("u"), QStringLiteral("x"))));
        // Each kind keeps its stamp under a key of its own. Writing just this one shows that the
        // panel reads the key belonging to the bound kind.
        Settings::standard().setString(syncKey, QStringLiteral("12-14 08:30"));
        open();
        QVERIFY(child<QWidget>("afterBindingVIew")->isVisible());
        QCOMPARE(child<QLabel>("deviceNameLabel")->text(), name);
        QCOMPARE(child<QLabel>("timeLabel")->text(), QStringLiteral("最近同步  12-14 08:30"));
        QCOMPARE(m_screen->buttonType(), buttonType);
        QCOMPARE(child<QLabel>("vandryImageView")->isVisible(), bandPicture);
        QCOMPARE(child<QLabel>("xiaomiImageView")->isVisible(), !bandPicture);
        QCOMPARE(child<QLabel>("showToast")->isVisible(), !toastWord.isEmpty());
        QCOMPARE(child<QLabel>("jibuqiToast")->isVisible(), productType == 5);
        if (!toastWord.isEmpty()) {
            // The toast label serves both brands, so the test also makes sure the other brand's
            // name is absent.
            const QString other = toastWord == QStringLiteral("小米") ? QStringLiteral("Misfit") : QStringLiteral("小米");
            QVERIFY(child<QLabel>("showToast")->text().contains(toastWord));
            QVERIFY(!child<QLabel>("showToast")->text().contains(other));
        }
        // Looks at both guides in every row: the expected one must show and the other stay hidden,
        // and an empty name hides both.
        for (const char *g : {"scrollviewXiaomi", "scrollviewMisfit"})
            QCOMPARE(child<QWidget>(g)->isVisible(), guide == QLatin1String(g));
        QCOMPARE(child<QWidget>("pageControl")->isVisible(), !guide.isEmpty());
        // A later sync stamp, from any device, replaces the label.
        NotificationCenter::defaultCenter().post(QStringLiteral("updateDeviceTime"), QStringLiteral("12-14 09:00"));
        QCOMPARE(child<QLabel>("timeLabel")->text(), QStringLiteral("最近同步  12-14 09:00"));
        if (!guide.isEmpty()) {
            auto *scroll = child<DragScrollView>(guide.toLatin1().constData());
            auto *pages = child<FQPageControl>("pageControl");
            // Each guide has four pages as wide as the 375 px screen, 1500 px in all.
            QCOMPARE(scroll->contentLength(), 4 * 375.0);
            scroll->setContentOffset(2 * 375);
            // The page is worked out when the scrolling comes to rest, so the test calls that
            // handler itself after placing the offset. 750 / 375 gives page 2, counted from 0.
            m_screen->scrollViewDidEndDecelerating(scroll);
            QCOMPARE(pages->currentPage(), 2);
            // The dots show on the white panel: the page's dot teal, the others grey.
            const auto dots = pages->dots();
            QCOMPARE(dots.size(), 4);
            QVERIFY(DrawnColours::colouredPixels(pages, dots.at(2).frame) > 0);
            QCOMPARE(DrawnColours::colouredPixels(pages, dots.at(0).frame), 0);
            QVERIFY(DrawnColours::darkestGrey(pages, dots.at(0).frame) < 0xf0);
            // Halfway between two pages, at 562.5 px, the quotient is 1.5 and has to round up to
            // 2; cutting it off would give 1.
            scroll->setContentOffset(1.5 * 375);
            m_screen->scrollViewDidEndDecelerating(scroll);
            QCOMPARE(pages->currentPage(), 2);
        }
    }

    // "pedometerDeviceDeleteSuccess" from elsewhere (an upload told the device is unbound).
    void outsideDeletionHidesThePanel()
    {
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(3, QStringLiteral("u"), QStringLiteral("xiaomi"))));
        // A value that no binding in these tests produces, so the 1 at the end can only come from
        // a reset.
        AppDelegate::instance().userInfo()->setDeviceType(7);
        open();
        QVERIFY(child<QWidget>("afterBindingVIew")->isVisible());
        QCOMPARE(m_screen->buttonType(), 1);
        // With an account bound and Bluetooth on, the own-band button does nothing but aim the next unbind.
        click("zrtBandingButton");
        QVERIFY(windowDialogs().isEmpty());
        QVERIFY(screenDialogs().isEmpty());
        // The click moves the button type from 1, the bound account, to 0, the own band, though
        // nothing appears on the screen.
        QCOMPARE(m_screen->buttonType(), 0);
        // The record is removed before the notification is posted, so whoever handles it already
        // finds no device bound.
        UtilDevice::removeDevicePlist();
        NotificationCenter::defaultCenter().post(QStringLiteral("pedometerDeviceDeleteSuccess"));
        QVERIFY(!child<QWidget>("afterBindingVIew")->isVisible());
        QCOMPARE(deviceType(), 1);
    }

    // The loading view of a cloud grant goes with every outcome; only a message gets a box.
    void cloudBindingEndsItsLoadingView_data()
    {
        // A refusal shows the service's message, but rule 2 keeps its message back. A lost
        // connection gives a box here, where the band's verification gives a toast.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("reply"); // empty: the connection drops
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<bool>("bound");
        QTest::newRow("bound") << "jibuqiBandingButton" << QByteArray(R"({"code":1})") << QStringList{} << true;
        QTest::newRow("refused") << "jibuqiBandingButton" << QByteArray(R"({"code":0,"rule":0,"msg":"已绑定其他账号"})")
                                 << QStringList{"已绑定其他账号"} << false;
        QTest::newRow("rule 2") << "jibuqiBandingButton" << QByteArray(R"({"code":0,"rule":2,"msg":"x"})") << QStringList{} << false;
        QTest::newRow("lost") << "jibuqiBandingButton" << QByteArray() << QStringList{"网络连接失败，请检查网络稍后重试"} << false;
    }
    void cloudBindingEndsItsLoadingView()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, alerts);
        QFETCH(bool, bound);
        open();
        service().setReply(QStringLiteral("grant"), reply.isEmpty() ? TestService::Reply::drop()
                                                                    : TestService::Reply::text(reply, "application/json"));
        click(button.toLatin1().constData());
        QCOMPARE(m_screen->buttonType(), 3);
        QCOMPARE(windowDialogs().size(), 1);
        windowDialogs().first()->press(1);
        QVERIFY(m_fixture->loading());
        // The loading view is up as soon as the dialog is confirmed and goes when the reply
        // arrives. That takes real time, so the check polls and leaves the manual clock alone.
        QTRY_VERIFY(!m_fixture->loading());
        QCOMPARE(this->alerts(), alerts);
        QCOMPARE(child<QWidget>("afterBindingVIew")->isVisible(), bound);
        QCOMPARE(deviceType(), bound ? 3 : 1);
    }

    // A cloud account unbound while scrolled down brings the page back in range at once.
    void unbindingWhileScrolledDownComesBackInRange_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320 x 480") << QSize(320, 480);
        QTest::newRow("375 x 667") << QSize(375, 667);
    }
    void unbindingWhileScrolledDownComesBackInRange()
    {
        QFETCH(QSize, screen);
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(3, QStringLiteral("u"), QStringLiteral("xiaomi"))));
        open(screen);
        auto *scroll = child<DragScrollView>("equipmentScroll");
        // 1000 px is more than the page can scroll, so the drag ends at the bottom, where an
        // offset left unchanged would be out of range once the panel is hidden.
        PhoneScreen::dragUp(child<QWidget>("zrtBandingButton"), 1000);
        QVERIFY(scroll->contentOffset() > 0);
        UtilDevice::removeDevicePlist();
        NotificationCenter::defaultCenter().post(QStringLiteral("pedometerDeviceDeleteSuccess"));
        QVERIFY(!child<QWidget>("afterBindingVIew")->isVisible());
        // With the panel gone the content is no longer than the view, so zero is the only offset
        // left. The layout catches up through events, hence the polling; the offset must be right
        // as soon as the length is.
        QTRY_COMPARE(scroll->contentLength(), qreal(scroll->viewportLength()));
        QCOMPARE(scroll->contentOffset(), 0.0);
        grabForEyes(&m_fixture->window, QStringLiteral("equipment-unbound-%1x%2").arg(screen.width()).arg(screen.height()));
        auto *tile = child<QWidget>("zrtBandingButton");
        const QRect onWindow(tile->mapTo(&m_fixture->window, QPoint(0, 0)), tile->size());
        // The tile must be back below the top 64 px of the window, and within its width.
        QVERIFY(QRect(QPoint(0, 64), screen).contains(onWindow));
    }

    void cancelOnlyClosesTheAddDeviceDialog()
    {
        open();
        click("misfitBandingButton");
        QCOMPARE(m_screen->buttonType(), 2);
        EquipmentDialog *dialog = windowDialogs().first();
        // The box's height follows its content: 130 for this question, 114 for a plain message and
        // 231 for the unbind warning with its picture.
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("equipmentDialogBox"))->size(), QSize(270, 130));
        dialog->press(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(windowDialogs().isEmpty());
        // No loading view means that cancelling started no grant.
        QVERIFY(!m_fixture->loading());
        // Alert boxes are not de-duplicated.
        m_screen->showAlertWithTitle(QStringLiteral("a"));
        m_screen->showAlertWithTitle(QStringLiteral("a"));
        QCOMPARE(alerts(), (QStringList{"a", "a"}));
        QCOMPARE(screenDialogs().first()->findChild<QWidget *>(QStringLiteral("equipmentDialogBox"))->size(), QSize(270, 114));
    }

    // A finger on a tile's title opens its one dialog, as on its picture, and a finger on
    // the dialog's 取消 closes it.
    void aTileOpensFromItsTitle()
    {
        open();
        auto *title = child<QLabel>("misfitBandingButtonTitle");
        QAbstractButton *tile = FingerTap::rowOf(title);
        // The finger lands on the title, but the tap goes to the tile around it, so the point is
        // converted to the tile's coordinates.
        FINGER_TAP(tile, title->mapTo(tile, title->rect().center()));
        // Exactly one dialog: the title and the tile must not both answer the same tap.
        QCOMPARE(windowDialogs().size(), 1);
        QCOMPARE(m_screen->buttonType(), 2);
        auto *cancel = windowDialogs().first()->findChild<QPushButton *>(QStringLiteral("equipmentDialogButton0"));
        QVERIFY(cancel);
        FINGER_TAP(cancel);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(windowDialogs().isEmpty());
    }

    void fitsEveryWidth_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320 x 480") << QSize(320, 480);
        QTest::newRow("375 x 667") << QSize(375, 667);
        QTest::newRow("414 x 736") << QSize(414, 736);
    }
    void fitsEveryWidth()
    {
        QFETCH(QSize, screen);
        // With this account bound the panel and its guide are shown, so the widths are tried with
        // a full page.
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(3, QStringLiteral("u"), QStringLiteral("xiaomi"))));
        open(screen);
        for (const char *name : {"zrtBandingButton", "xiaomiBandingButton", "misfitBandingButton", "jibuqiBandingButton",
                                 "unBindingButton", "backBtn"}) {
            auto *widget = child<QWidget>(name);
            QVERIFY2(widget && widget->isVisible(), name);
            // Positions are taken in window coordinates before any scrolling: all four tiles, the
            // unbind button and the back button must lie wholly inside the window as it opens.
            const QRect onWindow(widget->mapTo(&m_fixture->window, QPoint(0, 0)), widget->size());
            QVERIFY2(QRect(QPoint(0, 0), screen).contains(onWindow), name);
        }
        // Each tile, the whole of which takes a tap, holds its picture over its whole title.
        for (const char *name : {"zrtBandingButton", "xiaomiBandingButton", "misfitBandingButton", "jibuqiBandingButton"}) {
            // Tile and title are named after their button, so "zrtBandingButton" leads to
            // "zrtBandingButtonTile" and "zrtBandingButtonTitle". A new tile has to keep this
            // pattern to be found here.
            auto *tile = child<QWidget>(qPrintable(QLatin1String(name) + QStringLiteral("Tile")));
            auto *picture = child<QWidget>(name);
            auto *title = child<QLabel>(qPrintable(QLatin1String(name) + QStringLiteral("Title")));
            QVERIFY2(tile && tile->rect().contains(picture->geometry()) && tile->rect().contains(title->geometry()), name);
            QVERIFY2(picture->geometry().bottom() < title->y(), name);
            // A label lower than its size hint would cut off part of its text.
            QVERIFY2(title->height() >= title->sizeHint().height(), name);
        }
        QCOMPARE(child<QWidget>("scrollviewXiaomi")->width(), screen.width());
        // Four pages again, this time following the screen: 1280 px at a width of 320 and 1656 px
        // at 414.
        QCOMPARE(child<DragScrollView>("scrollviewXiaomi")->contentLength(), 4.0 * screen.width());
        grabForEyes(&m_fixture->window, QStringLiteral("equipment-xiaomi-%1").arg(screen.width()));
        // A drag that starts on a binding tile moves the screen to its end, where the bound
        // device's panel ends inside the window.
        auto *scroll = child<DragScrollView>("equipmentScroll");
        PhoneScreen::dragUp(child<QWidget>("zrtBandingButton"), 1000);
        QCOMPARE(scroll->contentOffset(), scroll->maximumOffset());
        auto *panel = child<QWidget>("afterBindingVIew");
        QVERIFY(panel->mapTo(&m_fixture->window, QPoint(0, panel->height())).y() <= screen.height());
        // The same end reached by drags on the guide, which fills most of the smallest screen.
        scroll->setContentOffset(150);
        auto *page = child<DragScrollView>("scrollviewXiaomi")->findChild<QLabel *>(QStringLiteral("guidePage"));
        // Three upward drags of 200 px start on the guide, a scroll view of its own. They have to
        // be passed on to the page around it.
        for (int i = 0; i < 3; ++i)
            PhoneScreen::drag(page, QPointF(page->width() / 2.0, 60), QPointF(0, -200));
        QCOMPARE(scroll->contentOffset(), scroll->maximumOffset());
        // The guide itself must not have moved: an upward drag turns no page.
        QCOMPARE(child<DragScrollView>("scrollviewXiaomi")->contentOffset(), 0.0);
        auto *dots = child<QWidget>("pageControl");
        QVERIFY(dots->mapTo(&m_fixture->window, QPoint(0, dots->height())).y() <= screen.height());
        grabForEyes(&m_fixture->window, QStringLiteral("equipment-xiaomi-end-%1").arg(screen.width()));
        // Called directly, because the page is scrolled to its end and the tile may be out of
        // reach. It serves the picture taken next.
        m_screen->bandingXiaomiSDKAction();
        grabForEyes(&m_fixture->window, QStringLiteral("equipment-add-dialog-%1").arg(screen.width()));
    }
};

} // namespace

// The class is declared in a source file and uses Q_OBJECT, so the generated moc code has to be
// included after it; without that the program would not link.
KORVANE_TEST_MAIN(TestMyEquipment)
#include "tst_myequipment.moc"
