#include "support/manualclock.h"
#include "platform/network/httpaccess.h"
#include "platform/network/httpexchange.h"
#include "platform/network/httpreplyparser.h"

#include "support/delayrelay.h"
#include "support/loopbackserver.h"
#include "support/loopbackthread.h"
#include "support/testmain.h"
#include "support/testtls.h"
#include "support/wallclocksteps.h"

#include <QAbstractNetworkCache>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QNetworkCookie>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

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

// Writes @p bytes a few (@p piece) at a time, one piece per event-loop pass: heads and
// chunks then arrive split at every place.
void dribble(QTcpSocket *socket, const QByteArray &bytes, bool close, qsizetype piece = 3)
{
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, bytes, close, piece] {
        if (*sent >= bytes.size()) {
            timer->deleteLater();
            if (close)
                socket->disconnectFromHost();
            return;
        }
        socket->write(bytes.mid(*sent, piece));
        socket->flush();
        *sent += piece;
    });
    timer->start(1);
}

// A cache in memory that cancels an entry being written by its address only, and then the first
// of that address it was given (a disk cache cancels whichever its table holds first).
class MemoryCache final : public QAbstractNetworkCache
{
public:
    explicit MemoryCache(QObject *parent)
        : QAbstractNetworkCache(parent)
    {
    }

    QNetworkCacheMetaData metaData(const QUrl &url) override { return m_stored.value(url).meta; }
    void updateMetaData(const QNetworkCacheMetaData &meta) override
    {
        if (m_stored.contains(meta.url()))
            m_stored[meta.url()].meta = meta;
    }
    QIODevice *data(const QUrl &url) override
    {
        if (!m_stored.contains(url))
            return nullptr;
        auto *buffer = new QBuffer;
        buffer->setData(m_stored.value(url).body);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    bool remove(const QUrl &url) override
    {
        for (qsizetype i = 0; i < m_writing.size(); ++i) {
            if (m_writing.at(i).meta.url() == url) {
                delete m_writing.takeAt(i).device;
                return true;
            }
        }
        return m_stored.remove(url) > 0;
    }
    QIODevice *prepare(const QNetworkCacheMetaData &meta) override
    {
        auto *buffer = new QBuffer(this);
        buffer->open(QIODevice::WriteOnly);
        m_writing.append({meta, buffer, {}});
        given.append(buffer);
        return buffer;
    }
    void insert(QIODevice *device) override
    {
        for (qsizetype i = 0; i < m_writing.size(); ++i) {
            if (m_writing.at(i).device == device) {
                const Entry entry = m_writing.takeAt(i);
                m_stored.insert(entry.meta.url(), {entry.meta, nullptr, entry.device->data()});
                delete entry.device;
                return;
            }
        }
    }
    qint64 cacheSize() const override { return 0; }
    void clear() override { m_stored.clear(); }

    /// Entries being written.
    qsizetype writing() const { return m_writing.size(); }
    /// Every device given out, in order; none once its entry was cancelled or stored.
    QList<QPointer<QIODevice>> given;

private:
    struct Entry {
        QNetworkCacheMetaData meta;
        QBuffer *device = nullptr;
        QByteArray body;
    };
    QList<Entry> m_writing;
    QHash<QUrl, Entry> m_stored;
};

} // namespace

