#include "platform/network/httpreplyparser.h"

#include "support/parsedreply.h"
#include "support/testmain.h"

#include <QTest>

#include <memory>

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// What a row expects of a reply: ParsedReply's parts that can be compared.
struct Outcome {
    int status = 0;
    QByteArray reason;
    Headers headers;
    QByteArray body;
    bool ended = false;
    QString error;
    bool bytesLeft = false;

    bool operator==(const Outcome &) const = default;
};

} // namespace

Q_DECLARE_METATYPE(Outcome)

namespace {

char *toString(const Outcome &o)
{
    return QTest::toString(QStringLiteral("status %1, body \"%2\", %3, error \"%4\", %5 headers%6")
                               .arg(o.status)
                               .arg(QString::fromLatin1(o.body.left(40)))
                               .arg(o.ended ? QStringLiteral("ended") : QStringLiteral("not ended"))
                               .arg(o.error)
                               .arg(o.headers.size())
                               .arg(o.bytesLeft ? QStringLiteral(", bytes left") : QString()));
}

Outcome parse(const QList<QByteArray> &pieces, const QByteArray &method = "GET")
{
    const ParsedReply p = parseReply(pieces, method);
    return {p.head.status, p.head.reason, p.head.headers, p.body, p.ended, p.error, p.bytesLeft};
}

// The same reply fed whole, a byte at a time, and in two pieces split at every place: each
// way must come out the same.
void compareEverySplit(const QByteArray &reply, const Outcome &expected, const QByteArray &method = "GET")
{
    const Outcome whole = parse({reply}, method);
    QCOMPARE(whole, expected);
    QList<QByteArray> bytes;
    for (qsizetype i = 0; i < reply.size(); ++i)
        bytes.append(reply.mid(i, 1));
    QCOMPARE(parse(bytes, method), expected);
    // Large replies are split at a sample of places, small ones at all.
    const qsizetype step = qMax<qsizetype>(1, reply.size() / 200);
    for (qsizetype at = 1; at < reply.size(); at += step) {
        const Outcome split = parse({reply.left(at), reply.mid(at)}, method);
        if (!(split == expected)) {
            const std::unique_ptr<char[]> text(toString(split));
            QFAIL(qPrintable(QStringLiteral("split at %1: %2").arg(at).arg(QString::fromLatin1(text.get()))));
        }
    }
}

Outcome ended(int status, const QByteArray &body, bool bytesLeft = false)
{
    Outcome o;
    o.status = status;
    o.body = body;
    o.ended = true;
    o.bytesLeft = bytesLeft;
    return o;
}

// A reply framed by the connection's close: it has not ended while the connection is open.
Outcome toTheClose(const QByteArray &body, const Headers &headers)
{
    Outcome o;
    o.status = 200;
    o.reason = "OK";
    o.headers = headers;
    o.body = body;
    return o;
}

Outcome failed(const QString &error, int status = 0)
{
    Outcome o;
    o.status = status;
    o.error = error;
    return o;
}

// A head of exactly @p bytes bytes: the status line, the @p framing lines and a line of padding.
QByteArray headOf(qsizetype bytes, const QByteArray &status = "HTTP/1.1 200 OK", const QByteArray &framing = "")
{
    QByteArray head = status + "\r\n" + framing + "X-Pad: ";
    head += QByteArray(bytes - head.size() - 4, 'p') + "\r\n\r\n";
    return head;
}

const QString kHeadTooLarge = QStringLiteral("reply head larger than 65536 bytes");

} // namespace

