// The walking home screen's two costs that a member waits on: from a login to the first
// painted frame of the home screen with its three day pages, and from a parsed
// "summary_day" reply to the pages' labels and dials updated. The store's file write is
// measured on its own, so that it can be told apart from the pages' work.
#include "bench/qtbenchmain.h"
#include "home/walking/walkingdaypage.h"
#include "home/walking/walkingpagesview.h"
#include "platform/clock.h"
#include "platform/ui/pagerview.h"
#include "platform/ui/window.h"
#include "platform/notificationcenter.h"
#include "shell/app/appdelegate.h"
#include "shell/client/replyvalue.h"
#include "shell/models/userinfo.h"
#include "steps/device/utildevice.h"
#include "steps/store/pedometerstore.h"
#include "steps/sync/servicedays.h"
#include "support/shellfixture.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"

#include <QApplication>
#include <QPixmap>

#include <memory>

#include <benchmark/benchmark.h>

namespace {
void signIn()
{
    auto member = std::make_shared<UserInfo>();
    member->setUserId(10001);
    member->setVcode(QStringLiteral("bench"));
    member->setGoal(10000);
    member->setHeight(172);
    member->setWeight(65);
    member->setSex(1);
    AppDelegate::instance().setUserInfo(member);
}

/// A "summary_day" reply for today and the two days before, with a section every half hour.
ReplyValue summaryDayReply()
{
    const QDateTime now = Clock::current()->now();
    QString info;
    const QStringList keys{ServiceDays::todayDate(now), ServiceDays::yesterdayYMDdate(now), ServiceDays::bfYesterdayYMDdate(now)};
    for (const QString &key : keys) {
        QStringList hours;
        for (int half = 14; half < 44; ++half)
            hours << QStringLiteral("\"%1%2\":%3").arg(half / 2, 2, 10, QLatin1Char('0')).arg(half % 2 ? 30 : 0, 2, 10, QLatin1Char('0')).arg(200 + half);
        info += QStringLiteral("%1\"%2\":{\"ds\":\"ZRT-370D9C01BAD9\",\"pace\":%3,\"upload_time\":%4,\"hours\":{%5}}")
                    .arg(info.isEmpty() ? QString() : QStringLiteral(","), key)
                    .arg(30 * 221)
                    .arg(now.toSecsSinceEpoch())
                    .arg(hours.join(QLatin1Char(',')));
    }
    return *ReplyValue::parse(QStringLiteral("{\"rule\":0,\"info\":{%1}}").arg(info).toUtf8());
}

struct Home
{
    TestEnv env;
    TestService service;
    Window window;
    std::unique_ptr<ShellFixture> shell;

    Home()
    {
        service.start();
        setTestConfig(service.baseUrl());
        signIn();
        shell = std::make_unique<ShellFixture>(window);
        QCoreApplication::processEvents();
    }
};

void loginToFirstFrame(benchmark::State &state)
{
    Home home;
    for (auto _ : state) {
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_login_success"));
        // The pages draw on a later turn of the main queue, then the frame is painted.
        QCoreApplication::sendPostedEvents();
        const QPixmap frame = home.window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}
BENCHMARK(loginToFirstFrame)->Unit(benchmark::kMillisecond);

void summaryDayToPages(benchmark::State &state)
{
    Home home;
    const ReplyValue reply = summaryDayReply();
    UtilDevice &device = UtilDevice::sharedUtilDevice();
    WalkingViewController *walking = home.shell->walking;
    for (auto _ : state) {
        device.saveThreeDaysInfoFromServer(reply);
        walking->refreshThreeDataUI();
        QCoreApplication::sendPostedEvents(walking->pagesView());
    }
}
BENCHMARK(summaryDayToPages)->Unit(benchmark::kMicrosecond);

// The same without the disk: the store rebuilt in memory from the reply, then the pages.
void summaryDayRebuildAndPagesInMemory(benchmark::State &state)
{
    Home home;
    const ReplyValue reply = summaryDayReply();
    WalkingViewController *walking = home.shell->walking;
    PedometerStore store;
    for (auto _ : state) {
        store.rebuildFromService(reply, 1);
        walking->refreshThreeDataUI();
        QCoreApplication::sendPostedEvents(walking->pagesView());
        benchmark::DoNotOptimize(store.todayTotal());
    }
}
BENCHMARK(summaryDayRebuildAndPagesInMemory)->Unit(benchmark::kMicrosecond);

// The part of the first that writes the store's file and settings.
void summaryDayStoreWrite(benchmark::State &state)
{
    Home home;
    const ReplyValue reply = summaryDayReply();
    UtilDevice &device = UtilDevice::sharedUtilDevice();
    for (auto _ : state)
        device.saveThreeDaysInfoFromServer(reply);
}
BENCHMARK(summaryDayStoreWrite)->Unit(benchmark::kMicrosecond);

// The first drag toward yesterday builds its page, which is made only when first needed:
// what that adds to the drag's first frame, beside the same drag over a page built already
// (argument 1), is what a member could see as a stutter against a 16.7 ms frame.
void firstDragOntoYesterday(benchmark::State &state)
{
    const bool builtBefore = state.range(0) != 0;
    TestEnv env;
    signIn();
    Window window;
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<WalkingPagesView>(&window);
        view->setGeometry(0, 20, window.width(), window.height() - 70);
        view->show();
        if (builtBefore)
            view->page(WalkingDayPage::Yesterday)->build();
        benchmark::DoNotOptimize(window.grab().cacheKey()); // the frame before the drag
        PagerView *pager = view->pager();
        state.ResumeTiming();
        pager->beginDrag(50);
        pager->dragTo(80);
        benchmark::DoNotOptimize(window.grab().cacheKey());
        state.PauseTiming();
        pager->endDrag();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstDragOntoYesterday)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
