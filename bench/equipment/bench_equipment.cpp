// The equipment screen: its push to the first painted frame with a bound band and its
// panel; and an own band's binding end to end in virtual time against the simulated band
// and the test service: search, pairing, verification and a first sync of 48 half-hourly
// records into the step store. The binding's figure is its CPU time.
#include "bench/qtbenchmain.h"
#include "bench/smoke.h"
#include "blelib/codec/vdformatconverter.h"
#include "blelib/log/bledebuglogger.h"
#include "blelib/manager/vdbledevicemanager.h"
#include "me/equipment/equipmentdialog.h"
#include "me/equipment/myequipmentviewcontroller.h"
#include "platform/ble/simcentral.h"
#include "platform/ble/simpedometerband.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/ui/fqbaseviewcontroller.h"
#include "steps/device/utildevice.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

using namespace std::chrono_literals;

namespace {

// Sets the member in the application-wide delegate. That outlives a benchmark, so both callers set
// it back to null when they finish.
void signIn()
{
    auto member = std::make_shared<UserInfo>();
    member->setUserId(42);
    member->setVcode(QStringLiteral("tok"));
    member->setDeviceType(1);
    AppDelegate::instance().setUserInfo(member);
}

/// 48 half-hourly running totals, the last at the latest half hour.
QList<QByteArray> dayOfPackets()
{
    // Rounds down to a full half hour: a time of 5000 gives 5000 - 1400 = 3600.
    const quint32 now = quint32(VDFormatConverter::currentUTC());
    const quint32 last = now - now % 1800;
    QList<QByteArray> packets;
    // Totals and times rise together. The first packet holds 100 at 84600 seconds (23.5 hours)
    // before the last, and the final one holds 2450 at the last half hour itself.
    for (int i = 0; i < 48; ++i)
        packets << SimPedometerBand::pedometerPacket(100 + 50 * i, last - 1800 * (47 - i), 20, 35);
    return packets;
}

void BM_EquipmentPushToFirstFrame(benchmark::State &state)
{
    TestEnv env;
    ble::SimCentral central;
    VDBLEDeviceManager manager(&central);
    // The factory hands out a pointer to the local manager, so it must be cleared before this
    // function returns.
    UtilDevice::setVandryManagerFactory([&manager]() -> QObject * { return &manager; });
    signIn();
    auto band = std::make_shared<VDDeviceInfo>();
    band->setDeviceId(QStringLiteral("A1B2C3"));
    band->setDeviceName(QStringLiteral("401A0"));
    band->setDeviceType(4);
    // The band is stored before the loop creates a screen, so that each screen finds a band
    // already bound.
    UtilDevice::writeObject(band);
    Window window;
    window.setScreenSize(QSize(375, 667));
    auto *nav = new NavigationController(new FQBaseViewController);
    nav->setNavigationBarHidden(true);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    // Lets the events from showing the window run now, so the first pass does not pay for them.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        auto *screen = new MyEquipmentViewController;
        nav->pushViewController(screen, false);
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        // Popping the screen and delivering its deletion brings the stack back to where it began.
        // The next pass then pushes onto the same state, and the cleaning up is not timed.
        state.PauseTiming();
        nav->popViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    UtilDevice::setVandryManagerFactory({});
    AppDelegate::instance().setUserInfo(nullptr);
}
BENCHMARK(BM_EquipmentPushToFirstFrame)->Unit(benchmark::kMillisecond);

// Drives the whole binding through the screen's own button and dialog. The waiting passes on the
// manual clock, so simulated delays cost only the work of stepping through them.
void BM_OwnBandBindingInVirtualTime(benchmark::State &state)
{
    TestEnv env;
    TestService service;
    if (!service.start()) {
        state.SkipWithError("no test service");
        return;
    }
    setTestConfig(service.baseUrl());
    // The canned answer for the verification request, set before the loop so that it is ready for
    // each binding.
    service.setReply(QStringLiteral("verify_device_new"), TestService::Reply::json({{"code", 1}, {"msg", ""}}));
    ScopedManualClock clock;
    // Log lines go to a function that drops them, so printing them is not part of the figure.
    BleDebugLogger::setSink([](const QString &) {});
    ble::SimCentral central;
    VDBLEDeviceManager manager(&central);
    UtilDevice::setVandryManagerFactory([&manager]() -> QObject * { return &manager; });
    signIn();
    Window window;
    window.setScreenSize(QSize(375, 667));
    auto *screen = new MyEquipmentViewController;
    auto *nav = new NavigationController(screen);
    nav->setNavigationBarHidden(true);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    // The step sync starts the band's data service when a binding succeeds.
    QObject sync;
    bool synced = false;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(&sync, QStringLiteral("pedometerDeviceBandingSuccess"),
                       [](const Notification &) { UtilDevice::sharedUtilDevice().startDataReceive(); });
    // Raises the flag that ends the stepping loop below. It is captured by reference, so the same
    // variable can be lowered again for each pass.
    center.addObserver(&sync, QStringLiteral("pedometerDataWorkingDone"), [&synced](const Notification &) { synced = true; });
    clock->advance(50ms);
    qint64 records = 0;
    for (auto _ : state) {
        // Brings the state back to an unbound member with no steps and no open dialogs. Otherwise
        // a later pass would begin with what the previous binding left.
        state.PauseTiming();
        UtilDevice::removeDevicePlist();
        UtilDevice::sharedUtilDevice().setPedometerData({});
        for (EquipmentDialog *dialog : EquipmentDialog::on(screen))
            delete dialog;
        // A new band for each pass, so its count of sent records covers this pass alone. The
        // central is given its address, so it must be removed again before the band goes out of
        // scope.
        SimPedometerBand band;
        band.setConnectionInterval(0ms, 0ms);
        band.setAdvertiseAfterSync(false);
        band.setPackets(dayOfPackets());
        central.addPeripheral(&band);
        synced = false;
        state.ResumeTiming();

        screen->findChild<QPushButton *>(QStringLiteral("zrtBandingButton"))->click();
        // constLast() needs a list that is not empty, so the click must already have opened a
        // dialog by the time it returns.
        EquipmentDialog::on(&window).constLast()->press(1);
        // At most 20000 steps of 5 ms, or 100 seconds of virtual time, so a binding that never
        // completes still ends the loop. The turn of the event loop after each step delivers
        // queued calls and socket events.
        for (int i = 0; i < 20000 && !synced; ++i) {
            clock->advance(5ms);
            QCoreApplication::processEvents();
        }

        state.PauseTiming();
        // Both signs are needed: the notice that the data work is done, and all 48 records having
        // left the band.
        if (!synced || band.recordsSent() != 48)
            state.SkipWithError("the binding did not finish");
        records = band.recordsSent();
        UtilDevice::sharedUtilDevice().stopDataReceive();
        central.removePeripheral(&band);
        // The timer must run again before the next pass, which begins by pausing it.
        state.ResumeTiming();
        if (!synced)
            break;
    }
    state.counters["records"] = double(records);
    // The factory, the member and the log sink are global and outlive this function. The factory
    // above all must go, since it refers to the local manager.
    UtilDevice::setVandryManagerFactory({});
    AppDelegate::instance().setUserInfo(nullptr);
    BleDebugLogger::setSink({});
}
BENCHMARK(BM_OwnBandBindingInVirtualTime)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
