// The app's own HTTP connections over loopback: how much a head without end costs before it
// is cut, what reading on the main thread costs a large download, many small requests and
// parallel downloads beside Qt's own HTTP reader (the service on a thread of its own, so that
// neither client shares its thread), and how often a POST fails after the service closed its
// idle connection while the main thread was busy; and what a head of many short lines costs.
// And POSTs spaced as a member sends them, through a phone's round trip: the connections
// each client opens, the time a POST takes, and the POSTs lost to the service's idle close.
#include "bench/qtbenchmain.h"
#include "bench/smoke.h"
#include "platform/network/httpaccess.h"
#include "support/delayrelay.h"
#include "support/loopbackserver.h"
#include "support/loopbackthread.h"
#include "support/testtls.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The process's resident memory now, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

bool waitFor(QNetworkReply *reply)
{
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return reply->isFinished();
}

void spin(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

std::unique_ptr<QNetworkAccessManager> manager(bool own)
{
    return own ? std::make_unique<HttpAccessManager>() : std::make_unique<QNetworkAccessManager>();
}

// Seconds per iteration of each comparison, by client (true: the app's), for the closing ratios.
QMap<QString, QMap<bool, std::vector<double>>> &timings()
{
    static QMap<QString, QMap<bool, std::vector<double>>> all;
    return all;
}

// Times each iteration of @p state into the comparison @p name.
template<typename Body>
void timeEach(benchmark::State &state, const QString &name, Body body)
{
    std::vector<double> &seconds = timings()[name][state.range(0) == 1];
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        if (!body()) {
            state.SkipWithError("a reply failed or came short");
            return;
        }
        seconds.push_back(double(elapsed.nsecsElapsed()) / 1e9);
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Answers every GET with @p size bytes, written as the connection takes them.
LoopbackServer::Handler bodyOf(qint64 size)
{
    return [size](QTcpSocket *socket, const QByteArray &, int) {
        static const QByteArray slice(256 * 1024, 'd');
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n");
        auto left = std::make_shared<qint64>(size);
        const auto more = [socket, left] {
            while (*left > 0 && socket->bytesToWrite() < 1024 * 1024)
                *left -= socket->write(slice.constData(), qMin<qint64>(slice.size(), *left));
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    };
}

// Starts GETs of @p url, @p count at once, reading each as it comes; true when every one came
// whole (@p size bytes).
bool download(QNetworkAccessManager &access, const QUrl &url, int count, qint64 size)
{
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    std::vector<qint64> received(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        replies.emplace_back(access.get(QNetworkRequest(url)));
        QNetworkReply *reply = replies.back().get();
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [&received, i, reply] { received[size_t(i)] += reply->readAll().size(); });
    }
    bool whole = true;
    for (int i = 0; i < count; ++i) {
        QNetworkReply *reply = replies[size_t(i)].get();
        waitFor(reply);
        received[size_t(i)] += reply->readAll().size();
        whole = whole && reply->error() == QNetworkReply::NoError && received[size_t(i)] == size;
    }
    return whole;
}

// A GET of a head without end, to its cut. Counters: what the service managed to send before
// the connection closed, and how much the process grew meanwhile (the reply still held).
void BM_EndlessHeadCut(benchmark::State &state)
{
    qint64 sent = 0;
    LoopbackServer server([&sent](QTcpSocket *socket, const QByteArray &, int) { LoopbackServer::endlessHead(socket, &sent); });
    HttpAccessManager access;
    qint64 served = 0;
    qint64 growth = 0;
    for (auto _ : state) {
        sent = 0;
        const qint64 before = residentBytes();
        std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(server.url(QStringLiteral("/head")))));
        waitFor(reply.get());
        growth = qMax(growth, residentBytes() - before);
        if (reply->error() != QNetworkReply::ProtocolFailure) {
            state.SkipWithError("the head was not cut");
            break;
        }
        served += sent;
    }
    state.counters["served_bytes"] = benchmark::Counter(double(served), benchmark::Counter::kAvgIterations);
    state.counters["max_rss_growth"] = double(growth);
}

