// What a reply of 1,700 new cookies costs the manager's jar once it holds all it keeps,
// beside Qt's own jar, which keeps every cookie and walks them all for each one set.
#include "bench/qtbenchmain.h"
#include "bench/smoke.h"
#include "platform/network/cookiejar.h"

#include <QNetworkCookie>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCookiesPerReply = 1700;

QList<QNetworkCookie> reply(int number)
{
    QList<QNetworkCookie> cookies;
    cookies.reserve(kCookiesPerReply);
    const QByteArray prefix = 'r' + QByteArray::number(number) + 'c';
    for (int i = 0; i < kCookiesPerReply; ++i)
        cookies.append(QNetworkCookie(prefix + QByteArray::number(i), "value"));
    return cookies;
}

// Argument 0: 1 the app's jar, 0 Qt's; argument 1: replies taken before the timing starts.
// Each round sets one more reply's cookies and asks for those a request sends.
void BM_CookieFlood(benchmark::State &state)
{
    const std::unique_ptr<QNetworkCookieJar> jar = state.range(0) == 1 ? std::make_unique<BoundedCookieJar>()
                                                                       : std::make_unique<QNetworkCookieJar>();
    const QUrl url(QStringLiteral("http://api.example.com/api"));
    int number = 0;
    for (; number < state.range(1); ++number)
        jar->setCookiesFromUrl(reply(number), url);
    qint64 sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<QNetworkCookie> cookies = reply(number++);
        state.ResumeTiming();
        jar->setCookiesFromUrl(cookies, url);
        sent += jar->cookiesForUrl(url).size();
    }
    state.SetItemsProcessed(state.iterations() * kCookiesPerReply);
    state.counters["sent"] = benchmark::Counter(double(sent), benchmark::Counter::kAvgIterations);
}

const int kRepeats = benchsmoke::repetitions(3);
// Qt's jar grows with every round: a fixed count keeps its rows comparable.
const int kQtRounds = benchsmoke::enabled() ? 1 : 3;
const int kQtHeld = benchsmoke::enabled() ? 1 : 5;

} // namespace

BENCHMARK(BM_CookieFlood)
    ->Args({1, 60})
    ->MinTime(benchsmoke::minTime(0.5))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepeats)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CookieFlood)->Args({0, 0})->Args({0, kQtHeld})->Iterations(kQtRounds)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return qtbench::runCoreBenchmarks(argc, argv);
}
