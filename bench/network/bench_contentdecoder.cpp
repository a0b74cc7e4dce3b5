// Decoding compressed reply bodies: what inflating a service's JSON costs per byte, and how
// fast a body that inflates a thousandfold goes through its bounded pieces.
#include "bench/qtbenchmain.h"
#include "platform/network/contentdecoder.h"
#include "support/compression.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kPiece = 64 * 1024;

// A ranking's JSON: records that repeat their shape, as the service's lists do.
QByteArray rankingJson()
{
    QByteArray json = "{\"code\":0,\"data\":[";
    for (int i = 0; i < 8000; ++i)
        json += "{\"rank\":" + QByteArray::number(i + 1) + ",\"nick\":\"会员" + QByteArray::number(i * 7919 % 100000)
            + "\",\"steps\":" + QByteArray::number(30000 - i * 3) + ",\"avatar\":\"/upload/a/" + QByteArray::number(i)
            + ".jpg\"},";
    json.chop(1);
    return json + "]}";
}

// Feeds @p body as a connection gives it and takes every decoded piece; the decoded size.
qint64 decode(const QByteArray &encoding, const QByteArray &body)
{
    const auto decoder = ContentDecoder::forEncoding(encoding);
    qint64 decoded = 0;
    for (qsizetype at = 0; at < body.size(); at += kPiece) {
        decoder->feed(QByteArrayView(body).sliced(at, qMin<qsizetype>(kPiece, body.size() - at)));
        for (QByteArray piece = decoder->take(kPiece); !piece.isEmpty(); piece = decoder->take(kPiece))
            decoded += piece.size();
    }
    return decoder->isWhole() && !decoder->failed() ? decoded : -1;
}

void run(benchmark::State &state, const QByteArray &encoding, const QByteArray &body, qint64 plainSize)
{
    for (auto _ : state) {
        const qint64 decoded = decode(encoding, body);
        if (decoded != plainSize) {
            state.SkipWithError("decoded size differs");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * plainSize);
    state.counters["wire_bytes"] = double(body.size());
    state.counters["ratio"] = double(plainSize) / double(body.size());
}

void BM_DecodeJson(benchmark::State &state)
{
    static const QByteArray json = rankingJson();
    static const QByteArray gzip = compressed(json, Wrap::Gzip);
    run(state, "gzip", gzip, json.size());
}
BENCHMARK(BM_DecodeJson)->Unit(benchmark::kMicrosecond);

void BM_DecodeRawDeflateJson(benchmark::State &state)
{
    static const QByteArray json = rankingJson();
    static const QByteArray raw = compressed(json, Wrap::Raw);
    run(state, "deflate", raw, json.size());
}
BENCHMARK(BM_DecodeRawDeflateJson)->Unit(benchmark::kMicrosecond);

void BM_DecodeBomb(benchmark::State &state)
{
    constexpr qint64 inflated = 64 * 1024 * 1024;
    static const QByteArray bomb = gzippedZeros(inflated);
    run(state, "gzip", bomb, inflated);
}
BENCHMARK(BM_DecodeBomb)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qtbench::runCoreBenchmarks(argc, argv);
}