// The comparisons; argument 1: the app's connections, 0: Qt's own reader.
constexpr qint64 kLargeBody = 64 * 1024 * 1024;
constexpr int kSmallRequests = 1000;
constexpr int kParallel = 30;
constexpr qint64 kParallelBody = 1024 * 1024;

// One 64 MiB download.
void BM_Download(benchmark::State &state)
{
    LoopbackThread server(bodyOf(kLargeBody));
    const auto access = manager(state.range(0) == 1);
    const QUrl url = server.url(QStringLiteral("/big"));
    timeEach(state, QStringLiteral("64 MiB download"), [&] { return download(*access, url, 1, kLargeBody); });
    state.SetBytesProcessed(state.iterations() * kLargeBody);
}

// 1,000 small GETs, one after another, over kept connections.
void BM_SmallRequests(benchmark::State &state)
{
    LoopbackThread server([](QTcpSocket *socket, const QByteArray &, int) {
        socket->write(LoopbackServer::reply(R"({"code":1,"msg":"ok"})"));
    });
    const auto access = manager(state.range(0) == 1);
    const QUrl url = server.url(QStringLiteral("/small"));
    timeEach(state, QStringLiteral("1000 small requests"), [&] {
        for (int i = 0; i < kSmallRequests; ++i) {
            std::unique_ptr<QNetworkReply> reply(access->get(QNetworkRequest(url)));
            if (!waitFor(reply.get()) || reply->error() != QNetworkReply::NoError)
                return false;
        }
        return true;
    });
    state.SetItemsProcessed(state.iterations() * kSmallRequests);
}

// 30 downloads of 1 MiB started at once (six connections at a time).
void BM_ParallelDownloads(benchmark::State &state)
{
    LoopbackThread server(bodyOf(kParallelBody));
    const auto access = manager(state.range(0) == 1);
    const QUrl url = server.url(QStringLiteral("/one"));
    timeEach(state, QStringLiteral("30 parallel 1 MiB downloads"),
             [&] { return download(*access, url, kParallel, kParallelBody); });
    state.SetBytesProcessed(state.iterations() * kParallel * kParallelBody);
}

struct StalePosts {
    int sent = 0;
    int failed = 0;
};
// By client (true: the app's), then plain or TLS (true).
QMap<bool, QMap<bool, StalePosts>> &stalePosts()
{
    static QMap<bool, QMap<bool, StalePosts>> all;
    return all;
}

