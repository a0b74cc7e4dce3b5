#include "platform/network/httpaccess.h"

#include "support/loopbackserver.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A body whose every byte says where it stands, so a lost or repeated piece shows.
QByteArray pattern(qint64 from, qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        bytes[i] = char((from + i) % 251);
    return bytes;
}

// Writes @p bytes a few at a time, one piece per event-loop pass: heads and chunks then
// arrive split at every place.
void dribble(QTcpSocket *socket, const QByteArray &bytes, bool close)
{
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, bytes, close] {
        if (*sent >= bytes.size()) {
            timer->deleteLater();
            if (close)
                socket->disconnectFromHost();
            return;
        }
        socket->write(bytes.mid(*sent, 3));
        socket->flush();
        *sent += 3;
    });
    timer->start(1);
}

} // namespace

/// The app's own HTTP connections: replies framed every way, a bounded head, a cut that ends
/// one connection only, and requests never sent twice unless they may be.
class TestHttpAccess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void framing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("close"); // the service closes the connection after it
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error"); // QNetworkReply::NetworkError

        const int none = QNetworkReply::NoError;
        const int protocol = QNetworkReply::ProtocolFailure;
        QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false
                                << QByteArray("hello") << none;
        QTest::newRow("chunked, extension and trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nX-T: 1\r\n\r\n")
            << false << QByteArray("hello") << none;
        QTest::newRow("ended by closing") << QByteArray("HTTP/1.0 200 OK\r\n\r\nhello") << true << QByteArray("hello")
                                          << none;
        QTest::newRow("interim reply first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false
            << QByteArray("hello") << none;
        QTest::newRow("bare line ends") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 5\n\nhello") << false
                                        << QByteArray("hello") << none;
        QTest::newRow("404 keeps its body") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno")
                                            << false << QByteArray("no") << int(QNetworkReply::ContentNotFoundError);
        QTest::newRow("no status") << QByteArray("HTTP/1.1 OK\r\n\r\n") << false << QByteArray() << protocol;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-x\r\n\r\n") << false << QByteArray() << protocol;
        QTest::newRow("lengths that differ")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!") << false
            << QByteArray() << protocol;
        QTest::newRow("bad chunk size") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                        << false << QByteArray() << protocol;
        QTest::newRow("cut in the body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello") << true
                                         << QByteArray() << int(QNetworkReply::RemoteHostClosedError);
    }

    void framing()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, close);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        for (const bool split : {false, true}) {
            LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) {
                if (split) {
                    dribble(socket, reply, close);
                    return;
                }
                socket->write(reply);
                if (close)
                    socket->disconnectFromHost();
            });
            HttpAccessManager manager;
            std::unique_ptr<QNetworkReply> r(manager.get(QNetworkRequest(server.url(QStringLiteral("/f")))));
            QSignalSpy finished(r.get(), &QNetworkReply::finished);
            QVERIFY(finished.wait(5000));
            QCOMPARE(int(r->error()), error);
            if (error == QNetworkReply::NoError || !body.isEmpty())
                QCOMPARE(r->readAll(), body);
        }
    }

    void headBound_data()
    {
        QTest::addColumn<qint64>("headBytes");
        QTest::addColumn<bool>("taken");
        QTest::newRow("at the bound") << HttpAccessManager::kMaxHeadBytes << true;
        QTest::newRow("a byte over") << HttpAccessManager::kMaxHeadBytes + 1 << false;
    }

    void headBound()
    {
        QFETCH(qint64, headBytes);
        QFETCH(bool, taken);
        const QByteArray start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: ";
        const QByteArray head = start + QByteArray(headBytes - start.size() - 4, 'p') + "\r\n\r\n";
        QCOMPARE(head.size(), headBytes);
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) { socket->write(head + "ok"); });
        HttpAccessManager manager;
        std::unique_ptr<QNetworkReply> r(manager.get(QNetworkRequest(server.url(QStringLiteral("/h")))));
        QSignalSpy finished(r.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(r->error(), taken ? QNetworkReply::NoError : QNetworkReply::ProtocolFailure);
        QCOMPARE(r->readAll(), taken ? QByteArray("ok") : QByteArray());
    }

    // A head that never ends fails once it passes the bound, and its connection closes; a large
    // download from the same service, under way meanwhile, goes on to its last byte.
    void endlessHeadEndsOnlyItsOwnConnection()
    {
        constexpr qint64 kBody = 32 * 1024 * 1024;
        QPointer<QTcpSocket> download;
        bool headClosed = false;
        qint64 bodySent = 0;
        qint64 headSent = 0;
        // The download's second half goes only once the endless head's connection has closed.
        const auto sendBody = [&download, &bodySent](qint64 upTo) {
            while (download && bodySent < upTo && download->bytesToWrite() < 1024 * 1024) {
                const qint64 count = qMin<qint64>(256 * 1024, upTo - bodySent);
                download->write(pattern(bodySent, count));
                bodySent += count;
            }
        };
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &request, int) {
            if (LoopbackServer::path(request) == "/big") {
                download = socket;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                              + QByteArray::number(kBody) + "\r\n\r\n");
                connect(socket, &QTcpSocket::bytesWritten, socket,
                        [&] { sendBody(headClosed ? kBody : kBody / 2); });
                sendBody(kBody / 2);
                return;
            }
            connect(socket, &QTcpSocket::disconnected, socket, [&] {
                headClosed = true;
                sendBody(kBody);
            });
            LoopbackServer::endlessHead(socket, &headSent);
        });
        HttpAccessManager manager;
        std::unique_ptr<QNetworkReply> big(manager.get(QNetworkRequest(server.url(QStringLiteral("/big")))));
        QTRY_COMPARE_WITH_TIMEOUT(big->bytesAvailable(), kBody / 2, 10000);

        std::unique_ptr<QNetworkReply> endless(manager.get(QNetworkRequest(server.url(QStringLiteral("/head")))));
        QSignalSpy endlessFinished(endless.get(), &QNetworkReply::finished);
        QVERIFY(endlessFinished.wait(10000));
        QCOMPARE(endless->error(), QNetworkReply::ProtocolFailure);
        QVERIFY(headSent > HttpAccessManager::kMaxHeadBytes);
        QTRY_VERIFY(headClosed);
        QVERIFY(!big->isFinished());

        QSignalSpy bigFinished(big.get(), &QNetworkReply::finished);
        QVERIFY(big->isFinished() || bigFinished.wait(20000));
        QCOMPARE(big->error(), QNetworkReply::NoError);
        const QByteArray body = big->readAll();
        QCOMPARE(body.size(), kBody);
        QVERIFY(body == pattern(0, kBody));
        QCOMPARE(server.accepted(), 2);
    }

    // A kept connection the service closes as the next request comes: a GET is sent once more
    // on a new connection; a POST, which must never reach the service twice, fails.
    void closedKeptConnection_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("GET") << QByteArray("GET") << true;
        QTest::newRow("POST") << QByteArray("POST") << false;
    }

    void closedKeptConnection()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, succeeds);
        int onFirst = 0;
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int connection) {
            if (connection == 1 && ++onFirst == 2)
                socket->abort();
            else
                socket->write(LoopbackServer::reply("ok"));
        });
        HttpAccessManager manager;
        std::unique_ptr<QNetworkReply> first(manager.get(QNetworkRequest(server.url(QStringLiteral("/1")))));
        QSignalSpy firstFinished(first.get(), &QNetworkReply::finished);
        QVERIFY(firstFinished.wait(5000));
        QCOMPARE(first->readAll(), QByteArray("ok"));
        QCOMPARE(manager.openConnections(), 1);

        std::unique_ptr<QNetworkReply> second(
            manager.sendCustomRequest(QNetworkRequest(server.url(QStringLiteral("/2"))), method, QByteArray("x=1")));
        QSignalSpy secondFinished(second.get(), &QNetworkReply::finished);
        QVERIFY(secondFinished.wait(5000));
        QCOMPARE(second->error() == QNetworkReply::NoError, succeeds);
        QTest::qWait(50);
        QCOMPARE(server.heads().size(), succeeds ? 3 : 2);
        QCOMPARE(server.accepted(), succeeds ? 2 : 1);
    }

    // Upload progress is what the service has taken: a body it reads slowly keeps counting
    // as moving until its last byte, and never runs megabytes ahead of the service.
    void uploadProgressIsWhatTheServiceTook()
    {
        constexpr qint64 kBody = 8 * 1024 * 1024;
        constexpr qint64 kSlice = 64 * 1024;
        LoopbackServer server([](QTcpSocket *socket, const QByteArray &, int) {
            socket->write(LoopbackServer::reply("{}"));
        });
        server.readSlowly(kSlice, 2ms);
        HttpAccessManager manager;
        std::unique_ptr<QNetworkReply> r(
            manager.post(QNetworkRequest(server.url(QStringLiteral("/upload"))), pattern(0, kBody)));
        qint64 ahead = 0;
        qint64 last = 0;
        connect(r.get(), &QNetworkReply::uploadProgress, this, [&](qint64 sent, qint64 total) {
            QCOMPARE(total, kBody);
            ahead = qMax(ahead, sent - server.bodyBytesRead());
            last = sent;
        });
        QSignalSpy finished(r.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(60000));
        QCOMPARE(r->error(), QNetworkReply::NoError);
        QCOMPARE(server.bodyBytesRead(), kBody);
        QCOMPARE(last, kBody);
        // The service's receive buffer and one read may be counted before it read them.
        QVERIFY2(ahead <= 1024 * 1024, QByteArray::number(ahead).constData());
    }
};

QTEST_GUILESS_MAIN(TestHttpAccess)
#include "tst_httpaccess.moc"
