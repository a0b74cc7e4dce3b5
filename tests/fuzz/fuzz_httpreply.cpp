// Feeds arbitrary bytes to the HTTP reply parser, as a reply to GET or HEAD, whole and in
// pieces of the sizes the input picks: it must end, fail or ask for more the same way in
// every split, never hand out more body than came in, keep its bounds (head lines, head
// bytes) and say why it fails. The first byte picks the method and the pieces' sizes.
#include "platform/network/httpreplyparser.h"
#include "tests/support/parsedreply.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The reply in pieces of 1 to 16 bytes in a pattern @p seed picks.
QList<QByteArray> pieces(const QByteArray &reply, int seed)
{
    QList<QByteArray> list;
    for (qsizetype at = 0, piece = 0; at < reply.size(); ++piece) {
        const qsizetype size = 1 + (seed * (piece + 3)) % 16;
        list.append(reply.mid(at, size));
        at += size;
    }
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray method = data[0] & 1 ? QByteArray("HEAD") : QByteArray("GET");
    const int pieceSeed = 1 + (data[0] >> 1);
    const QByteArray reply(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const ParsedReply whole = parseReply({reply}, method);
    check(whole.heads <= 1 && whole.emptyPieces == 0);
    check(whole.body.size() <= reply.size());
    check(whole.error.isEmpty() || !whole.ended);
    check(!whole.error.isEmpty() || whole.heads == 1 || !whole.ended);
    if (whole.heads == 1) {
        const HttpReplyParser::Head &head = whole.head;
        check(head.status >= 200 && head.status <= 999 && head.version.startsWith("HTTP/1."));
        check(head.headers.size() <= HttpReplyParser::kMaxHeaderLines);
        qint64 headerBytes = 0;
        for (const auto &[name, value] : head.headers)
            headerBytes += name.size() + value.size();
        check(headerBytes <= HttpReplyParser::kMaxHeadBytes);
        if (whole.ended && head.framing == HttpReplyParser::Framing::Length)
            check(whole.body.size() == head.length);
        if (head.framing == HttpReplyParser::Framing::None)
            check(whole.body.isEmpty());
    }

    const ParsedReply split = parseReply(pieces(reply, pieceSeed), method);
    check(split.heads == whole.heads && split.head.status == whole.head.status);
    check(split.head.headers == whole.head.headers && split.head.reason == whole.head.reason);
    check(split.body == whole.body && split.emptyPieces == 0);
    check(split.ended == whole.ended && split.error == whole.error);
    check(split.bytesLeft == whole.bytesLeft);
    return 0;
}
