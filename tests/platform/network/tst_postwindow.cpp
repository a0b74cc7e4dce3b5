#include "support/manualclock.h"
#include "platform/network/httpaccess.h"
#include "platform/timer.h"

#include "support/loopbackserver.h"
#include "support/testmain.h"

#include <QHash>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A service that ends kept connections when its own idle timer says, in virtual time, behind
// a virtual round trip: a request that left the client after an idle time reaches the service
// that idle time plus the round trip after its last reply (half of it on the reply's way, half
// on the request's), and the close it sends reaches the client after the idle time it kept.
// So a request sent less than a round trip before the close crosses it: the service has
// closed the connection by the time the request comes, and never reads it.
class ClosingService
{
public:
    /// @p keep gives the idle time the service keeps a connection after its @p n-th reply
    /// (from 0); @p stated what it states in that reply's "Keep-Alive", 0: nothing.
    ClosingService(ManualClock &clock, std::chrono::milliseconds roundTrip, std::function<qint64(int n)> keep,
                   std::function<int(int n)> stated)
        : m_clock(clock)
        , m_roundTrip(roundTrip.count())
        , m_keep(std::move(keep))
        , m_stated(std::move(stated))
        , m_server([this](QTcpSocket *socket, const QByteArray &head, int connection) {
            m_pending = {socket, LoopbackServer::path(head), connection};
        })
    {
    }

    QUrl url(const QString &path) const { return m_server.url(path); }
    int accepted() const { return m_server.accepted(); }
    /// How often the service took each path.
    const QHash<QByteArray, int> &taken() const { return m_taken; }
    int crossings() const { return m_crossings; }
    /// Connections neither side has ended.
    int open() const
    {
        int count = 0;
        for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
            count += it.value().socket && it.value().socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return count;
    }
    /// Ends every connection idle now, as a service being reloaded does.
    void closeIdle()
    {
        for (Connection &connection : m_connections) {
            if (connection.socket)
                connection.socket->disconnectFromHost();
            connection.idle.reset();
        }
    }

    /// Serves @p reply's request: crosses the requests that reach a connection the service has
    /// closed, answers the others a round trip after they left, until the reply ends.
    void serve(QNetworkReply *reply)
    {
        while (!reply->isFinished()) {
            if (!QTest::qWaitFor([&] { return m_pending.socket || reply->isFinished(); }, 20000))
                return;
            if (!m_pending.socket)
                continue;
            QTcpSocket *socket = m_pending.socket;
            const QByteArray path = m_pending.path;
            Connection &connection = m_connections[m_pending.connection];
            m_pending = {};
            connection.socket = socket;
            connection.idle.reset();
            const qint64 idle = m_clock.monotonicMSecs() - connection.lastReply + m_roundTrip;
            if (connection.replies > 0 && idle >= connection.keep) {
                ++m_crossings;
                socket->abort();
                continue;
            }
            ++m_taken[path];
            m_clock.advance(std::chrono::milliseconds(m_roundTrip));
            const int stated = m_stated(m_replies);
            connection.keep = m_keep(m_replies++);
            ++connection.replies;
            connection.lastReply = m_clock.monotonicMSecs();
            socket->write("HTTP/1.1 200 OK\r\n"
                          + (stated > 0 ? "Keep-Alive: timeout=" + QByteArray::number(stated) + "\r\n" : QByteArray())
                          + "Content-Length: 2\r\n\r\nok");
            connection.idle = std::make_shared<Timer>();
            QObject::connect(connection.idle.get(), &Timer::timeout, socket, [socket] { socket->disconnectFromHost(); });
            connection.idle->start(std::chrono::milliseconds(connection.keep), false);
        }
    }

private:
    struct Pending {
        QPointer<QTcpSocket> socket;
        QByteArray path;
        int connection = 0;
    };
    struct Connection {
        QPointer<QTcpSocket> socket;
        qint64 lastReply = 0;
        qint64 keep = 0;
        int replies = 0;
        std::shared_ptr<Timer> idle;
    };

    ManualClock &m_clock;
    qint64 m_roundTrip;
    std::function<qint64(int)> m_keep;
    std::function<int(int)> m_stated;
    LoopbackServer m_server;
    Pending m_pending;
    QHash<int, Connection> m_connections; // by the order they were accepted in
    QHash<QByteArray, int> m_taken;
    int m_replies = 0;
    int m_crossings = 0;
};

