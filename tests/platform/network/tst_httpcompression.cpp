#include "platform/network/httpaccess.h"
#include "platform/network/requestdefaults.h"

#include "support/compression.h"
#include "support/finishedreply.h"
#include "support/loopbackserver.h"
#include "support/testmain.h"

#include <QLocale>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// A list of records, as the service's JSON and the FAQ repeat themselves.
QByteArray records(int count)
{
    QByteArray json = "[";
    for (int i = 0; i < count; ++i)
        json += "{\"id\":" + QByteArray::number(i) + ",\"title\":\"第" + QByteArray::number(i) + "名\",\"steps\":"
            + QByteArray::number(i * 137 % 20000) + "},";
    json.chop(1);
    return json + "]";
}

QByteArray compressedReply(const QByteArray &encoding, const QByteArray &body, const QByteArray &framing)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: " + encoding + "\r\n";
    if (framing == "length")
        return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    if (framing == "close")
        return head + "Connection: close\r\n\r\n" + body;
    QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0; at < body.size(); at += 1000) {
        const QByteArray chunk = body.mid(at, 1000);
        chunked += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return chunked + "0\r\n\r\n";
}

} // namespace


/// Replies asked for compressed and given to the caller decoded, as the network manager
/// always did: less to download on a phone's data plan, the caller's own size cap still
/// holding on a body that inflates without end.
class TestHttpCompression : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodedAsItComes_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<Wrap>("wrap");
        QTest::addColumn<QByteArray>("framing");
        QTest::newRow("gzip, with its length") << QByteArray("gzip") << Wrap::Gzip << QByteArray("length");
        QTest::newRow("zlib deflate, chunked") << QByteArray("deflate") << Wrap::Zlib << QByteArray("chunked");
        QTest::newRow("raw deflate, ended by closing") << QByteArray("deflate") << Wrap::Raw << QByteArray("close");
        QTest::newRow("gzip of two members, chunked") << QByteArray("gzip") << Wrap::Gzip << QByteArray("two members");
    }

    void decodedAsItComes()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(Wrap, wrap);
        QFETCH(QByteArray, framing);
        const QByteArray json = records(5000);
        // A service may write its body as several gzip members, one after another.
        const bool members = framing == "two members";
        const QByteArray body = members ? compressed(json.left(30000), wrap) + compressed(json.mid(30000), wrap)
                                        : compressed(json, wrap);
        QVERIFY(body.size() * 4 < json.size());
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) {
            socket->write(compressedReply(encoding, body, members ? "chunked" : framing));
            if (framing == "close")
                socket->disconnectFromHost();
        });
        HttpAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url(QStringLiteral("/ranking")))));
        QSignalSpy progress(reply.get(), &QNetworkReply::downloadProgress);
        reply = finishedReply(reply.release());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), json);
        // The length on the wire is not the body's: neither it nor a total is shown.
        QVERIFY(!reply->header(QNetworkRequest::ContentLengthHeader).isValid());
        QCOMPARE(reply->rawHeader("Content-Encoding"), encoding);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toLongLong(), json.size());
        QCOMPARE(progress.last().at(1).toLongLong(), -1);

        const QByteArray head = server.heads().at(0);
        QVERIFY(head.contains("\r\nAccept-Encoding: gzip, deflate\r\n"));
        QVERIFY(head.contains("\r\nAccept-Language: " + acceptLanguage(QLocale::system()) + "\r\n"));
    }

    // A caller that asks for an encoding itself decodes it itself, as it did with Qt's manager.
    void callersOwnFieldsWin()
    {
        const QByteArray body = compressed("{\"ok\":true}", Wrap::Gzip);
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) {
            socket->write(compressedReply("gzip", body, "length"));
        });
        HttpAccessManager manager;
        QNetworkRequest request(server.url(QStringLiteral("/own")));
        request.setRawHeader("Accept-Encoding", "gzip");
        request.setRawHeader("Accept-Language", "fr-FR");
        const auto reply = finishedReply(manager.get(request));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), body);
        QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), body.size());
        const QByteArray head = server.heads().at(0).toLower();
        QCOMPARE(head.count("accept-encoding:"), 1);
        QVERIFY(head.contains("\r\naccept-encoding: gzip\r\n"));
        QCOMPARE(head.count("accept-language:"), 1);
        QVERIFY(head.contains("\r\naccept-language: fr-fr\r\n"));
    }

    void plainReplyAsItWas()
    {
        LoopbackServer server([](QTcpSocket *socket, const QByteArray &, int) {
            socket->write(LoopbackServer::reply("{\"ok\":true}"));
        });
        HttpAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url(QStringLiteral("/plain")))));
        QSignalSpy progress(reply.get(), &QNetworkReply::downloadProgress);
        reply = finishedReply(reply.release());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("{\"ok\":true}"));
        QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 11);
        QCOMPARE(progress.last().at(1).toLongLong(), 11);
    }

    // A HEAD reply says what the body would be, compressed: nothing is decoded, the length stays.
    void bodilessReplyKeepsItsLength()
    {
        LoopbackServer server([](QTcpSocket *socket, const QByteArray &, int) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 120\r\n\r\n");
        });
        HttpAccessManager manager;
        const auto reply = finishedReply(manager.head(QNetworkRequest(server.url(QStringLiteral("/head")))));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 120);
    }

    // A quarter of a megabyte that inflates to 256 MB. A caller that stops at its cap stops the
    // decoding: no more than one piece past it was ever decoded. One that sets no cap is still
    // not handed the bomb whole: the reply fails, clearly, a few megabytes in.
    void bomb_data()
    {
        QTest::addColumn<qint64>("cap"); // -1: none
        QTest::newRow("the caller's cap") << qint64(1024 * 1024);
        QTest::newRow("no cap") << qint64(-1);
    }

    void bomb()
    {
        QFETCH(qint64, cap);
        const QByteArray bomb = gzippedZeros(256 * 1024 * 1024);
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) {
            socket->write(compressedReply("gzip", bomb, "length"));
        });
        HttpAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(server.url(QStringLiteral("/faq"))));
        qint64 seen = 0;
        qint64 held = 0;
        connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received) {
            seen = received;
            held = qMax(held, reply->bytesAvailable());
            if (cap >= 0 && received > cap)
                reply->abort();
        });
        const auto done = finishedReply(reply);
        if (cap >= 0) {
            QCOMPARE(done->error(), QNetworkReply::OperationCanceledError);
            QVERIFY(seen > cap);
            QVERIFY2(held <= cap + 64 * 1024, QByteArray::number(held).constData());
            return;
        }
        QCOMPARE(done->error(), QNetworkReply::ProtocolFailure);
        QVERIFY2(done->errorString().contains(QLatin1String("compressed body inflates")), qPrintable(done->errorString()));
        QVERIFY2(seen <= 8 * 1024 * 1024, QByteArray::number(seen).constData());
    }

    // An honest body past the bomb's floor (JSON of 6 MiB inflating about six times, as the
    // service's long lists do) arrives whole to a caller that sets no cap: only a bomb's
    // ratio is refused, never a size.
    void largeHonestBodyArrivesWhole()
    {
        const QByteArray json = records(130000);
        const QByteArray body = compressed(json, Wrap::Gzip);
        QVERIFY(json.size() > 6 * 1024 * 1024);
        QVERIFY(json.size() < 10 * body.size());
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) {
            socket->write(compressedReply("gzip", body, "chunked"));
        });
        HttpAccessManager manager;
        const auto reply = finishedReply(manager.get(QNetworkRequest(server.url(QStringLiteral("/competitions")))));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const QByteArray got = reply->readAll();
        QCOMPARE(got.size(), json.size());
        QVERIFY(got == json);
    }

    void corruptBodyFails_data()
    {
        QTest::addColumn<QByteArray>("reply");
        const QByteArray gzip = compressed(records(500), Wrap::Gzip);
        QTest::newRow("not gzip at all") << compressedReply("gzip", "{\"ok\":true}", "length");
        QTest::newRow("cut short") << compressedReply("gzip", gzip.left(gzip.size() / 2), "length");
        QTest::newRow("bytes after its end") << compressedReply("deflate", compressed("{}", Wrap::Zlib) + "{}", "chunked");
    }

    void corruptBodyFails()
    {
        QFETCH(QByteArray, reply);
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) { socket->write(reply); });
        HttpAccessManager manager;
        const auto got = finishedReply(manager.get(QNetworkRequest(server.url(QStringLiteral("/bad")))));
        QCOMPARE(got->error(), QNetworkReply::ProtocolFailure);
        QVERIFY2(got->errorString().contains(QLatin1String("compressed body")), qPrintable(got->errorString()));
    }

    void acceptLanguageFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("C") << QStringLiteral("C") << QByteArray("en,*");
        QTest::newRow("English") << QStringLiteral("en_GB") << QByteArray("en-GB,*");
        QTest::newRow("Chinese") << QStringLiteral("zh_CN") << QByteArray("zh-CN,en,*");
        QTest::newRow("German") << QStringLiteral("de_CH") << QByteArray("de-CH,en,*");
    }

    void acceptLanguageFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, field);
        QCOMPARE(acceptLanguage(QLocale(locale)), field);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestHttpCompression)
#include "tst_httpcompression.moc"
