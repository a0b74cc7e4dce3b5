// The sport history: a month's reply (31 days) shaped with its month refresh, one month
// page painted (31 bars and its labels), and the screen from its push to the first
// painted frame with every page built and today's reply shown (from the visit's cache,
// offline, so that no network time is counted).
#include "bench/qtbenchmain.h"
#include "home/history/historybarchart.h"
#include "home/history/sporthistoryhandle.h"
#include "home/history/sporthistoryviewcontroller.h"
#include "platform/manualclock.h"
#include "platform/network/reachability.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/client/nullreplace.h"
#include "shell/models/userinfo.h"
#include "support/testenv.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 5, 9), QTime(12, 0), QTimeZone("Asia/Shanghai"));

QByteArray monthReply()
{
    QByteArray text = R"({"rule":0,"msg":"","info":{"pace":"251000","calorie":"7000.5","active_time":"90000",)"
                      R"("kilometre":"175.7","days":{)";
    for (int d = 1; d <= 31; ++d)
        text += QStringLiteral(R"(%1"2026-03-%2":%3)").arg(d > 1 ? u","_s : QString()).arg(d, 2, 10, QChar(u'0')).arg(
                    d % 3 ? QString::number(5000 + d * 97) : u"\"%1\""_s.arg(4000 + d * 31)).toUtf8();
    return text + "}}}";
}

QByteArray dayReply()
{
    QByteArray text = R"({"rule":0,"msg":"","info":{"pace":"9120","ds":"ZRT-370D9C01BAD9","hours":{)";
    for (int h = 7; h < 23; ++h)
        text += QStringLiteral(R"(%1"%2":%3,"%4":%5)")
                    .arg(h > 7 ? u","_s : QString())
                    .arg(h * 100 + 30, 4, 10, QChar(u'0'))
                    .arg(200 + h * 7)
                    .arg((h + 1) * 100, 4, 10, QChar(u'0'))
                    .arg(150 + h * 5)
                    .toUtf8();
    return text + "}}}";
}

std::shared_ptr<UserInfo> member()
{
    auto info = std::make_shared<UserInfo>();
    info->setUserId(42);
    info->setHeight(170);
    info->setSex(1);
    info->setWeight(60);
    info->setGoal(10000);
    return info;
}

void monthShaping(benchmark::State &state)
{
    const ReplyValue reply = *ReplyValue::parse(monthReply());
    const auto user = member();
    const QDateTime month = QDateTime(QDate(2026, 3, 15), QTime(12, 0), QTimeZone::utc());
    const QTimeZone zone("Asia/Shanghai");
    SportHistoryHandle &handle = SportHistoryHandle::shareSportHistoryHandle();
    for (auto _ : state) {
        const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
        const QList<int> days = handle.getDaysArrayWithDic(info);
        const SportHistoryMonthTexts texts =
            handle.refreshMonthData(SportHistoryHandle::biggest(days), 31, month, kNow, zone, user.get());
        benchmark::DoNotOptimize(texts.average.size());
    }
}
BENCHMARK(monthShaping)->Unit(benchmark::kMicrosecond);

// The screen, pushed on a stack in a window, offline with today's reply in the visit's cache.
struct Screen {
    Screen()
    {
        Reachability::setInstance(&offline);
        offline.setReachable(false);
        AppDelegate::instance().setUserInfo(member());
        ZRTcacheUntil::shareCaheUntil().writeObject(QVariantMap{{u"2026-05-09"_s, ReplyValue::parse(dayReply())->toVariant()}},
                                                    SportHistoryViewController::kWeekCacheFile);
        window.setScreenSize(QSize(375, 667));
        nav = new NavigationController(new ViewController);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
    }
    ~Screen()
    {
        AppDelegate::instance().setUserInfo(nullptr);
        Reachability::setInstance(nullptr);
    }
    TestEnv env;
    ScopedManualClock clock{kNow};
    FakeReachability offline;
    Window window;
    NavigationController *nav = nullptr;
};

void chartPagePaint(benchmark::State &state)
{
    Screen screen;
    auto *history = new SportHistoryViewController;
    screen.nav->pushViewController(history, false);
    QList<int> values;
    for (int i = 0; i < 31; ++i)
        values << 3000 + i * 250;
    history->monthChart(5)->setValues(values);
    history->monthChart(5)->strokeChart();
    QWidget *page = history->findChild<QWidget *>(u"monthSixthChatContentView"_s);
    QImage image(page->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        page->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(chartPagePaint)->Unit(benchmark::kMillisecond);

void screenPushToFirstFrame(benchmark::State &state)
{
    Screen screen;
    for (auto _ : state) {
        auto *history = new SportHistoryViewController;
        screen.nav->pushViewController(history, false);
        const QPixmap frame = screen.window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        state.PauseTiming();
        if (history->dayChart(6)->drawnValues().value(8) == 0)
            state.SkipWithError("today's reply is not shown");
        screen.nav->popViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZRTcacheUntil::shareCaheUntil().writeObject(QVariantMap{{u"2026-05-09"_s, ReplyValue::parse(dayReply())->toVariant()}},
                                                    SportHistoryViewController::kWeekCacheFile);
        state.ResumeTiming();
    }
}
BENCHMARK(screenPushToFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
