// The service client's costs: building a request, decoding a large reply, and one
// loopback round trip through APIClient to the test service.
#include "bench/qtbenchmain.h"
#include "bench/smoke.h"
#include "platform/heap.h"
#include "platform/web/webaccess.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/fieldcipher.h"
#include "shell/client/jsonrequestoperation.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

void signIn()
{
    auto member = std::make_shared<UserInfo>();
    member->setUserId(10001);
    member->setVcode(QStringLiteral("0f3c9a7e5b1d4c2a8e6f0b9d7c5a3e1f"));
    member->setPrizeTelephone(QStringLiteral("13800138000"));
    AppDelegate::instance().setUserInfo(member);
    AppDelegate::instance().setIphoneType(QStringLiteral("iPhone 6s"));
}

// A day map as the daily upload sends it: 48 half hours of one day.
QString dayMapText()
{
    QJsonObject hours;
    for (int h = 0; h < 24; ++h) {
        hours.insert(QStringLiteral("%1").arg(h * 100 + 30, 4, 10, QLatin1Char('0')), 100 + h);
        hours.insert(QStringLiteral("%1").arg(h * 100 + 100, 4, 10, QLatin1Char('0')), 200 + h);
    }
    const QJsonObject day{{QStringLiteral("ds"), QStringLiteral("ZRT-370D9C01BAD9")}, {QStringLiteral("hours"), hours}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("2026-12-14"), day}}).toJson(QJsonDocument::Compact));
}

void BM_BuildFormRequestWithCipheredField(benchmark::State &state)
{
    signIn();
    const QString dayMap = dayMapText();
    APIClient *client = APIClient::sharedClient();
    for (auto _ : state) {
        const QVariantMap parameters{{QStringLiteral("func"), QStringLiteral("upload_pace")},
                                     {QStringLiteral("user_id"), 10001},
                                     {QStringLiteral("paces"), encryptField(dayMap)},
                                     {QStringLiteral("device"), QStringLiteral("1")}};
        const URLRequest request = client->requestForPath(QString(), parameters);
        benchmark::DoNotOptimize(request.body.constData());
    }
}

// About 1 MB: a data reply whose "info" lists member records.
QByteArray largeReply()
{
    QJsonArray list;
    QByteArray body;
    for (int i = 0; body.size() < 1024 * 1024; ++i) {
        list.append(QJsonObject{{"user_id", 10000 + i}, {"username", QStringLiteral("member%1").arg(i)},
                                {"name", QStringLiteral("成员%1").arg(i)}, {"nickname", QStringLiteral("步行者%1").arg(i)},
                                {"score", QString::number(i * 3)}, {"sex", i % 2}, {"birthday", "1990-01-01"},
                                {"height", "172.5"}, {"weight", 65.5}, {"icon", QStringLiteral("%1/a.png").arg(i + 1)},
                                {"company_id", 3}, {"group_id", 11}, {"group_name", "研发组"}, {"company_name", "示例公司"},
                                {"goal", 10000}, {"vcode1", QJsonValue::Null}, {"phone", "13800138000"},
                                {"ds_has_upload", 0}, {"device_type", 1}});
        if (i % 256 == 0)
            body = QJsonDocument(QJsonObject{{"rule", 0}, {"msg", "ok"}, {"info", list}}).toJson(QJsonDocument::Compact);
    }
    // As the client gathers a reply: with the room past its end that the parser reads.
    QByteArray gathered;
    gathered.reserve(body.size() + WebReply::kBodyReadAhead);
    gathered.append(body);
    return gathered;
}

/// A reply's bytes to its models as a worker reads a member list for the app: decoded, its
/// rows taken only from a data reply (the UI thread reads the reply's status itself), a model
/// per record. The number of models.
std::size_t decodeToModels(const QByteArray &body)
{
    ReplyValue reply;
    APIError error;
    JSONRequestOperation::decodeReply(200, "application/json; charset=utf-8", body, &reply, &error);
    std::vector<UserInfo> members;
    if (!reply.contains("code"_L1) && intForKey(reply, "rule"_L1) != 1) {
        const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
        members.reserve(std::size_t(info.size()));
        for (const ReplyValue &entry : info)
            members.emplace_back(entry);
    }
    benchmark::DoNotOptimize(members.data());
    return members.size();
}

void BM_DecodeLargeReply(benchmark::State &state)
{
    const QByteArray body = largeReply();
    for (auto _ : state)
        decodeToModels(body);
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// @p pairs interleaved pairs on this thread: @p body's raw parse (the parser kept from one
/// parse to the next, nothing read from the result), then the same bytes to their models,
/// each five times; the ratios of their CPU times, none when the floor did not run.
std::vector<double> modelsToRawParse(const QByteArray &body, int pairs, std::size_t &models)
{
    constexpr int kEachHalf = 5;
    const simdjson::padded_string padded(body.constData(), std::size_t(body.size()));
    simdjson::dom::parser parser;
    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        double start = threadCpuSeconds();
        for (int i = 0; i < kEachHalf; ++i) {
            simdjson::dom::element root;
            if (parser.parse(padded).get(root) != simdjson::SUCCESS)
                return {};
            benchmark::DoNotOptimize(root);
        }
        const double floor = threadCpuSeconds() - start;
        start = threadCpuSeconds();
        for (int i = 0; i < kEachHalf; ++i)
            models = decodeToModels(body);
        const double app = threadCpuSeconds() - start;
        if (floor <= 0 || models == 0)
            return {};
        ratios.push_back(app / floor);
    }
    return ratios;
}