/// POSTs to services that close kept connections sooner than they say, or at random, or
/// once early, in virtual time through a virtual round trip: the app's connections fail
/// at most the first POST that crosses a close, and never send one twice.
class TestPostWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failsAtMostTheFirstCrossing_data()
    {
        QTest::addColumn<int>("service");
        QTest::addColumn<int>("posts");
        QTest::addColumn<bool>("getsBetween"); // a GET halfway between each two POSTs
        QTest::addColumn<int>("gapFrom");      // ms between two requests, from
        QTest::addColumn<int>("gapTo");        // to
        QTest::addColumn<int>("connections");  // opened at most, -1: any number
        QTest::addColumn<int>("roundTrip");    // ms
        // Each reply states a time of its own (30 s, 29 s, ...); a balancer in front ends
        // connections idle for a second. 200 ms away.
        QTest::newRow("keeps 1 s, states 30, 29, 28 ...") << 0 << 19 << false << 800 << 1000 << -1 << 200;
        QTest::newRow("keeps 1 s, states 30, 29, 28 ..., GETs between") << 0 << 20 << true << 800 << 1000 << -1 << 200;
        // Ends a connection 150-300 ms after its reply; 200 ms away.
        QTest::newRow("keeps 150-300 ms") << 1 << 30 << false << 20 << 140 << -1 << 200;
        QTest::newRow("keeps 150-300 ms, GETs between") << 1 << 20 << true << 20 << 140 << -1 << 200;
        // States and keeps 5 s; a reload ends its idle connections once, after the first POST.
        QTest::newRow("one early close, then 12 POSTs") << 2 << 13 << false << 800 << 1200 << 2 << 200;
        // States 5 s but ends a connection 1.5-2 s after its reply, on a slow path: a crossing
        // happens a round trip after the request left, so only its idle age is safe to learn.
        QTest::newRow("keeps 1.5-2 s, states 5, 0.5 s away") << 3 << 30 << false << 500 << 1500 << -1 << 500;
        QTest::newRow("keeps 1.5-2 s, states 5, 1 s away") << 3 << 30 << false << 500 << 1500 << -1 << 1000;
    }

    void failsAtMostTheFirstCrossing()
    {
        QFETCH(int, service);
        QFETCH(int, posts);
        QFETCH(bool, getsBetween);
        QFETCH(int, gapFrom);
        QFETCH(int, gapTo);
        QFETCH(int, connections);
        QFETCH(int, roundTrip);
        ScopedManualClock clock;
        QRandomGenerator random(64);
        const std::function<qint64(int)> keeps[] = {
            [](int) { return qint64(1000); },
            [&random](int) { return qint64(150 + random.bounded(151)); },
            [](int) { return qint64(5000); },
            [&random](int) { return qint64(1500 + random.bounded(501)); },
        };
        const std::function<int(int)> states[] = {
            [](int n) { return std::max(1, 30 - n); },
            [](int) { return 0; },
            [](int) { return 5; },
            [](int) { return 5; },
        };
        ClosingService closing(clock.clock(), std::chrono::milliseconds(roundTrip), keeps[service], states[service]);
        HttpAccessManager manager;
        int failed = 0;
        const auto send = [&](bool post, int n) {
            const QString path = QStringLiteral("/%1/%2").arg(post ? QStringLiteral("post") : QStringLiteral("get")).arg(n);
            QNetworkRequest request(closing.url(path));
            std::unique_ptr<QNetworkReply> reply(post ? manager.post(request, QByteArray("x=1")) : manager.get(request));
            closing.serve(reply.get());
            QVERIFY2(reply->isFinished(), qPrintable(path));
            if (reply->error() != QNetworkReply::NoError) {
                QVERIFY2(post, qPrintable(path + QStringLiteral(": a GET is sent again")));
                ++failed;
            }
        };
        // The client hears each close the service sent during the wait before its next request.
        const auto wait = [&] {
            clock->advance(std::chrono::milliseconds(gapFrom + random.bounded(gapTo - gapFrom + 1)));
            QVERIFY(QTest::qWaitFor([&] { return manager.openConnections() == closing.open(); }, 20000));
        };
        int opened = 0;
        for (int i = 0; i < posts; ++i) {
            if (i > 0) {
                wait();
                if (getsBetween) {
                    send(false, i);
                    wait();
                }
            }
            send(true, i);
            if (i == 0 && service == 2) {
                clock->advance(400ms);
                closing.closeIdle();
                QVERIFY(QTest::qWaitFor([&] { return manager.openConnections() == 0; }, 20000));
                opened = closing.accepted();
            }
        }
        QVERIFY2(failed <= 1, qPrintable(QStringLiteral("%1 POSTs failed, %2 crossings").arg(failed).arg(closing.crossings())));
        // Each POST reached the service once, or failed without reaching it.
        int taken = 0;
        for (auto it = closing.taken().cbegin(); it != closing.taken().cend(); ++it) {
            if (it.key().startsWith("/post")) {
                QVERIFY2(it.value() == 1, it.key().constData());
                ++taken;
            }
        }
        QCOMPARE(taken, posts - failed);
        if (connections >= 0)
            QVERIFY2(closing.accepted() - opened <= connections,
                     qPrintable(QStringLiteral("%1 connections").arg(closing.accepted() - opened)));
    }
};

} // namespace

KORVANE_TEST_GUILESS_MAIN(TestPostWindow)
#include "tst_postwindow.moc"