/// The app's own HTTP connections: replies framed every way, a bounded head, a cut that ends
/// one connection only, and requests never sent twice unless they may be.
class TestHttpAccess : public QObject
{
    Q_OBJECT
    static constexpr qint64 kLargeReply = 16 * 1024 * 1024;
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
        QTest::newRow("404 keeps its body") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno")
                                            << false << QByteArray("no") << int(QNetworkReply::ContentNotFoundError);
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-x\r\n\r\n") << false << QByteArray() << protocol;
        QTest::newRow("bad chunk size") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                        << false << QByteArray() << protocol;
        QTest::newRow("cut in the body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello") << true
                                         << QByteArray() << int(QNetworkReply::RemoteHostClosedError);
        QTest::newRow("cut in the head") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << true << QByteArray()
                                         << int(QNetworkReply::RemoteHostClosedError);
        QTest::newRow("cut before the last chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n") << true << QByteArray()
            << int(QNetworkReply::RemoteHostClosedError);
        QTest::newRow("204 has no body") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n") << false
                                         << QByteArray() << none;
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
            QVERIFY(finished.wait(int(TestWait::kTimeout.count())));
            QCOMPARE(int(r->error()), error);
            if (error == QNetworkReply::NoError || !body.isEmpty())
                QCOMPARE(r->readAll(), body);
        }
    }

    // A reply of many megabytes is read a bounded piece per turn of the event loop: it still
    // arrives whole and in order however it is framed, the end of a connection included.
    void largeReplyArrivesWhole_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("close");
        const QByteArray size = QByteArray::number(kLargeReply);
        QTest::newRow("length") << "HTTP/1.1 200 OK\r\nContent-Length: " + size + "\r\n\r\n" << QByteArray() << false;
        QTest::newRow("one chunk") << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                + QByteArray::number(kLargeReply, 16) + "\r\n"
                                   << QByteArray("\r\n0\r\n\r\n") << false;
        QTest::newRow("ended by closing") << QByteArray("HTTP/1.0 200 OK\r\n\r\n") << QByteArray() << true;
    }

    void largeReplyArrivesWhole()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, tail);
        QFETCH(bool, close);
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) {
            socket->write(head + pattern(0, kLargeReply) + tail);
            if (close)
                socket->disconnectFromHost();
        });
        HttpAccessManager manager;
        std::unique_ptr<QNetworkReply> r(manager.get(QNetworkRequest(server.url(QStringLiteral("/large")))));
        QByteArray body;
        connect(r.get(), &QNetworkReply::readyRead, r.get(), [&] { body += r->readAll(); });
        QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 20000);
        QCOMPARE(r->error(), QNetworkReply::NoError);
        body += r->readAll();
        QCOMPARE(body.size(), kLargeReply);
        QVERIFY(body == pattern(0, kLargeReply));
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
        QVERIFY(finished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(r->error(), taken ? QNetworkReply::NoError : QNetworkReply::ProtocolFailure);
        QCOMPARE(r->readAll(), taken ? QByteArray("ok") : QByteArray());
    }

    // A head's lines reach the reply as QNetworkReply joins repeated names; a head of more
    // lines than any service sends is refused, one of many lines with repeats is taken.
    void headerLines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("taken");
        QTest::newRow("many, with repeated names") << HttpReplyParser::kMaxHeaderLines << true;
        QTest::newRow("a line too many") << HttpReplyParser::kMaxHeaderLines + 1 << false;
    }

    void headerLines()
    {
        QFETCH(int, lines);
        QFETCH(bool, taken);
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\n";
        for (int i = 3; i < lines; ++i)
            head += "X-" + QByteArray::number(i % 5) + ": " + QByteArray::number(i) + "\r\n";
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) { socket->write(head + "\r\nok"); });
        HttpAccessManager manager;
        std::unique_ptr<QNetworkReply> r(manager.get(QNetworkRequest(server.url(QStringLiteral("/h")))));
        QSignalSpy finished(r.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(int(TestWait::kTimeout.count())));
        if (!taken) {
            QCOMPARE(r->error(), QNetworkReply::ProtocolFailure);
            QVERIFY2(r->errorString().contains(QLatin1String("header lines")), qPrintable(r->errorString()));
            return;
        }
        QCOMPARE(r->error(), QNetworkReply::NoError);
        QCOMPARE(r->readAll(), QByteArray("ok"));
        QCOMPARE(r->rawHeaderList().mid(0, 3), QByteArrayList({"Content-Length", "Set-Cookie", "X-3"}));
        QCOMPARE(r->rawHeaderList().size(), 7);
        QCOMPARE(r->rawHeader("set-cookie"), QByteArray("a=1\nb=2"));
        QVERIFY(r->rawHeader("X-3").startsWith("3, 8, 13, "));
        QCOMPARE(r->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>().size(), 2);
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
        QTRY_COMPARE(big->bytesAvailable(), kBody / 2);

        std::unique_ptr<QNetworkReply> endless(manager.get(QNetworkRequest(server.url(QStringLiteral("/head")))));
        QSignalSpy endlessFinished(endless.get(), &QNetworkReply::finished);
        QVERIFY(endlessFinished.wait(int(TestWait::kTimeout.count())));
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

    // A connection goes to the next request only when nothing of the last reply is left on
    // it: the body a HEAD reply carries anyway must not be read as the reply of a request
    // that waited for that connection.
    void leftoverBytesAreNotTheNextReply()
    {
        constexpr int kOthers = HttpAccessManager::kConnectionsPerHost - 1;
        QTcpSocket *headSocket = nullptr;
        QList<QPointer<QTcpSocket>> held;
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &request, int) {
            if (LoopbackServer::path(request) == "/last") {
                socket->write(LoopbackServer::reply("last"));
                for (QTcpSocket *other : std::as_const(held))
                    if (other)
                        other->write(LoopbackServer::reply("ok"));
                held.clear();
                return;
            }
            if (request.startsWith("HEAD"))
                headSocket = socket;
            else
                held.append(socket);
            // Every connection is busy: the head's connection is the first to come free.
            if (headSocket && held.size() == kOthers)
                headSocket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100000, 'x'));
        });
        HttpAccessManager manager;
        std::vector<std::unique_ptr<QNetworkReply>> replies;
        replies.emplace_back(manager.head(QNetworkRequest(server.url(QStringLiteral("/head")))));
        for (int i = 0; i < kOthers; ++i)
            replies.emplace_back(manager.get(QNetworkRequest(server.url(QStringLiteral("/other")))));
        std::unique_ptr<QNetworkReply> last(manager.get(QNetworkRequest(server.url(QStringLiteral("/last")))));
        QSignalSpy lastFinished(last.get(), &QNetworkReply::finished);
        QVERIFY(lastFinished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(last->error(), QNetworkReply::NoError);
        QCOMPARE(last->readAll(), QByteArray("last"));
        QCOMPARE(replies.front()->error(), QNetworkReply::NoError);
        QCOMPARE(replies.front()->readAll(), QByteArray());
    }

    // A reply ended by its caller at each stage: finished and errorOccurred once each when
    // aborted or closed, nothing when deleted; its connection closes, one that never got one
    // never reaches the service, and the next request still gets through.
    void endedAtEachStage_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("how");
        for (const char *stage : {"before it starts", "waiting for a connection", "awaiting the head", "in the head",
                                  "in the body"}) {
            for (const char *how : {"abort", "close", "deleteLater"})
                QTest::addRow("%s, %s", stage, how) << QString::fromLatin1(stage) << QString::fromLatin1(how);
        }
    }

    void endedAtEachStage()
    {
        QFETCH(QString, stage);
        QFETCH(QString, how);
        QPointer<QTcpSocket> headAsked;
        LoopbackServer server([&headAsked](QTcpSocket *socket, const QByteArray &request, int) {
            const QByteArray path = LoopbackServer::path(request);
            if (path == "/head")
                headAsked = socket; // its head's first lines go once the client listens for them
            else if (path == "/body")
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello");
            else if (path == "/ok")
                socket->write(LoopbackServer::reply("ok"));
            // "/hang" is never answered.
        });
        HttpAccessManager manager;
        const bool waiting = stage == QLatin1String("waiting for a connection");
        const bool started = stage != QLatin1String("before it starts");
        std::vector<std::unique_ptr<QNetworkReply>> busy;
        for (int i = 0; waiting && i < HttpAccessManager::kConnectionsPerHost; ++i)
            busy.emplace_back(manager.get(QNetworkRequest(server.url(QStringLiteral("/hang")))));
        const QString path = stage == QLatin1String("in the head")   ? QStringLiteral("/head")
                             : stage == QLatin1String("in the body") ? QStringLiteral("/body")
                                                                     : QStringLiteral("/hang");
        QPointer<QNetworkReply> target = manager.get(QNetworkRequest(server.url(path)));
        QSignalSpy finished(target.data(), &QNetworkReply::finished);
        QSignalSpy errors(target.data(), &QNetworkReply::errorOccurred);
        if (started)
            QTRY_COMPARE(server.heads().size(), waiting ? HttpAccessManager::kConnectionsPerHost : 1);
        if (stage == QLatin1String("in the body"))
            QTRY_COMPARE(target->bytesAvailable(), 5);
        if (stage == QLatin1String("in the head")) {
            // The head's first lines reach the reply: its connection hands them over as they come.
            const auto sockets = manager.findChildren<QAbstractSocket *>();
            QCOMPARE(sockets.size(), 1);
            QSignalSpy read(sockets.first(), &QAbstractSocket::readyRead);
            QVERIFY(headAsked);
            headAsked->write("HTTP/1.1 200 OK\r\nX-A: 1\r\n");
            QVERIFY(read.wait(int(TestWait::kTimeout.count())));
            QCOMPARE(sockets.first()->bytesAvailable(), 0);
        }

        if (how == QLatin1String("abort"))
            target->abort();
        else if (how == QLatin1String("close"))
            target->close();
        else
            target->deleteLater();
        const bool deleted = how == QLatin1String("deleteLater");
        if (deleted) {
            QTRY_VERIFY(!target);
        } else {
            QCOMPARE(finished.size(), 1);
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::OperationCanceledError);
            QCOMPARE(target->error(), QNetworkReply::OperationCanceledError);
        }
        if (waiting)
            busy.front()->abort(); // frees a connection for the next request

        std::unique_ptr<QNetworkReply> next(manager.get(QNetworkRequest(server.url(QStringLiteral("/ok")))));
        QSignalSpy nextFinished(next.get(), &QNetworkReply::finished);
        QVERIFY(nextFinished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(next->readAll(), QByteArray("ok"));
        QCOMPARE(finished.size(), deleted ? 0 : 1);
        QCOMPARE(errors.size(), deleted ? 0 : 1);
        // A reply deleted before it started may have sent its request by the time the deletion
        // comes round, or not (on a loaded machine its connection can still be opening); either
        // way its connection is closed.
        const qsizetype heads = server.heads().size();
        if (!started && deleted)
            QVERIFY2(heads == 1 || heads == 2, qPrintable(QString::number(heads)));
        else
            QCOMPARE(heads, waiting ? HttpAccessManager::kConnectionsPerHost + 1 : started ? 2 : 1);
        // The busy ones left, and the next request's kept connection.
        QTRY_COMPARE(server.open(), waiting ? HttpAccessManager::kConnectionsPerHost : 1);
    }

    // The request's transfer timeout ends a reply that stops moving, as cancelled and once; a
    // slow body that keeps moving outlasts it. Time moves only once what was sent has come.
    void transferTimeout_data()
    {
        QTest::addColumn<int>("pieces"); // of the body, one every three quarters of the timeout
        QTest::addColumn<int>("error");
        QTest::newRow("silent service") << 0 << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("slow but moving") << 8 << int(QNetworkReply::NoError);
    }

    void transferTimeout()
    {
        QFETCH(int, pieces);
        QFETCH(int, error);
        constexpr auto kTimeout = 1000ms;
        ScopedManualClock clock;
        QPointer<QTcpSocket> asked;
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) {
            asked = socket;
            if (pieces > 0)
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(pieces) + "\r\n\r\n");
        });
        HttpAccessManager manager;
        QNetworkRequest request(server.url(QStringLiteral("/t")));
        request.setTransferTimeout(int(kTimeout.count()));
        std::unique_ptr<QNetworkReply> r(manager.get(request));
        QSignalSpy finished(r.get(), &QNetworkReply::finished);
        QSignalSpy errors(r.get(), &QNetworkReply::errorOccurred);
        QTRY_VERIFY(asked);
        if (pieces > 0)
            QTRY_VERIFY(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        for (int piece = 1; piece <= pieces; ++piece) {
            clock->advance(kTimeout * 3 / 4);
            asked->write("x");
            QTRY_COMPARE(r->bytesAvailable(), piece);
        }
        if (pieces == 0)
            clock->advance(kTimeout);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(int(r->error()), error);
        QCOMPARE(errors.size(), error == QNetworkReply::NoError ? 0 : 1);
        QCOMPARE(r->readAll(), QByteArray(pieces, 'x'));
        // Ended, it has no timeout left to end it again.
        clock->advance(kTimeout * 2);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(finished.size(), 1);
    }

    // A reader that takes the body line by line as it comes, the way a device is read.
    void readLineByLineAsItComes()
    {
        const QByteArray body = "first\nsecond\nthird\n";
        const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) { dribble(socket, reply, false); });
        HttpAccessManager manager;
        std::unique_ptr<QNetworkReply> r(manager.get(QNetworkRequest(server.url(QStringLiteral("/lines")))));
        QByteArrayList lines;
        connect(r.get(), &QNetworkReply::readyRead, this, [&] {
            while (r->canReadLine())
                lines.append(r->readLine());
        });
        QSignalSpy finished(r.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(r->error(), QNetworkReply::NoError);
        QCOMPARE(lines, QByteArrayList({"first\n", "second\n", "third\n"}));
        QCOMPARE(r->bytesAvailable(), 0);
    }

    // A body that comes in many small pieces is gathered in one buffer when its length is
    // stated (in a few growing ones when not), and handed to its reader without a copy;
    // a stated length leaves the room the reply parser reads past the end.
    void bodyGatheredWithoutRepeatedCopies_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("mostAllocations");
        QTest::newRow("length stated") << false << 1;
        // Doubling from the first piece's kilobyte to the body's 256 takes nine; never one a piece.
        QTest::newRow("chunked") << true << 12;
    }
    void bodyGatheredWithoutRepeatedCopies()
    {
        QFETCH(bool, chunked);
        QFETCH(int, mostAllocations);
        const QByteArray body = pattern(0, 256 * 1024);
        constexpr qsizetype kPiece = 1024;
        QByteArray reply;
        if (chunked) {
            reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            for (qsizetype at = 0; at < body.size(); at += kPiece)
                reply += QByteArray::number(kPiece, 16) + "\r\n" + body.mid(at, kPiece) + "\r\n";
            reply += "0\r\n\r\n";
        } else {
            reply = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        }
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) { dribble(socket, reply, false, kPiece); });
        HttpAccessManager manager;
        std::unique_ptr<QNetworkReply> r(manager.get(QNetworkRequest(server.url(QStringLiteral("/big")))));
        int pieces = 0;
        connect(r.get(), &QNetworkReply::readyRead, this, [&pieces] { ++pieces; });
        QSignalSpy finished(r.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(r->error(), QNetworkReply::NoError);
        QVERIFY2(pieces > 16, qPrintable(QString::number(pieces)));
        auto *exchange = dynamic_cast<HttpExchange *>(r.get());
        QVERIFY(exchange);
        QByteArray taken = HttpAccessManager::takeBody(r.get());
        QCOMPARE(taken.size(), body.size());
        QVERIFY(taken == body);
        QVERIFY(chunked || taken.data_ptr().freeSpaceAtEnd() >= HttpAccessManager::kBodyReadAhead);
        QVERIFY2(exchange->bodyAllocations() <= mostAllocations, qPrintable(QString::number(exchange->bodyAllocations())));
        QCOMPARE(r->bytesAvailable(), 0);
    }

    // A reader that took part of the body gets the rest, copied once (with the parser's room).
    void restOfAPartlyReadBodyTaken()
    {
        const QByteArray body = pattern(0, 4096);
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        });
        HttpAccessManager manager;
        std::unique_ptr<QNetworkReply> r(manager.get(QNetworkRequest(server.url(QStringLiteral("/part")))));
        QSignalSpy finished(r.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(r->read(100), body.left(100));
        QCOMPARE(r->peek(10), body.mid(100, 10));
        QByteArray rest = HttpAccessManager::takeBody(r.get());
        QCOMPARE(rest, body.mid(100));
        QVERIFY(rest.data_ptr().freeSpaceAtEnd() >= HttpAccessManager::kBodyReadAhead);
        QCOMPARE(HttpAccessManager::takeBody(r.get()), QByteArray());
    }

    // A reader that deletes the reply as data comes in, however the body is framed.
    void deletedWhileReading_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello");
        QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
        QTest::newRow("ended by closing") << QByteArray("HTTP/1.0 200 OK\r\n\r\nhello");
    }

    void deletedWhileReading()
    {
        QFETCH(QByteArray, reply);
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &request, int) {
            socket->write(LoopbackServer::path(request) == "/ok" ? LoopbackServer::reply("ok") : reply);
        });
        HttpAccessManager manager;
        QPointer<QNetworkReply> r = manager.get(QNetworkRequest(server.url(QStringLiteral("/r"))));
        connect(r.data(), &QNetworkReply::readyRead, this, [&r] { delete r.data(); });
        QTRY_VERIFY(!r);
        std::unique_ptr<QNetworkReply> next(manager.get(QNetworkRequest(server.url(QStringLiteral("/ok")))));
        QSignalSpy nextFinished(next.get(), &QNetworkReply::finished);
        QVERIFY(nextFinished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(next->readAll(), QByteArray("ok"));
    }

    // The manager destroyed with connections kept and replies under way: its own replies go
    // with it, one given another parent ends as cancelled, once, and every connection closes.
    void managerGoesWithRepliesUnderWay()
    {
        LoopbackServer server([](QTcpSocket *socket, const QByteArray &request, int) {
            if (LoopbackServer::path(request) != "/hang")
                socket->write(LoopbackServer::reply("ok"));
        });
        auto manager = std::make_unique<HttpAccessManager>();
        QList<QPointer<QNetworkReply>> done;
        for (int i = 0; i < 4; ++i)
            done.append(manager->get(QNetworkRequest(server.url(QStringLiteral("/ok")))));
        QTRY_VERIFY(std::all_of(done.cbegin(), done.cend(), [](const auto &r) { return r->isFinished(); }));
        QCOMPARE(manager->openConnections(), 4);
        QPointer<QNetworkReply> underWay = manager->get(QNetworkRequest(server.url(QStringLiteral("/hang"))));
        std::unique_ptr<QNetworkReply> orphanSent(manager->get(QNetworkRequest(server.url(QStringLiteral("/hang")))));
        orphanSent->setParent(nullptr);
        QTRY_COMPARE(server.heads().size(), 6);
        std::unique_ptr<QNetworkReply> orphanNew(manager->get(QNetworkRequest(server.url(QStringLiteral("/ok")))));
        orphanNew->setParent(nullptr);
        QSignalSpy sentFinished(orphanSent.get(), &QNetworkReply::finished);
        QSignalSpy newFinished(orphanNew.get(), &QNetworkReply::finished);

        manager.reset();
        QVERIFY(!underWay);
        QVERIFY(std::none_of(done.cbegin(), done.cend(), [](const auto &r) { return bool(r); }));
        QCoreApplication::processEvents();
        QCOMPARE(sentFinished.size(), 1);
        QCOMPARE(orphanSent->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(newFinished.size(), 1);
        QCOMPARE(orphanNew->error(), QNetworkReply::OperationCanceledError);
        QTRY_COMPARE(server.open(), 0);
        QCOMPARE(server.heads().size(), 6);
    }

    // A redirect loop ends after as many redirects as the request allows.
    void redirectLoopIsBounded()
    {
        LoopbackServer server([](QTcpSocket *socket, const QByteArray &, int) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
        });
        HttpAccessManager manager;
        QNetworkRequest request(server.url(QStringLiteral("/again")));
        request.setMaximumRedirectsAllowed(5);
        std::unique_ptr<QNetworkReply> r(manager.get(request));
        QSignalSpy finished(r.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(r->error(), QNetworkReply::TooManyRedirectsError);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(server.heads().size(), 6);
        QCOMPARE(server.accepted(), 1);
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
        QVERIFY(firstFinished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(first->readAll(), QByteArray("ok"));
        QCOMPARE(manager.openConnections(), 1);

        std::unique_ptr<QNetworkReply> second(
            manager.sendCustomRequest(QNetworkRequest(server.url(QStringLiteral("/2"))), method, QByteArray("x=1")));
        QSignalSpy secondFinished(second.get(), &QNetworkReply::finished);
        QVERIFY(secondFinished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(second->error() == QNetworkReply::NoError, succeeds);
        // A request sent again would hold a connection until answered, and keep it after.
        QCOMPARE(manager.openConnections(), succeeds ? 1 : 0);
        QCOMPARE(server.heads().size(), succeeds ? 3 : 2);
        QCOMPARE(server.accepted(), succeeds ? 2 : 1);
    }

    // A service that ends a connection idle for 200 ms, and the next POST comes once it has,
    // inside the window of a service that says nothing: it goes on a new connection and
    // reaches the service once. The close is a bare FIN that came while the main thread was
    // busy (the socket still says connected; its descriptor knows), or a TLS close_notify
    // heard at once with the FIN trailing (the socket says connected and its descriptor is
    // silent; only the error the socket reported knows).
    void keptConnectionClosedByTheService_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("notify"); // a close_notify first, the FIN two seconds later
        QTest::newRow("plain, FIN unheard") << false << false;
        QTest::newRow("TLS, FIN unheard") << true << false;
        QTest::newRow("TLS, close_notify heard, FIN trailing") << true << true;
    }

    void keptConnectionClosedByTheService()
    {
        QFETCH(bool, tls);
        QFETCH(bool, notify);
        if (tls)
            TestTls::instance().trust();
        std::atomic<int> posts{0};
        std::atomic<int> connections{0};
        std::atomic<bool> closed{false}; // by the service
        LoopbackThread server(
            [&](QTcpSocket *socket, const QByteArray &, int connection) {
                connections = connection;
                ++posts;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [&closed] { closed = true; });
                socket->write(LoopbackServer::reply("ok"));
            },
            [tls, notify](LoopbackServer &s) {
                s.closeWhenIdle(200ms, notify ? LoopbackServer::TlsClose::Notify : LoopbackServer::TlsClose::Bare);
                if (tls)
                    s.useTls(TestTls::instance().certificate(), TestTls::instance().key());
            });
        std::optional<DelayRelay> relay;
        if (notify)
            relay.emplace(server.url(QString()), 0ms, 2s);
        const QUrl url = relay ? relay->url(QStringLiteral("/p")) : server.url(QStringLiteral("/p"));
        HttpAccessManager manager;
        const auto post = [&] {
            std::unique_ptr<QNetworkReply> r(manager.post(QNetworkRequest(url), QByteArray("x=1")));
            QSignalSpy finished(r.get(), &QNetworkReply::finished);
            const bool done = finished.wait(int(TestWait::kTimeout.count()));
            return done && r->error() == QNetworkReply::NoError && r->readAll() == "ok";
        };
        QVERIFY(post());
        QCOMPARE(connections.load(), 1);

        if (notify) {
            // The close_notify is heard as an error, and its connection goes at once.
            QTRY_COMPARE_WITH_TIMEOUT(manager.openConnections(), 0, 30000);
        } else {
            // The service's close arrives while the main thread is busy: unheard.
            const QDeadlineTimer bound(30s);
            while (!closed && !bound.hasExpired())
                QThread::msleep(10);
            QVERIFY(closed);
            QCOMPARE(manager.openConnections(), 1);
        }
        QVERIFY(post());
        QCOMPARE(posts.load(), 2);
        QCOMPARE(connections.load(), 2);
    }

    // How long a kept connection may carry a POST, in virtual time: the idle time the service
    // states, or the shortest after which it was seen closing one, or a second while nothing
    // is known; each less the connection's round trip and a margin. A GET takes any kept
    // connection still open. Steps: "post N" and "get N" send one and expect N connections
    // opened in all; "wait MS" moves the clock; "close" has the service close its idle
    // connections, heard at once; "slow MS" is a POST whose reply comes MS after it was sent.
    void postWindow_data()
    {
        QTest::addColumn<QByteArray>("keepAlive"); // the service's "Keep-Alive" field, if any
        QTest::addColumn<QStringList>("steps");
        const auto steps = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(',')); };
        QTest::newRow("states 5 s") << QByteArray("timeout=5, max=100")
                                    << steps("post 1,wait 3000,post 1,wait 4700,post 1,wait 4800,post 2");
        QTest::newRow("states nothing") << QByteArray()
                                        << steps("post 1,wait 700,post 1,wait 800,post 2,wait 5000,get 2");
        QTest::newRow("seen closing after 3 s")
            << QByteArray() << steps("get 1,wait 3000,close,post 2,wait 2700,post 2,wait 2800,post 3");
        // A balancer in front of the service closes sooner than the service says.
        QTest::newRow("states 15 s, seen closing after 2 s")
            << QByteArray("timeout=15") << steps("post 1,wait 2000,close,post 2,wait 1700,post 2,wait 1800,post 3");
        // Two fifths of a second to the service and back leave a second's window a third of it.
        QTest::newRow("far away") << QByteArray() << steps("slow 400,wait 400,post 2");
    }

    void postWindow()
    {
        QFETCH(QByteArray, keepAlive);
        QFETCH(QStringList, steps);
        ScopedManualClock clock;
        const QByteArray answer = "HTTP/1.1 200 OK\r\n" + (keepAlive.isEmpty() ? QByteArray() : "Keep-Alive: " + keepAlive + "\r\n")
            + "Content-Length: 2\r\n\r\nok";
        QList<QPointer<QTcpSocket>> open;
        QPointer<QTcpSocket> held;
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &head, int) {
            if (!open.contains(socket))
                open.append(socket);
            if (LoopbackServer::path(head) == "/slow")
                held = socket;
            else
                socket->write(answer);
        });
        HttpAccessManager manager;
        int sent = 0;
        for (const QString &step : std::as_const(steps)) {
            const QStringList words = step.split(QLatin1Char(' '));
            const QString what = words.at(0);
            const int figure = words.value(1).toInt();
            if (what == QLatin1String("wait")) {
                clock->advance(std::chrono::milliseconds(figure));
                continue;
            }
            if (what == QLatin1String("close")) {
                for (QTcpSocket *socket : std::as_const(open))
                    if (socket)
                        socket->disconnectFromHost();
                QTRY_COMPARE(manager.openConnections(), 0);
                continue;
            }
            const bool slow = what == QLatin1String("slow");
            QNetworkRequest request(server.url(slow ? QStringLiteral("/slow") : QStringLiteral("/p")));
            std::unique_ptr<QNetworkReply> r(what == QLatin1String("get") ? manager.get(request)
                                                                          : manager.post(request, QByteArray("x=1")));
            ++sent;
            if (slow) {
                QTRY_VERIFY(held);
                clock->advance(std::chrono::milliseconds(figure));
                held->write(answer);
            }
            QSignalSpy finished(r.get(), &QNetworkReply::finished);
            QVERIFY2(r->isFinished() || finished.wait(int(TestWait::kTimeout.count())), qPrintable(step));
            QCOMPARE(r->error(), QNetworkReply::NoError);
            QCOMPARE(r->readAll(), QByteArray("ok"));
            if (!slow)
                QVERIFY2(server.accepted() == figure,
                         qPrintable(step + QStringLiteral(": %1 connections").arg(server.accepted())));
        }
        QCOMPARE(server.heads().size(), sent);
    }

    // The manager deleted from inside one of its replies' signals: the reply goes with it, and
    // the connection whose signal led there outlives the handler (the sanitizer build checks).
    void managerDeletedInsideAReplySignal_data()
    {
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("close"); // the service closes the connection after it
        const QByteArray ok = LoopbackServer::reply("ok");
        QTest::newRow("finished, connection kept") << QByteArray("finished") << ok << false;
        QTest::newRow("finished, connection closed") << QByteArray("finished")
                                                     << QByteArray("HTTP/1.0 200 OK\r\n\r\nok") << true;
        QTest::newRow("errorOccurred, status") << QByteArray("errorOccurred")
                                               << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno")
                                               << false;
        QTest::newRow("errorOccurred, cut") << QByteArray("errorOccurred")
                                            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel") << true;
        QTest::newRow("errorOccurred, bad head") << QByteArray("errorOccurred") << QByteArray("SSH-2.0-x\r\n\r\n")
                                                 << false;
        QTest::newRow("metaDataChanged") << QByteArray("metaDataChanged") << ok << false;
        QTest::newRow("redirected") << QByteArray("redirected")
                                    << QByteArray("HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n")
                                    << false;
    }

    void managerDeletedInsideAReplySignal()
    {
        QFETCH(QByteArray, signal);
        QFETCH(QByteArray, reply);
        QFETCH(bool, close);
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &request, int) {
            if (LoopbackServer::path(request) != "/1") {
                socket->write(LoopbackServer::reply("ok"));
                return;
            }
            socket->write(reply);
            if (close)
                socket->disconnectFromHost();
        });
        QPointer<HttpAccessManager> manager = new HttpAccessManager;
        // A kept connection from an earlier request is there too.
        std::unique_ptr<QNetworkReply> earlier(manager->get(QNetworkRequest(server.url(QStringLiteral("/0")))));
        earlier->setParent(nullptr);
        QSignalSpy earlierFinished(earlier.get(), &QNetworkReply::finished);
        QVERIFY(earlierFinished.wait(int(TestWait::kTimeout.count())));

        QPointer<QNetworkReply> r = manager->get(QNetworkRequest(server.url(QStringLiteral("/1"))));
        const auto drop = [&manager] { delete manager.data(); };
        if (signal == "finished")
            connect(r.data(), &QNetworkReply::finished, this, drop);
        else if (signal == "errorOccurred")
            connect(r.data(), &QNetworkReply::errorOccurred, this, drop);
        else if (signal == "metaDataChanged")
            connect(r.data(), &QNetworkReply::metaDataChanged, this, drop);
        else
            connect(r.data(), &QNetworkReply::redirected, this, drop);
        QTRY_VERIFY(!manager);
        QVERIFY(!r);
        QTRY_COMPARE(server.open(), 0);
        QCOMPARE(server.heads().size(), 2);
    }

    // A request that waits for a connection has its whole transfer timeout once it has one:
    // the wait is no fault of the service's. Past that timeout it still ends.
    void transferTimeoutStartsWithTheConnection_data()
    {
        QTest::addColumn<bool>("answered"); // within the timeout, once it has a connection
        QTest::newRow("answered in time") << true;
        QTest::newRow("silent past the timeout") << false;
    }

    void transferTimeoutStartsWithTheConnection()
    {
        QFETCH(bool, answered);
        ScopedManualClock clock;
        QList<QPointer<QTcpSocket>> held;
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) { held.append(socket); });
        HttpAccessManager manager;
        std::vector<std::unique_ptr<QNetworkReply>> busy;
        for (int i = 0; i < HttpAccessManager::kConnectionsPerHost; ++i)
            busy.emplace_back(manager.get(QNetworkRequest(server.url(QStringLiteral("/busy")))));
        QNetworkRequest request(server.url(QStringLiteral("/waiting")));
        request.setTransferTimeout(10000);
        std::unique_ptr<QNetworkReply> waiting(manager.get(request));
        QSignalSpy finished(waiting.get(), &QNetworkReply::finished);
        QTRY_COMPARE(held.size(), HttpAccessManager::kConnectionsPerHost);
        clock->advance(30s);
        QCOMPARE(finished.size(), 0);

        held.first()->write(LoopbackServer::reply("first"));
        QTRY_COMPARE(held.size(), HttpAccessManager::kConnectionsPerHost + 1);
        clock->advance(9s);
        QCOMPARE(finished.size(), 0);
        if (answered) {
            held.last()->write(LoopbackServer::reply("in time"));
            QVERIFY(finished.wait(int(TestWait::kTimeout.count())));
            QCOMPARE(waiting->error(), QNetworkReply::NoError);
            QCOMPARE(waiting->readAll(), QByteArray("in time"));
        } else {
            clock->advance(2s);
            QCOMPARE(finished.size(), 1);
            QCOMPARE(waiting->error(), QNetworkReply::OperationCanceledError);
        }
    }

    // The transfer timeout waits on the steady clock: a silent service's request ends at its
    // 3 s whether the wall clock was set back or forward an hour meanwhile.
    void transferTimeoutOnTheSteadyClock_data()
    {
        addWallClockStepRows();
    }

    void transferTimeoutOnTheSteadyClock()
    {
        QFETCH(int, stepSeconds);
        ScopedManualClock clock;
        QList<QPointer<QTcpSocket>> held;
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) { held.append(socket); });
        HttpAccessManager manager;
        QNetworkRequest request(server.url(QStringLiteral("/silent")));
        request.setTransferTimeout(3000);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QTRY_COMPARE(held.size(), 1);
        clock->advance(1s);
        clock->stepWallClock(std::chrono::seconds(stepSeconds));
        clock->advance(1999ms);
        QCOMPARE(finished.size(), 0);
        clock->advance(1ms);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    }

    // A followed redirect leaves no redirect target on the reply that ends at its target; one
    // not followed hands the caller the target.
    void redirectTargetOnlyWhenNotFollowed_data()
    {
        QTest::addColumn<int>("policy"); // QNetworkRequest::RedirectPolicy
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariant>("target");
        QTest::newRow("followed") << int(QNetworkRequest::NoLessSafeRedirectPolicy) << 200 << QVariant();
        QTest::newRow("left to the caller") << int(QNetworkRequest::ManualRedirectPolicy) << 302
                                            << QVariant(QUrl(QStringLiteral("/next")));
    }

    void redirectTargetOnlyWhenNotFollowed()
    {
        QFETCH(int, policy);
        QFETCH(int, status);
        QFETCH(QVariant, target);
        LoopbackServer server([](QTcpSocket *socket, const QByteArray &request, int) {
            if (LoopbackServer::path(request) == "/next")
                socket->write(LoopbackServer::reply("there"));
            else
                socket->write("HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n");
        });
        HttpAccessManager manager;
        QNetworkRequest request(server.url(QStringLiteral("/start")));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policy);
        std::unique_ptr<QNetworkReply> r(manager.get(request));
        QSignalSpy finished(r.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(r->attribute(QNetworkRequest::RedirectionTargetAttribute), target);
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

    // A POST whose kept connection the service closes as the request arrives fails (it never
    // reaches the service twice), and teaches the pool that the service keeps no connection
    // idle that long, whatever it states: the next POSTs as far apart go on new connections.
    void crossedCloseTeachesThePool()
    {
        ScopedManualClock clock;
        int onFirst = 0;
        // A balancer in front closes sooner than the service behind it says.
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int connection) {
            if (connection == 1 && ++onFirst == 2)
                socket->abort();
            else
                socket->write("HTTP/1.1 200 OK\r\nKeep-Alive: timeout=30\r\nContent-Length: 2\r\n\r\nok");
        });
        HttpAccessManager manager;
        const auto post = [&] {
            std::unique_ptr<QNetworkReply> r(manager.post(QNetworkRequest(server.url(QStringLiteral("/p"))), QByteArray("x=1")));
            QSignalSpy finished(r.get(), &QNetworkReply::finished);
            return r->isFinished() || finished.wait(20000) ? r->error() : QNetworkReply::TimeoutError;
        };
        QCOMPARE(post(), QNetworkReply::NoError);
        clock->advance(900ms);
        QCOMPARE(post(), QNetworkReply::RemoteHostClosedError);
        QCOMPARE(post(), QNetworkReply::NoError);
        QCOMPARE(server.accepted(), 2);
        clock->advance(900ms);
        QCOMPARE(post(), QNetworkReply::NoError);
        QCOMPARE(server.accepted(), 3);
        QCOMPARE(server.heads().size(), 4);
    }

    // Two GETs of one address, each writing its body into a cache entry of its own: the one
    // aborted cancels its own entry and closes it at once, and the other's reply is stored whole.
    void abortedReplyCancelsOnlyItsOwnEntry_data()
    {
        QTest::addColumn<int>("aborted"); // which of the two
        QTest::newRow("the first") << 0;
        QTest::newRow("the second") << 1;
    }

    void abortedReplyCancelsOnlyItsOwnEntry()
    {
        QFETCH(int, aborted);
        const int other = 1 - aborted;
        constexpr qint64 kBody = 64 * 1024;
        const QByteArray body = pattern(0, kBody);
        QList<QPointer<QTcpSocket>> held;
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) {
            held.append(socket);
            socket->write("HTTP/1.1 200 OK\r\nCache-Control: max-age=60\r\nContent-Length: " + QByteArray::number(kBody)
                          + "\r\n\r\n" + body.left(kBody / 2));
        });
        HttpAccessManager manager;
        auto *cache = new MemoryCache(&manager);
        manager.setCache(cache);
        const QUrl url = server.url(QStringLiteral("/map.png"));
        std::vector<std::unique_ptr<QNetworkReply>> replies;
        for (int i = 0; i < 2; ++i) {
            replies.emplace_back(manager.get(QNetworkRequest(url)));
            QTRY_VERIFY_WITH_TIMEOUT(replies.back()->bytesAvailable() > 0, 20000);
        }
        QCOMPARE(cache->given.size(), 2);
        replies.at(size_t(aborted))->abort();
        QVERIFY(!cache->given.at(aborted) || !cache->given.at(aborted)->isOpen());
        QVERIFY(cache->given.at(other) && cache->given.at(other)->isOpen());

        held.at(other)->write(body.mid(kBody / 2));
        QNetworkReply *whole = replies.at(size_t(other)).get();
        QTRY_VERIFY_WITH_TIMEOUT(whole->isFinished(), 20000);
        QCOMPARE(whole->error(), QNetworkReply::NoError);
        QVERIFY(whole->readAll() == body);
        QCOMPARE(cache->writing(), 0);
        std::unique_ptr<QNetworkReply> again(manager.get(QNetworkRequest(url)));
        QTRY_VERIFY_WITH_TIMEOUT(again->isFinished(), 20000);
        QVERIFY(again->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool());
        QVERIFY(again->readAll() == body);
        QCOMPARE(server.heads().size(), 2);
    }

    // A reply's length reaches the cache where it is known: a disk cache refuses a body larger
    // than three quarters of itself, and takes a small one.
    void cacheToldTheLength_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("stored");
        QTest::newRow("larger than the cache") << qint64(2 * 1024 * 1024) << false;
        QTest::newRow("small") << qint64(64 * 1024) << true;
    }

    void cacheToldTheLength()
    {
        QFETCH(qint64, size);
        QFETCH(bool, stored);
        constexpr qint64 kCacheSize = 1024 * 1024;
        LoopbackServer server([size](QTcpSocket *socket, const QByteArray &, int) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nCache-Control: max-age=60\r\n"
                          "Content-Length: " + QByteArray::number(size) + "\r\n\r\n" + pattern(0, size));
        });
        QTemporaryDir dir;
        HttpAccessManager manager;
        auto *disk = new QNetworkDiskCache(&manager);
        disk->setCacheDirectory(dir.path());
        disk->setMaximumCacheSize(kCacheSize);
        manager.setCache(disk);
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<QNetworkReply> r(manager.get(QNetworkRequest(server.url(QStringLiteral("/route.gpx")))));
            QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 20000);
            QCOMPARE(r->error(), QNetworkReply::NoError);
            QCOMPARE(r->readAll().size(), size);
            QCOMPARE(r->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool(), i == 1 && stored);
        }
        QCOMPARE(server.heads().size(), stored ? 1 : 2);
        QVERIFY(disk->cacheSize() < kCacheSize);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestHttpAccess)
#include "tst_httpaccess.moc"