// The reply to its models beside the floor, a raw parse of the same bytes, in CPU time of
// the thread that does both (a worker, as the app's large replies have), in interleaved
// pairs: a pair's two halves meet the same machine. Reports the median of the pairs' ratios.
// A floor that takes no time has not run: the benchmark fails.
void BM_ReplyModelsToRawParse(benchmark::State &state)
{
    const QByteArray body = largeReply();
    std::vector<double> ratios;
    std::size_t models = 0;
    for (auto _ : state)
        std::thread([&] { ratios = modelsToRawParse(body, benchsmoke::repetitions(15), models); }).join();
    if (ratios.empty()) {
        state.SkipWithError(models == 0 ? "no models read" : "the raw parse took no time or failed: it did not run");
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    state.counters["models"] = double(models);
    state.counters["ratio_to_raw_parse"] = median;
    std::printf("reply models: %zu models from %lld bytes, %.2fx the raw parse in thread CPU time (median of %zu "
                "interleaved pairs, %.2f-%.2f)\n",
                models, static_cast<long long>(body.size()), median, ratios.size(), ratios.front(), ratios.back());
}

// The same work split in two: the parse alone, then the status and models from a parsed reply.
void BM_DecodeLargeReplyParseOnly(benchmark::State &state)
{
    const QByteArray body = largeReply();
    for (auto _ : state) {
        ReplyValue reply;
        APIError error;
        JSONRequestOperation::decodeReply(200, "application/json", body, &reply, &error);
        benchmark::DoNotOptimize(reply);
    }
}

void BM_DecodeLargeReplyModelsOnly(benchmark::State &state)
{
    const ReplyValue reply = ReplyValue::parse(largeReply()).value_or(ReplyValue());
    for (auto _ : state) {
        const ResponseState status = ResponseState::responseStateWithDic(reply);
        std::vector<UserInfo> members;
        const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
        members.reserve(std::size_t(info.size()));
        for (const ReplyValue &entry : info)
            members.emplace_back(entry);
        benchmark::DoNotOptimize(members.data());
        benchmark::DoNotOptimize(status);
        state.counters["records"] = double(info.size());
    }
}

// For comparison: Qt's own JSON parser on the same reply (what replies were read with before).
void BM_QtJsonParseLargeReply(benchmark::State &state)
{
    const QByteArray body = largeReply();
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(document);
    }
}

// A typical small action reply, parsed and judged: the per-reply cost of the parser's set-up.
void BM_DecodeSmallReply(benchmark::State &state)
{
    const QByteArray body = R"({"code":1,"msg":"操作成功","info":{"user_id":10001,"vcode1":"0f3c9a7e"}})";
    for (auto _ : state) {
        ReplyValue reply;
        APIError error;
        JSONRequestOperation::decodeReply(200, "application/json", body, &reply, &error);
        benchmark::DoNotOptimize(ResponseState::responseStateWithDic(reply));
    }
}

void BM_LoopbackRoundTrip(benchmark::State &state)
{
    signIn();
    APIClient *client = APIClient::sharedClient();
    for (auto _ : state) {
        QEventLoop loop;
        bool ok = false;
        client->requestPath(
            QString(), {{QStringLiteral("func"), QStringLiteral("ping")}, {QStringLiteral("user_id"), 10001}},
            [&](const ReplyValue &) {
                ok = true;
                loop.quit();
            },
            [&](const APIError &) { loop.quit(); }, &loop);
        loop.exec();
        if (!ok) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
}

} // namespace

const int kRepeats = benchsmoke::repetitions(5);

BENCHMARK(BM_BuildFormRequestWithCipheredField)->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReplyModelsToRawParse)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DecodeLargeReply)->Unit(benchmark::kMillisecond)->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_DecodeLargeReplyParseOnly)->Unit(benchmark::kMillisecond)->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_DecodeLargeReplyModelsOnly)->Unit(benchmark::kMillisecond)->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_QtJsonParseLargeReply)->Unit(benchmark::kMillisecond)->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_DecodeSmallReply)->Repetitions(kRepeats)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoopbackRoundTrip)
    ->Unit(benchmark::kMicrosecond)
    ->MinWarmUpTime(benchsmoke::minTime(0.5))
    ->Repetitions(benchsmoke::repetitions(10))
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    // The app's heap, as its main sets it up: the models' large blocks come from it.
    Heap::setUp();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    TestEnv env;
    TestService service;
    if (!service.start())
        return 1;
    service.setReply(QStringLiteral("ping"),
                     TestService::Reply::json({{QStringLiteral("rule"), 0}, {QStringLiteral("msg"), QStringLiteral("ok")}}));
    setTestConfig(service.baseUrl());
    return qtbench::runBenchmarks(argc, argv);
}