// The sequence of a member who likes a post, reads on, and comments: a POST, 1.7 s of waiting,
// 600 ms with the main thread busy (a screen being built), another POST, to a service that
// ends connections idle for 2 s with a bare FIN. Counters: POSTs that failed, and POSTs the
// service saw (each must reach it once, or not at all when it failed). Arguments: the client
// (as above), and 1 for TLS (its close comes without a close_notify).
void BM_PostAfterServiceClose(benchmark::State &state)
{
    const bool own = state.range(0) == 1;
    const bool tls = state.range(1) == 1;
    if (tls)
        TestTls::instance().trust();
    std::atomic<int> seen{0};
    LoopbackThread server(
        [&seen](QTcpSocket *socket, const QByteArray &, int) {
            ++seen;
            socket->write(LoopbackServer::reply(R"({"code":1})"));
        },
        [tls](LoopbackServer &s) {
            s.closeWhenIdle(2s);
            if (tls)
                s.useTls(TestTls::instance().certificate(), TestTls::instance().key());
        });
    const auto access = manager(own);
    StalePosts &posts = stalePosts()[own][tls];
    const auto post = [&] {
        QNetworkRequest request(server.url(QStringLiteral("/like")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        std::unique_ptr<QNetworkReply> reply(access->post(request, QByteArray("id=1")));
        waitFor(reply.get());
        ++posts.sent;
        if (reply->error() != QNetworkReply::NoError)
            ++posts.failed;
    };
    for (auto _ : state) {
        post();
        spin(1700ms);
        QThread::msleep(600);
        post();
    }
    state.counters["failed"] = posts.failed;
    state.counters["sent"] = posts.sent;
    state.counters["seen_by_service"] = seen.load();
}

struct SpacedPosts {
    int sent = 0;
    int failed = 0;
    int connections = 0;
    double seconds = 0; // all POSTs together
};
// By service (the benchmark's second argument), then client (true: the app's).
QMap<int, QMap<bool, SpacedPosts>> &spacedPosts()
{
    static QMap<int, QMap<bool, SpacedPosts>> all;
    return all;
}

// A service as the spaced POSTs meet it: what it states, how long it keeps an idle connection,
// and the POSTs sent to it. A service that learns first gets POSTs 2 s apart at its first idle
// time, then keeps a second only (its set-up changed, or a balancer came in front).
struct SpacedService {
    const char *name;
    int states;   // the seconds of its "Keep-Alive: timeout", 0: none
    int keeps;    // milliseconds it keeps an idle connection
    int learning; // POSTs 2 s apart before its idle time drops to a second
    int posts;    // POSTs after those
    int gapFrom;  // milliseconds between them, from
    int gapTo;    // to
};

const SpacedService kSpacedServices[] = {
    {"states timeout=5, keeps 5 s;     12 POSTs 2 s apart", 5, 5000, 0, 12, 2000, 2000},
    {"says nothing, keeps 5 s;         12 POSTs 2 s apart", 0, 5000, 0, 12, 2000, 2000},
    {"says nothing, keeps 1 s;         19 POSTs 0.8-1.0 s apart", 0, 1000, 0, 19, 800, 1000},
    {"states timeout=30, keeps 1 s;    19 POSTs 0.8-1.0 s apart", 30, 1000, 0, 19, 800, 1000},
    {"states timeout=30, keeps 1 s;    40 POSTs 0.5-1.5 s apart", 30, 1000, 0, 40, 500, 1500},
    {"keeps 5 s, then 1 s;             6 POSTs 2 s apart, then 19 0.85-0.95 s apart", 0, 5000, 6, 19, 850, 950},
};

// A member's likes, comments and messages: POSTs some time apart, over TLS through a relay
// that makes the round trip a phone's 200 ms, to a service that ends connections idle for
// its own time with a bare FIN (kSpacedServices). The relay takes TCP's own handshake at
// once, so a new connection costs the TLS handshake's round trip only (a real one costs one
// more). Arguments: the client (1: the app's, 0: Qt's), then the service. Counters:
// connections opened, POSTs failed, the mean time of a POST. The smoke run sends two POSTs,
// a twentieth of the time apart, 20 ms away.
void BM_SpacedPosts(benchmark::State &state)
{
    const bool own = state.range(0) == 1;
    const int index = int(state.range(1));
    const SpacedService &service = kSpacedServices[index];
    const bool smoke = benchsmoke::enabled();
    const double scale = smoke ? 0.05 : 1.0;
    const auto scaled = [scale](int ms) { return std::chrono::milliseconds(qint64(ms * scale)); };
    const int learning = smoke ? qMin(service.learning, 1) : service.learning;
    const int count = learning + (smoke ? 2 - learning : service.posts);
    TestTls::instance().trust();
    LoopbackServer *running = nullptr;
    const QByteArray stated = service.states > 0 ? "Keep-Alive: timeout=" + QByteArray::number(service.states) + "\r\n" : "";
    LoopbackThread server(
        [&running, stated, drop = scaled(1000)](QTcpSocket *socket, const QByteArray &head, int) {
            if (LoopbackServer::path(head) == "/short")
                running->closeWhenIdle(drop);
            const QByteArray body = R"({"code":1})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + stated + "Content-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        },
        [&running, keeps = scaled(service.keeps)](LoopbackServer &s) {
            running = &s;
            s.closeWhenIdle(keeps);
            s.useTls(TestTls::instance().certificate(), TestTls::instance().key());
        });
    const DelayRelay relay(server.url(QString()), smoke ? 20ms : 200ms);
    const auto access = manager(own);
    QRandomGenerator spacing(52);
    SpacedPosts &posts = spacedPosts()[index][own];
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                const int gap = i <= learning ? 2000 : service.gapFrom + int(spacing.bounded(service.gapTo - service.gapFrom + 1));
                spin(scaled(gap));
            }
            // The first POST after the learning ones finds the service keeping a second.
            const bool drops = learning > 0 && i == learning;
            QNetworkRequest request(relay.url(drops ? QStringLiteral("/short") : QStringLiteral("/comment")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
            QElapsedTimer elapsed;
            elapsed.start();
            std::unique_ptr<QNetworkReply> reply(access->post(request, QByteArray("id=1&text=ok")));
            waitFor(reply.get());
            posts.seconds += double(elapsed.nsecsElapsed()) / 1e9;
            ++posts.sent;
            if (reply->error() != QNetworkReply::NoError)
                ++posts.failed;
        }
    }
    posts.connections += relay.accepted();
    state.counters["connections"] = relay.accepted();
    state.counters["failed"] = posts.failed;
    state.counters["ms_per_post"] = posts.sent > 0 ? 1000 * posts.seconds / posts.sent : 0;
}

// A 63 KiB head of as many distinct names as the argument (the rest of it one long line),
// read on the main thread: one of thousands of lines is refused, one of a few hundred taken.
void BM_ManyHeaderLines(benchmark::State &state)
{
    constexpr qsizetype kHead = 63 * 1024;
    const int names = int(state.range(0));
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    const QByteArray digits = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < names; ++i) {
        // Short names of three characters each, on bare line ends: 11,000 fit in the head.
        const char name[] = {digits.at(i / 1296 % 36), digits.at(i / 36 % 36), digits.at(i % 36), ':', '\n', '\0'};
        head += name;
    }
    head += "X-Pad: " + QByteArray(qMax<qsizetype>(0, kHead - head.size() - 11), 'p') + "\r\n\r\n";
    LoopbackServer server([&head](QTcpSocket *socket, const QByteArray &, int) { socket->write(head + "ok"); });
    HttpAccessManager access;
    bool taken = false;
    for (auto _ : state) {
        std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(server.url(QStringLiteral("/many")))));
        waitFor(reply.get());
        taken = reply->error() == QNetworkReply::NoError;
        if (!taken && reply->error() != QNetworkReply::ProtocolFailure) {
            state.SkipWithError("the reply failed otherwise");
            break;
        }
    }
    state.counters["head_bytes"] = double(head.size());
    state.counters["taken"] = taken ? 1 : 0;
}

