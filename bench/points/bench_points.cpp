// The cost of the prize grid: a "lottery_list" reply of 200 prizes in 10 competitions,
// from its text to the records of every section, and from the push of the grid to its
// first painted frame with the prize pictures in the memory cache.
#include "bench/qtbenchmain.h"
#include "me/points/pointsmodels.h"
#include "me/points/scoreprizingviewcontroller.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/ui/loadingview.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

// Ids run from 0 to 199 across the two loops of lotteryList(), and the "prizes" counter is the
// product of both numbers, so changing either changes the load and the reported count together.
constexpr int kCompetitions = 10;
constexpr int kPrizesEach = 20;

// Builds the service's answer as compact JSON: one object per competition under "info", each with
// its own "prizes" array. Both benchmarks use it, so parsing and painting are measured on the same
// data.
QByteArray lotteryList()
{
    QJsonArray info;
    for (int c = 0; c < kCompetitions; ++c) {
        QJsonArray prizes;
        for (int p = 0; p < kPrizesEach; ++p) {
            // Unique over the whole reply: competition 3, prize 4 gives 3 * 20 + 4 = 64. Its photo
            // is number 64 % 20 = 4, so the 200 prizes share 20 pictures.
            const int id = c * kPrizesEach + p;
            prizes.append(QJsonObject{
                {"num", p % 5}, {"apid", QString::number(id)}, {"score", 50 + p * 10}, {"mid", QString::number(c)},
                {"match_name", QStringLiteral("比赛%1").arg(c)},
                {"admin_prize", QJsonObject{{"price", "99"}, {"desc_link", "http://127.0.0.1:1/p.html"},
                                            {"name", QStringLiteral("奖品%1").arg(id)}, {"type", "1"},
                                            {"photo", QStringLiteral("prize/%1.png").arg(id % 20)},
                                            {"prizedesc", QStringLiteral("奖品描述，适合日常健步走。")}}}});
        }
        info.append(QJsonObject{{"match_name", QStringLiteral("比赛%1").arg(c)}, {"prizes", prizes}});
    }
    return QJsonDocument(QJsonObject{{"rule", 0}, {"msg", ""}, {"info", info}}).toJson(QJsonDocument::Compact);
}

// Times parsing and section building together. The text is made once, before the loop, so its cost
// stays out of the figure.
void replyToSections(benchmark::State &state)
{
    const QByteArray text = lotteryList();
    for (auto _ : state) {
        const auto reply = ReplyValue::parse(text);
        const QList<PrizeSection> sections = prizeSectionsFromReply(*reply);
        benchmark::DoNotOptimize(sections.size());
    }
    state.counters["prizes"] = kCompetitions * kPrizesEach;
}
BENCHMARK(replyToSections)->Unit(benchmark::kMicrosecond);

void gridPushToFirstFrame(benchmark::State &state)
{
    TestEnv env;
    TestService service;
    if (!service.start()) {
        state.SkipWithError("no test service");
        return;
    }
    setTestConfig(service.baseUrl());
    service.setReply(QStringLiteral("lottery_list"), TestService::Reply::text(lotteryList(), "application/json"));
    // One picture for each value of id % 20 in lotteryList(); raise both together, or some prizes
    // ask for a path that has no picture. Hues go from 0 to 285, within the 0 to 359 that
    // fromHsv() takes.
    for (int i = 0; i < 20; ++i) {
        QImage picture(284, 150, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 15, 180, 220));
        service.setPicture(QStringLiteral("/zrt_img/prize/%1.png").arg(i), picture);
    }
    auto member = std::make_shared<UserInfo>();
    member->setUserId(42);
    member->setVcode(QStringLiteral("tok"));
    member->setScore(120);
    AppDelegate::instance().setUserInfo(member);

    Window window;
    window.setScreenSize(QSize(375, 667));
    // Each call puts a new controller in the window, so every pass sends the request and builds
    // the grid again. The result is false if a LoadingView is still there after 10 seconds.
    const auto open = [&window] {
        auto *root = new NavigationController(new ScorePrizingViewController);
        root->setNavigationBarHidden(true);
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        // Waits on events, not in sleeps, so the figure is the grid's and not a poll's.
        QElapsedTimer waited;
        waited.start();
        while (!window.findChildren<LoadingView *>().isEmpty() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return window.findChildren<LoadingView *>().isEmpty();
    };
    // Warm the picture cache: the first visit downloads the pictures in sight.
    open();
    // The loading view can go before the pictures have come; qWait() keeps the event loop turning
    // so that downloads can go on before timing starts.
    QTest::qWait(500);
    for (auto _ : state) {
        if (!open()) {
            state.SkipWithError("no reply");
            break;
        }
        // grab() paints the widgets into a pixmap before it returns, so the painting falls inside
        // the timed pass.
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
    // The AppDelegate instance outlives this function, so the member is taken out of it here.
    AppDelegate::instance().setUserInfo(nullptr);
}
BENCHMARK(gridPushToFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