/// The reply parser: framing every way and fed in any pieces, the head's bounds, each with
/// its own message, and headers joined as QNetworkReply joins them.
class TestHttpReplyParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void framing_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Outcome>("expected");
        const auto add = [](const char *name, const QByteArray &reply, const Outcome &expected,
                            const QByteArray &method = "GET") { QTest::newRow(name) << method << reply << expected; };

        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
        add("length", ok + "Content-Length: 5\r\n\r\nhello", ended(200, "hello"));
        add("length, then bytes of no reply", ok + "Content-Length: 5\r\n\r\nhelloHTTP/1.1", ended(200, "hello", true));
        add("length of 0", ok + "Content-Length: 0\r\n\r\n", ended(200, ""));
        add("repeated lengths that agree", ok + "Content-Length: 5\r\ncontent-length: 5\r\n\r\nhello",
            ended(200, "hello"));
        add("chunked, extension and trailer", chunked + "3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nX-T: 1\r\n\r\n",
            ended(200, "hello"));
        add("chunked, upper-case size and bare line ends", chunked + "A\nhello worl\n0\n\n", ended(200, "hello worl"));
        add("chunked, then bytes of no reply", chunked + "5\r\nhello\r\n0\r\n\r\nx", ended(200, "hello", true));
        add("unknown transfer coding: to the close", ok + "Transfer-Encoding: gzip\r\n\r\nhello",
            toTheClose("hello", {{"Transfer-Encoding", "gzip"}}));
        add("no length: to the close", "HTTP/1.0 200 OK\r\n\r\nhello", toTheClose("hello", {}));
        add("interim reply first", "HTTP/1.1 100 Continue\r\nX-I: 1\r\n\r\n" + ok + "Content-Length: 5\r\n\r\nhello",
            ended(200, "hello"));
        add("bare line ends", "HTTP/1.1 200 OK\nContent-Length: 5\n\nhello", ended(200, "hello"));
        add("404 keeps its body", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", ended(404, "no"));
        add("204 has no body", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", ended(204, ""));
        add("304 has no body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n", ended(304, ""));
        add("HEAD's reply has no body, what follows is of no reply", ok + "Content-Length: 5\r\n\r\nhello",
            ended(200, "", true), "HEAD");

        const QString notHttp = QStringLiteral("not an HTTP reply");
        const QString badLength = QStringLiteral("bad Content-Length");
        const QString badSize = QStringLiteral("bad chunk size");
        add("no status", "HTTP/1.1 OK\r\n\r\n", failed(notHttp));
        add("status of two digits", "HTTP/1.1 20 OK\r\n\r\n", failed(notHttp));
        add("status below 100", "HTTP/1.1 099 OK\r\n\r\n", failed(notHttp));
        add("not HTTP", "SSH-2.0-x\r\n\r\n", failed(notHttp));
        add("protocol switch", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n",
            failed(QStringLiteral("unasked protocol switch")));
        add("lengths that differ", ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", failed(badLength));
        add("length with a sign", ok + "Content-Length: +5\r\n\r\nhello", failed(badLength));
        add("length not a number", ok + "Content-Length: five\r\n\r\n", failed(badLength));
        add("length past any count", ok + "Content-Length: 99999999999999999999\r\n\r\n", failed(badLength));
        add("bad chunk size", chunked + "zz\r\n", failed(badSize, 200));
        add("chunk size with 0x", chunked + "0x5\r\nhello\r\n0\r\n\r\n", failed(badSize, 200));
        add("chunk size with a sign", chunked + "-5\r\n", failed(badSize, 200));
        add("chunk size of 13 digits", chunked + "1000000000000\r\n", failed(badSize, 200));
        add("empty chunk size", chunked + "\r\n", failed(badSize, 200));
        Outcome wrongEnd = failed(QStringLiteral("bad chunk end"), 200);
        wrongEnd.body = "hello";
        add("chunk longer than its size", chunked + "5\r\nhello!\r\n", wrongEnd);
        add("chunk end a lone carriage return", chunked + "5\r\nhello\rx", wrongEnd);
        // Once said to be the head's bound: a long run of bytes where a chunk's end should be.
        add("chunk followed by a long run", chunked + "5\r\nhello" + QByteArray(4000, 'x') + "\r\n", wrongEnd);
    }

    void framing()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, reply);
        QFETCH(Outcome, expected);
        // The table's rows that reach a head say only its status; fill in the rest.
        const Outcome whole = parse({reply}, method);
        if (expected.status != 0 && expected.reason.isEmpty()) {
            expected.reason = whole.reason;
            expected.headers = whole.headers;
        }
        compareEverySplit(reply, expected, method);
    }

    // Everything that counts against the head's bound, each at the bound and a byte over:
    // the head alone, an interim head before it, a chunked body's trailer after it.
    void headBound_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("taken");
        const qint64 bound = HttpReplyParser::kMaxHeadBytes;
        for (const qint64 over : {0, 1}) {
            const char *which = over ? "a byte over" : "at the bound";
            QTest::addRow("head, %s", which) << headOf(bound + over, "HTTP/1.1 200 OK", "Content-Length: 2\r\n") + "ok"
                                              << !over;
            // Neither head reaches the bound alone: only together.
            const QByteArray interim = headOf(bound / 2, "HTTP/1.1 103 Early Hints");
            QTest::addRow("interim head and head, %s", which)
                << interim + headOf(bound - interim.size() + over, "HTTP/1.1 200 OK", "Content-Length: 2\r\n") + "ok"
                << !over;
            const QByteArray head = headOf(bound / 2, "HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n");
            const QByteArray trailerStart = "X-Trailer: ";
            const qint64 pad = bound - head.size() - trailerStart.size() - 4 + over;
            QTest::addRow("head and trailer, %s", which)
                << head + "2\r\nok\r\n0\r\n" + trailerStart + QByteArray(pad, 't') + "\r\n\r\n" << !over;
        }
    }

    void headBound()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, taken);
        const Outcome outcome = parse({reply});
        QCOMPARE(outcome.error, taken ? QString() : kHeadTooLarge);
        QCOMPARE(outcome.ended, taken);
        // Split near the bound, it holds the same.
        const QList<QByteArray> pieces{reply.left(HttpReplyParser::kMaxHeadBytes + 1), reply.mid(HttpReplyParser::kMaxHeadBytes + 1)};
        QCOMPARE(parse(pieces).error, outcome.error);
    }

    // Lines are bounded too, apart from bytes: a head of many short lines costs its reader
    // for each line. The honest neighbour, a head of many lines with repeated names that
    // stays within the bound, is taken whole.
    void lineBounds_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        const int lines = HttpReplyParser::kMaxHeaderLines;
        const auto manyLines = [](int count) {
            QByteArray text;
            for (int i = 0; i < count; ++i)
                text += "X-" + QByteArray::number(i % 7) + ": " + QByteArray::number(i) + "\r\n";
            return text;
        };
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        const QByteArray empty = "Content-Length: 0\r\n\r\n";
        QTest::newRow("head lines at the bound") << ok + manyLines(lines - 1) + empty << QString();
        QTest::newRow("a head line over")
            << ok + manyLines(lines) + empty << QStringLiteral("reply head has more than 256 header lines");
        QTest::newRow("11,000 short lines, within the bytes")
            << ok + QByteArray("A:1\r\n").repeated(11000) + empty
            << QStringLiteral("reply head has more than 256 header lines");
        QTest::newRow("interim head lines over")
            << "HTTP/1.1 103 Early Hints\r\n" + manyLines(lines + 1) + "\r\n" + ok + "\r\n"
            << QStringLiteral("reply head has more than 256 header lines");
        const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n";
        QTest::newRow("trailer lines at the bound") << chunked + manyLines(lines) + "\r\n" << QString();
        QTest::newRow("a trailer line over")
            << chunked + manyLines(lines + 1) + "\r\n" << QStringLiteral("reply trailer has more than 256 lines");
        QTest::newRow("chunk size line at the bound")
            << ok + "Transfer-Encoding: chunked\r\n\r\n2;" + QByteArray(HttpReplyParser::kMaxChunkSizeLine - 4, 'e')
                + "\r\nok\r\n0\r\n\r\n"
            << QString();
        QTest::newRow("chunk size line a byte over")
            << ok + "Transfer-Encoding: chunked\r\n\r\n2;" + QByteArray(HttpReplyParser::kMaxChunkSizeLine - 3, 'e')
                + "\r\nok\r\n0\r\n\r\n"
            << QStringLiteral("chunk size line longer than 1024 bytes");
    }

    void lineBounds()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        const Outcome outcome = parse({reply});
        QCOMPARE(outcome.error, error);
        QCOMPARE(outcome.ended, error.isEmpty());
        QCOMPARE(parse({reply.left(reply.size() / 3), reply.mid(reply.size() / 3)}).error, error);
        if (error.isEmpty() && outcome.status == 200 && !reply.contains("chunked")) {
            // Seven names and the length, each line's value joined on its name's first in order.
            QCOMPARE(outcome.headers.size(), 8);
            QCOMPARE(outcome.headers.at(0).first, QByteArray("X-0"));
            QVERIFY(outcome.headers.at(0).second.startsWith("0, 7, 14, "));
        }
    }

    // Headers in the order their names first come, repeats joined as QNetworkReply joins
    // them, folded lines joined to the line they continue.
    void headers_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<Headers>("headers");
        QTest::newRow("repeats joined on the first")
            << QByteArray("Set-Cookie: a=1\r\nX-A: 1\r\nset-cookie: b=2\r\nX-B: 2\r\nx-a: 3\r\n")
            << Headers{{"Set-Cookie", "a=1\nb=2"}, {"X-A", "1, 3"}, {"X-B", "2"}};
        QTest::newRow("spaces around values, none in names")
            << QByteArray("X-A:1\r\nX-B :  2 \r\nX-C:\r\n") << Headers{{"X-A", "1"}, {"X-B", "2"}, {"X-C", ""}};
        QTest::newRow("folded line continues its own line, also when joined")
            << QByteArray("X-A: 1\r\nX-B: 2\r\nX-A: 3\r\n \t4\r\n") << Headers{{"X-A", "1, 3 4"}, {"X-B", "2"}};
        QTest::newRow("line with no name passed over, and its folded line with it")
            << QByteArray("X-A: 1\r\njunk\r\n more\r\n: x\r\nX-B: 2\r\n") << Headers{{"X-A", "1"}, {"X-B", "2"}};
    }

    void headers()
    {
        QFETCH(QByteArray, lines);
        QFETCH(Headers, headers);
        const QByteArray reply = "HTTP/1.1 200 All Good\r\n" + lines + "Content-Length: 0\r\n\r\n";
        headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("0")));
        Outcome expected = ended(200, "");
        expected.reason = "All Good";
        expected.headers = headers;
        compareEverySplit(reply, expected);
    }

    // A folded line with no header before it continues nothing: the reply is malformed, in
    // a final head as in an interim one.
    void foldedLineWithNoHeader_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("space") << QByteArray("HTTP/1.1 200 OK\r\n Content-Length: 2\r\n\r\nok");
        QTest::newRow("tab") << QByteArray("HTTP/1.1 200 OK\r\n\tX-A: 1\r\nContent-Length: 2\r\n\r\nok");
        QTest::newRow("in an interim head")
            << QByteArray("HTTP/1.1 100 Continue\r\n X-A: 1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        QTest::newRow("after an interim head's lines")
            << QByteArray("HTTP/1.1 100 Continue\r\nX-A: 1\r\n\r\nHTTP/1.1 200 OK\r\n X-A: 2\r\n\r\nok");
    }

    void foldedLineWithNoHeader()
    {
        QFETCH(QByteArray, reply);
        compareEverySplit(reply, failed(QStringLiteral("folded header line with no header before it")));
    }

    // A parser kept for a connection's next reply starts over: its head has the whole bound
    // again, and nothing of the last reply is left in it.
    void resetStartsOver()
    {
        const QByteArray nearBound = headOf(HttpReplyParser::kMaxHeadBytes - 10, "HTTP/1.1 200 OK", "Content-Length: 2\r\n");
        HttpReplyParser parser;
        parser.reset("GET");
        parser.feed(nearBound + "okHTTP");
        QCOMPARE(parser.next(), HttpReplyParser::Event::Head);
        QCOMPARE(parser.next(), HttpReplyParser::Event::Body);
        QCOMPARE(parser.takeBody(), QByteArray("ok"));
        QCOMPARE(parser.next(), HttpReplyParser::Event::End);
        QCOMPARE(parser.next(), HttpReplyParser::Event::NeedMore);
        QVERIFY(parser.hasBytesLeft());

        parser.reset("GET");
        QVERIFY(!parser.hasBytesLeft());
        parser.feed(nearBound + "ok");
        QCOMPARE(parser.next(), HttpReplyParser::Event::Head);
        QCOMPARE(parser.head().headers.size(), 2);
        QCOMPARE(parser.next(), HttpReplyParser::Event::Body);
        QCOMPARE(parser.takeBody(), QByteArray("ok"));
        QCOMPARE(parser.next(), HttpReplyParser::Event::End);

        parser.reset("GET");
        parser.feed("HTTP/1.1 20");
        QCOMPARE(parser.next(), HttpReplyParser::Event::NeedMore);
        parser.feed("x OK\r\n");
        QCOMPARE(parser.next(), HttpReplyParser::Event::Error);
        QCOMPARE(parser.next(), HttpReplyParser::Event::Error);
        parser.reset("GET");
        parser.feed("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n!");
        QCOMPARE(parser.next(), HttpReplyParser::Event::Head);
        QCOMPARE(parser.head().status, 200);
    }

    // A body that comes in one piece is handed on as that piece, not copied.
    void bodyIsHandedOnWhole()
    {
        HttpReplyParser parser;
        parser.reset("GET");
        parser.feed("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n");
        QCOMPARE(parser.next(), HttpReplyParser::Event::Head);
        QCOMPARE(parser.next(), HttpReplyParser::Event::NeedMore);
        const QByteArray body = "12345678";
        parser.feed(body);
        QCOMPARE(parser.next(), HttpReplyParser::Event::Body);
        const QByteArray piece = parser.takeBody();
        QCOMPARE(piece.constData(), body.constData());
        QCOMPARE(parser.next(), HttpReplyParser::Event::End);
    }
};

KORVANE_TEST_APPLESS_MAIN(TestHttpReplyParser)
#include "tst_httpreplyparser.moc"