const int kRepeats = benchsmoke::repetitions(3);

void printRatios()
{
    std::printf("\nThe app's connections beside Qt's own reader (median time, app / Qt):\n");
    const auto &all = timings();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const double own = median(it.value().value(true));
        const double qt = median(it.value().value(false));
        if (own > 0 && qt > 0)
            std::printf("  %-30s %.2f  (%.3f s / %.3f s)\n", qPrintable(it.key()), own / qt, own, qt);
    }
    std::printf("POSTs spaced as a member sends them, over TLS 200 ms away (connections, failed of sent, mean time):\n");
    for (auto it = spacedPosts().cbegin(); it != spacedPosts().cend(); ++it) {
        for (const bool own : {true, false}) {
            const SpacedPosts posts = it.value().value(own);
            if (posts.sent > 0)
                std::printf("  %-22s %s: %2d connections, %d of %d failed, %.0f ms a POST\n",
                            own ? "the app's connections" : "Qt's own reader", kSpacedServices[it.key()].name,
                            posts.connections, posts.failed, posts.sent, 1000 * posts.seconds / posts.sent);
        }
    }
    std::printf("POSTs after the service closed its idle connection (failed of sent):\n");
    for (const bool tls : {false, true}) {
        for (const bool own : {true, false}) {
            const StalePosts posts = stalePosts().value(own).value(tls);
            if (posts.sent > 0)
                std::printf("  %-30s %-6s %d of %d\n", own ? "the app's connections" : "Qt's own reader",
                            tls ? "TLS" : "plain", posts.failed, posts.sent);
        }
    }
}

} // namespace

BENCHMARK(BM_EndlessHeadCut)->Unit(benchmark::kMillisecond)->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_ManyHeaderLines)->Arg(11228)->Arg(250)->Unit(benchmark::kMillisecond)->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_Download)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_SmallRequests)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParallelDownloads)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_SpacedPosts)
    ->ArgsProduct({{1, 0}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
// Six runs of each case; once in the smoke run.
BENCHMARK(BM_PostAfterServiceClose)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(benchsmoke::enabled() ? 1 : 6);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return qtbench::runBenchmarks(argc, argv, printRatios);
}
