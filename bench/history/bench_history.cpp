// The sport history: a month's reply (31 days) shaped with its month refresh, one month
// page painted (31 bars and its labels), the screen from its push to the first painted
// frame with every page built and today's reply shown (from the visit's cache, offline, so
// that no network time is counted), and the whole path of the largest day and month replies
// under the client's cap, from their bytes as the transport hands them over to the first
// frame in the window, with the longest time the UI thread was held.
#include "bench/qtbenchmain.h"
#include "home/history/historybarchart.h"
#include "home/history/sporthistoryhandle.h"
#include "home/history/sporthistoryviewcontroller.h"
#include "platform/backgroundwork.h"
#include "platform/documents.h"
#include "support/manualclock.h"
#include "platform/web/webaccess.h"
#include "platform/web/reachability.h"
#include "platform/ui/firstframe.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/client/apiclient.h"
#include "shell/client/httpclient.h"
#include "shell/client/nullreplace.h"
#include "shell/models/userinfo.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <atomic>
#include <cstdio>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/// A thread that runs one function.
class FunctionThread final : public QThread
{
public:
    explicit FunctionThread(std::function<void()> run) : m_run(std::move(run)) {}

protected:
    void run() override { m_run(); }

private:
    std::function<void()> m_run;
};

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

// Runs the event loop until @p shown holds, sleeping whenever the UI thread is free (never
// spinning it), then until a frame painted after that has finished. False after @p limit.
bool runUntilFramed(QWidget *window, const std::function<bool()> &shown, std::chrono::seconds limit)
{
    QEventLoop loop;
    bool framed = false;
    bool armed = false;
    const auto check = [&] {
        if (armed || !shown())
            return;
        armed = true;
        afterFirstFrame(window, [&] {
            framed = true;
            loop.quit();
        });
        window->update();
    };
    const QMetaObject::Connection idle =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    check();
    if (!framed)
        loop.exec();
    QObject::disconnect(idle);
    return framed;
}

void screenPushToFirstFrame(benchmark::State &state)
{
    Screen screen;
    for (auto _ : state) {
        auto *history = new SportHistoryViewController;
        screen.nav->pushViewController(history, false);
        // The cache is read off the UI thread: the frame that shows today's reply.
        if (!runUntilFramed(&screen.window, [history] { return history->dayChart(6)->drawnValues().value(8) != 0; },
                            std::chrono::seconds(60)))
            state.SkipWithError("today's reply is not shown");
        state.PauseTiming();
        screen.nav->popViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZRTcacheUntil::shareCaheUntil().writeObject(QVariantMap{{u"2026-05-09"_s, ReplyValue::parse(dayReply())->toVariant()}},
                                                    SportHistoryViewController::kWeekCacheFile);
        state.ResumeTiming();
    }
}
BENCHMARK(screenPushToFirstFrame)->Unit(benchmark::kMillisecond);

/// The longest the UI thread was held, from start() to stop(): a thread of its own asks the
/// UI thread for a queued answer, waits for it (sleeping), and asks again a millisecond later,
/// so no wait of the UI thread's is longer than the longest answer's (plus that millisecond).
class UiGapMeter
{
public:
    UiGapMeter()
        : m_pinger([this] { ping(); })
    {
        m_clock.start();
        m_pinger.start();
    }
    ~UiGapMeter()
    {
        m_stop = true;
        m_pinger.wait();
    }
    void start()
    {
        m_longest = 0;
        m_start = m_clock.nsecsElapsed();
        m_started = true;
    }
    /// The time since start(); the wait under way counts too.
    double stopMs()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 asked = m_asked;
        if (asked >= 0)
            m_longest = std::max<qint64>(m_longest, now - std::max<qint64>(asked, m_start));
        m_started = false;
        return double(now - m_start) / 1e6;
    }
    bool started() const { return m_started; }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    void ping()
    {
        while (!m_stop) {
            const qint64 asked = m_clock.nsecsElapsed();
            m_asked = asked;
            QMetaObject::invokeMethod(&m_context, [this] { m_answered.release(); }, Qt::QueuedConnection);
            while (!m_answered.tryAcquire(1, 50)) {
                if (m_stop)
                    return;
            }
            m_asked = -1;
            if (m_started) {
                const qint64 waited = m_clock.nsecsElapsed() - std::max<qint64>(asked, m_start);
                qint64 longest = m_longest;
                while (waited > longest && !m_longest.compare_exchange_weak(longest, waited)) {
                }
            }
            QThread::msleep(1);
        }
    }

    QObject m_context; // on the UI thread, where the answers come from
    QElapsedTimer m_clock;
    QSemaphore m_answered;
    std::atomic<qint64> m_asked{-1};
    std::atomic<qint64> m_start{0};
    std::atomic<qint64> m_longest{0};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stop{false};
    FunctionThread m_pinger;
};

// The largest "calendar_day" reply under the client's cap: its hours map of about 1.8 million
// half-hour members (every hour's keys, and keys past 2400), and the member's pace.
QByteArray largestDayReply()
{
    const qsizetype size = HTTPClient::kMaxReplyBytes - 4096;
    QByteArray text = R"({"rule":0,"msg":"","info":{"pace":"9120","ds":"ZRT-370D9C01BAD9","hours":{)";
    text.reserve(size + 64);
    char member[24];
    for (int i = 0; text.size() < size; ++i)
        text.append(member, std::snprintf(member, sizeof member, R"(%s"%04d":%d)", i ? "," : "", i % 10000, 1 + i % 7));
    return text + "}}}";
}

