#include "platform/network/connectionreuse.h"
#include "support/testmain.h"

#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

#include <array>

using namespace std::chrono_literals;
using Peer = ConnectionReuse::Peer;

Q_DECLARE_METATYPE(ConnectionReuse::Peer)
Q_DECLARE_METATYPE(std::chrono::milliseconds)


/// Whether a kept connection may carry the next request: what its descriptor holds, and how
/// fresh it must be for a request that is never sent twice, from what the service states
/// and does.
class TestConnectionReuse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void peek_data()
    {
        QTest::addColumn<QByteArray>("sent"); // by the service before the look
        QTest::addColumn<bool>("closed");     // the service closed its side after sending
        QTest::addColumn<Peer>("peer");
        QTest::newRow("open and silent") << QByteArray() << false << Peer::Silent;
        // The bare FIN of a service ending an idle connection.
        QTest::newRow("closed by the service") << QByteArray() << true << Peer::Closed;
        QTest::newRow("bytes nobody asked for") << QByteArray("HTTP/1.1 408") << false << Peer::Unread;
        QTest::newRow("bytes, then closed") << QByteArray("x") << true << Peer::Unread;
    }

    void peek()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, closed);
        QFETCH(Peer, peer);
        std::array<int, 2> ends{};
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()), 0);
        const int ours = ends[0];
        const int service = ends[1];
        if (!sent.isEmpty())
            QCOMPARE(::write(service, sent.constData(), size_t(sent.size())), ssize_t(sent.size()));
        if (closed)
            ::shutdown(service, SHUT_WR);
        QCOMPARE(ConnectionReuse::peek(ours), peer);
        // Looking takes nothing: the bytes are still there for whoever reads next.
        QCOMPARE(ConnectionReuse::peek(ours), peer);
        QByteArray read(sent.size() + 1, '\0');
        QCOMPARE(::recv(ours, read.data(), size_t(read.size()), MSG_DONTWAIT), sent.isEmpty() && !closed ? -1 : ssize_t(sent.size()));
        ::close(ours);
        ::close(service);
    }

    // A descriptor that is no connection at all is never used.
    void peekNoConnection()
    {
        QCOMPARE(ConnectionReuse::peek(-1), Peer::Closed);
        std::array<int, 2> pipe{};
        QCOMPARE(::pipe(pipe.data()), 0);
        QCOMPARE(ConnectionReuse::peek(pipe[0]), Peer::Closed);
        ::close(pipe[0]);
        ::close(pipe[1]);
    }

    void mayCarry_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("idle");
        QTest::addColumn<bool>("idempotent");
        QTest::addColumn<bool>("carries");
        const std::chrono::milliseconds window = 4s;
        QTest::newRow("GET, just used") << 0ms << true << true;
        QTest::newRow("GET, idle long") << std::chrono::milliseconds(29s) << true << true;
        QTest::newRow("POST, just used") << 0ms << false << true;
        QTest::newRow("POST, a moment inside its window") << window - 1ms << false << true;
        QTest::newRow("POST, at the window's end") << window << false << false;
        QTest::newRow("GET, clock set back") << -5ms << true << false;
    }

    void mayCarry()
    {
        QFETCH(std::chrono::milliseconds, idle);
        QFETCH(bool, idempotent);
        QFETCH(bool, carries);
        QCOMPARE(ConnectionReuse::mayCarry(idle, 4s, idempotent), carries);
    }

    void statedIdle_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<qint64>("seconds"); // -1: states none
        QTest::newRow("timeout and max") << QByteArray("timeout=5, max=1000") << qint64(5);
        QTest::newRow("max first, spaces, capitals") << QByteArray("max=99 , Timeout = 15") << qint64(15);
        QTest::newRow("none") << QByteArray() << qint64(-1);
        QTest::newRow("max only") << QByteArray("max=100") << qint64(-1);
        QTest::newRow("not a number") << QByteArray("timeout=soon") << qint64(-1);
        QTest::newRow("below zero") << QByteArray("timeout=-3") << qint64(-1);
        QTest::newRow("zero") << QByteArray("timeout=0") << qint64(0);
        // Two lines, a proxy's and the service's, joined: the shorter holds.
        QTest::newRow("two lines") << QByteArray("timeout=30, max=100, timeout=1") << qint64(1);
    }

    void statedIdle()
    {
        QFETCH(QByteArray, field);
        QFETCH(qint64, seconds);
        const auto idle = ConnectionReuse::statedIdle(field);
        QCOMPARE(idle.has_value(), seconds >= 0);
        if (idle)
            QCOMPARE(*idle, std::chrono::milliseconds(std::chrono::seconds(seconds)));
    }

    // The window of a request that must never be sent twice: what the service states, else
    // what it was seen doing, else a second; less the round trip and the margin.
    void window_data()
    {
        QTest::addColumn<qint64>("stated");     // ms, -1: nothing stated
        QTest::addColumn<QList<qint64>>("seen"); // ms idle at each close seen
        QTest::addColumn<qint64>("roundTrip");  // ms
        QTest::addColumn<qint64>("window");     // ms
        const qint64 margin = ConnectionReuse::kMargin.count();
        const qint64 assumed = ConnectionReuse::kAssumedIdle.count();
        QTest::newRow("nothing known, on loopback") << qint64(-1) << QList<qint64>() << qint64(0) << assumed - margin;
        // The second a service was assumed to keep its connections, behind a phone's round trip.
        QTest::newRow("nothing known, 200 ms away")
            << qint64(-1) << QList<qint64>() << qint64(200) << assumed - 200 - margin;
        QTest::newRow("states 5 s") << qint64(5000) << QList<qint64>() << qint64(200) << 5000 - 200 - margin;
        QTest::newRow("seen closing at 5 s, then at 4 s")
            << qint64(-1) << QList<qint64>{5000, 4000, 4500} << qint64(0) << 4000 - margin;
        // A balancer in front of a service that states more closes sooner.
        QTest::newRow("states 15 s, seen closing at 5 s")
            << qint64(15000) << QList<qint64>{5000} << qint64(100) << 5000 - 100 - margin;
        QTest::newRow("states 0: none") << qint64(0) << QList<qint64>() << qint64(0) << -margin;
    }

    void window()
    {
        QFETCH(qint64, stated);
        QFETCH(QList<qint64>, seen);
        QFETCH(qint64, roundTrip);
        QFETCH(qint64, window);
        const QString service = QStringLiteral("https://api.example.invalid:443");
        const QString other = QStringLiteral("http://pictures.example.invalid:80");
        ConnectionReuse reuse;
        reuse.seenClosing(other, 400ms);
        if (stated >= 0)
            reuse.stated(service, std::chrono::milliseconds(stated));
        for (const qint64 idle : seen)
            reuse.seenClosing(service, std::chrono::milliseconds(idle));
        QCOMPARE(reuse.window(service, std::chrono::milliseconds(roundTrip)).count(), window);
        // What one service does says nothing of another.
        QCOMPARE(reuse.window(other, 0ms), 400ms - ConnectionReuse::kMargin);
    }

    // A POST on a connection idle 1.2 s met the close of a service 1 s away. The service may
    // have closed as early as 1.2 s (its own count, up to 2.2 s, is the latest), so the next
    // POST on that path takes no kept connection, whatever closes come after; a connection
    // seen open past 1.2 s proves nothing until it is open past 2.2 s and the margin.
    void aCrossingTeachesItsIdleAgeAndOnlyALongerOpenDisprovesIt()
    {
        const QString service = QStringLiteral("https://api.example.invalid:443");
        ConnectionReuse reuse;
        reuse.stated(service, 5s);
        reuse.crossed(service, 1200ms, 1000ms);
        QCOMPARE(reuse.seenIdle(service).value_or(0ms).count(), 1200);
        QCOMPARE(reuse.window(service, 1000ms).count(), 1200 - 1000 - ConnectionReuse::kMargin.count());
        // Closes heard later, and late (the main thread busy), do not push the crossing out.
        for (int i = 0; i < ConnectionReuse::kClosesKept + 1; ++i)
            reuse.seenClosing(service, 1900ms);
        QCOMPARE(reuse.seenIdle(service).value_or(0ms).count(), 1200);
        QVERIFY(!reuse.seenOpen(service, 2000ms));
        QCOMPARE(reuse.seenIdle(service).value_or(0ms).count(), 1200);
        QVERIFY(reuse.seenOpen(service, 2200ms + ConnectionReuse::kMargin));
        QCOMPARE(reuse.window(service, 1000ms).count(), 5000 - 1000 - ConnectionReuse::kMargin.count());
    }

    // The table of services is bounded: a new service past the bound pushes out the one used
    // longest ago, and the one used lately keeps what was learnt of it.
    void servicesUsedLatelyAreKept()
    {
        const auto service = [](int i) { return QStringLiteral("https://s%1.example.invalid:443").arg(i); };
        const QString busy = QStringLiteral("https://api.example.invalid:443");
        ConnectionReuse reuse;
        reuse.seenClosing(busy, 3s);
        for (int i = 0; i < 3 * ConnectionReuse::kMaxServices; ++i) {
            reuse.stated(service(i), 5s);
            QCOMPARE(reuse.window(busy, 0ms), 3s - ConnectionReuse::kMargin);
        }
        QCOMPARE(reuse.window(service(3 * ConnectionReuse::kMaxServices - 1), 0ms), 5s - ConnectionReuse::kMargin);
        // The first of the others went long ago, and with it its stated time.
        QCOMPARE(reuse.window(service(0), 0ms), ConnectionReuse::kAssumedIdle - ConnectionReuse::kMargin);
    }
};

KORVANE_TEST_APPLESS_MAIN(TestConnectionReuse)
#include "tst_connectionreuse.moc"
