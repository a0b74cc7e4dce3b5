// The app's own HTTP connections over loopback: how much a head without end costs before it
// is cut, what a head of many short lines costs, and what reading on the main thread costs a
// large download and a small request, beside Qt's own HTTP reader.
#include "bench/qtbenchmain.h"
#include "bench/smoke.h"
#include "platform/network/httpaccess.h"
#include "support/loopbackserver.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>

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

std::unique_ptr<QNetworkAccessManager> manager(bool own)
{
    return own ? std::make_unique<HttpAccessManager>() : std::make_unique<QNetworkAccessManager>();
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

// A 64 MiB download; argument 1: the app's connections, 0: Qt's own reader.
constexpr qint64 kBody = 64 * 1024 * 1024;

void BM_Download(benchmark::State &state)
{
    const QByteArray slice(256 * 1024, 'd');
    LoopbackServer server([&slice](QTcpSocket *socket, const QByteArray &, int) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kBody) + "\r\n\r\n");
        auto left = std::make_shared<qint64>(kBody);
        const auto more = [socket, left, &slice] {
            while (*left > 0 && socket->bytesToWrite() < 1024 * 1024) {
                *left -= socket->write(slice.constData(), qMin<qint64>(slice.size(), *left));
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    });
    const auto access = manager(state.range(0) == 1);
    for (auto _ : state) {
        std::unique_ptr<QNetworkReply> reply(access->get(QNetworkRequest(server.url(QStringLiteral("/big")))));
        qint64 received = 0;
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                         [&received, r = reply.get()] { received += r->readAll().size(); });
        waitFor(reply.get());
        received += reply->readAll().size();
        if (reply->error() != QNetworkReply::NoError || received != kBody) {
            state.SkipWithError("the download did not come whole");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kBody);
}

// One small GET over a kept connection; argument as above.
void BM_SmallRequest(benchmark::State &state)
{
    LoopbackServer server([](QTcpSocket *socket, const QByteArray &, int) {
        socket->write(LoopbackServer::reply(R"({"code":1,"msg":"ok"})"));
    });
    const auto access = manager(state.range(0) == 1);
    for (auto _ : state) {
        std::unique_ptr<QNetworkReply> reply(access->get(QNetworkRequest(server.url(QStringLiteral("/small")))));
        waitFor(reply.get());
        if (reply->error() != QNetworkReply::NoError) {
            state.SkipWithError("the request failed");
            break;
        }
    }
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

} // namespace

BENCHMARK(BM_EndlessHeadCut)->Unit(benchmark::kMillisecond)->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_ManyHeaderLines)->Arg(11228)->Arg(250)->Unit(benchmark::kMillisecond)->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_Download)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_SmallRequest)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Repetitions(kRepeats)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return qtbench::runCoreBenchmarks(argc, argv);
}