// The largest "calendar_month" reply under the cap: a days map of filler keys each naming a day
// by its last two digits, then the month's 31 days.
QByteArray largestMonthReply()
{
    const qsizetype size = HTTPClient::kMaxReplyBytes - 4096;
    QByteArray text = R"({"rule":0,"msg":"","info":{"pace":"251000","days":{)";
    text.reserve(size + 1024);
    char member[32];
    for (int i = 0; text.size() < size - 1024; ++i)
        text.append(member, std::snprintf(member, sizeof member, R"("1%09d":7,)", i));
    for (int d = 1; d <= 31; ++d)
        text.append(member, std::snprintf(member, sizeof member, R"(%s"2026-05-%02d":%d)", d > 1 ? "," : "", d, 5000 + d));
    return text + "}}}";
}

// A day whose "pace" and "ds" are texts of 7,000,000 digits each, and a few hours.
QByteArray hugeFiguresDayReply()
{
    const QByteArray huge = '"' + QByteArray(7000000, '9') + '"';
    return "{\"rule\":0,\"msg\":\"\",\"info\":{\"pace\":" + huge + ",\"ds\":" + huge
           + ",\"hours\":{\"0100\":300,\"1300\":500}}}";
}

// The screen online against a local service that answers every day and month with the
// largest reply under the cap, in a window on screen.
struct ServedScreen {
    ServedScreen()
    {
        service.start();
        setTestConfig(service.baseUrl());
        service.setReply(u"calendar_day"_s, TestService::Reply::text(largestDayReply(), "application/json"));
        service.setReply(u"calendar_month"_s, TestService::Reply::text(largestMonthReply(), "application/json"));
        Reachability::setInstance(&online);
        online.setReachable(true);
        AppDelegate::instance().setUserInfo(member());
        window.setScreenSize(QSize(375, 667));
        nav = new NavigationController(new ViewController);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        // The transport hands a reply over when the network manager says it finished.
        QObject::connect(APIClient::sharedClient()->networkManager(), &WebAccess::finished, &window,
                         [this](WebReply *) { meter.start(); });
    }
    ~ServedScreen()
    {
        AppDelegate::instance().setUserInfo(nullptr);
        Reachability::setInstance(nullptr);
    }

    /// Runs until @p shown has its frame, counting from the hand-off of the reply.
    bool handOffToFrame(const std::function<bool()> &shown, double *ms, double *gapMs)
    {
        const bool framed = runUntilFramed(&window, [&] { return meter.started() && shown(); }, std::chrono::seconds(120));
        *ms = meter.stopMs();
        *gapMs = std::max(*gapMs, meter.longestMs());
        return framed;
    }

    TestEnv env;
    TestService service;
    ScopedManualClock clock{kNow};
    FakeReachability online;
    Window window;
    NavigationController *nav = nullptr;
    UiGapMeter meter;
};

bool showsDay(SportHistoryViewController *history, int index)
{
    return history->dayChart(index)->drawnValues().value(12) > 0;
}

// One day page from the largest day reply, the week's days one after another, the month
// page from the largest month reply, or one day page from a day of huge figures: from the
// hand-off to the frame, the cache written.
// ms: hand-off to frame (per day for the week); writtenMs: to the cache written;
// uiGapMs: the longest the UI thread was held on the way.
void historyReplyToFirstFrame(benchmark::State &state)
{
    ServedScreen screen;
    const int kind = int(state.range(0)); // 0 a day, 1 the week, 2 the month, 3 a day of huge figures
    double replyBytes = double(HTTPClient::kMaxReplyBytes - 4096);
    if (kind == 3) {
        const QByteArray reply = hugeFiguresDayReply();
        replyBytes = double(reply.size());
        screen.service.setReply(u"calendar_day"_s, TestService::Reply::text(reply, "application/json"));
    }
    double gap = 0;
    double written = 0;
    double cacheBytes = 0;
    for (auto _ : state) {
        auto *history = new SportHistoryViewController;
        screen.nav->pushViewController(history, false);
        double ms = 0;
        double total = 0;
        bool shown = screen.handOffToFrame([history] { return showsDay(history, 6); }, &ms, &gap);
        total += ms;
        if (kind == 1) {
            for (int tag = 1; shown && tag <= 6; ++tag) {
                history->weekBtnClicked(tag);
                shown = screen.handOffToFrame([history, tag] { return showsDay(history, tag - 1); }, &ms, &gap);
                total += ms;
            }
            total /= 7;
        } else if (kind == 2) {
            history->findChild<QPushButton *>(u"monthBtn"_s)->click();
            shown = shown && screen.handOffToFrame([history] { return history->monthChart(5)->drawnValues().value(30) > 0; },
                                                   &total, &gap);
        }
        if (!shown) {
            state.SkipWithError("the reply was not shown");
            break;
        }
        QElapsedTimer writing;
        writing.start();
        BackgroundWork::waitForDone();
        written = total + double(writing.nsecsElapsed()) / 1e6;
        const QString file = kind == 2 ? SportHistoryViewController::kMonthCacheFile : SportHistoryViewController::kWeekCacheFile;
        cacheBytes = double(QFileInfo(Documents::path(file)).size());
        state.SetIterationTime(total / 1e3);
        screen.nav->popViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["replyMB"] = replyBytes / 1e6;
    state.counters["writtenMs"] = written;
    state.counters["cacheBytes"] = cacheBytes;
    state.counters["uiGapMs"] = gap;
}
BENCHMARK(historyReplyToFirstFrame)
    ->ArgName("day0week1month2hugeFigures3")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
