#include "support/manualclock.h"
#include "platform/network/connectionpool.h"

#include "support/loopbackserver.h"
#include "support/testmain.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// What an exchange does with the connection it is handed: opens a new one to the service.
class Opener final : public ConnectionPool::Client
{
public:
    Opener(const QUrl &service, bool idempotent)
        : m_service(service)
        , m_idempotent(idempotent)
    {
    }

    QString poolKey() const override
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_service.port());
    }
    bool idempotent() const override { return m_idempotent; }
    void useConnection(QAbstractSocket *socket) override
    {
        m_socket = socket;
        m_kept = socket->state() == QAbstractSocket::ConnectedState;
        if (!m_kept)
            socket->connectToHost(QHostAddress::LocalHost, quint16(m_service.port()));
    }

    QAbstractSocket *socket() const { return m_socket; }
    /// Whether it was handed a kept connection.
    bool kept() const { return m_kept; }

private:
    QUrl m_service;
    bool m_idempotent;
    QPointer<QAbstractSocket> m_socket;
    bool m_kept = false;
};

} // namespace

/// The pool alone, with clients that open what they are handed: how many connections a
/// service gets, and which kept connection is handed on.
class TestConnectionPool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A connection given back is kept for the next request, unless it has reported an error:
    // a TLS close_notify that came in the same read as the reply's end leaves the socket
    // connected, with nothing to read, but in error. (A wait that timed out stands in here
    // for it: an error on a socket that stays connected.)
    void keptOnlyWithoutAnError_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("clean") << false;
        QTest::newRow("reported an error") << true;
    }

    void keptOnlyWithoutAnError()
    {
        QFETCH(bool, error);
        LoopbackServer service;
        ConnectionPool pool;
        Opener first(service.url(QString()), false);
        pool.acquire(&first);
        QVERIFY(first.socket());
        QTRY_COMPARE(first.socket()->state(), QAbstractSocket::ConnectedState);
        if (error) {
            QVERIFY(!first.socket()->waitForReadyRead(1));
            QCOMPARE(first.socket()->state(), QAbstractSocket::ConnectedState);
        }
        QAbstractSocket *used = first.socket();
        pool.release(first.poolKey(), used, true);
        QCOMPARE(pool.openConnections(), error ? 0 : 1);

        Opener second(service.url(QString()), false);
        pool.acquire(&second);
        QCOMPARE(second.socket() == used, !error);
        QTRY_COMPARE(service.accepted(), error ? 2 : 1);
    }

    // Six connections to a service at most: the seventh request waits, and takes the first
    // one given back.
    void sixToAService()
    {
        LoopbackServer service;
        ConnectionPool pool;
        std::vector<std::unique_ptr<Opener>> clients;
        for (int i = 0; i <= ConnectionPool::kConnectionsPerHost; ++i) {
            clients.push_back(std::make_unique<Opener>(service.url(QString()), true));
            pool.acquire(clients.back().get());
        }
        QCOMPARE(pool.openConnections(), ConnectionPool::kConnectionsPerHost);
        QVERIFY(!clients.back()->socket());
        QTRY_COMPARE(service.accepted(), ConnectionPool::kConnectionsPerHost);
        QTRY_COMPARE(clients.front()->socket()->state(), QAbstractSocket::ConnectedState);
        QAbstractSocket *freed = clients.front()->socket();
        pool.release(clients.front()->poolKey(), freed, true);
        QCOMPARE(clients.back()->socket(), freed);
        QCOMPARE(pool.openConnections(), ConnectionPool::kConnectionsPerHost);
        QCOMPARE(service.accepted(), ConnectionPool::kConnectionsPerHost);
    }

    // How long a kept connection may carry a request that must never be sent twice, as the
    // pool learns it from the service, in virtual time (the window: the service's idle time,
    // else a second, less the round trip and a margin). Steps: "post new", "post kept" and
    // "get kept" hand out a connection and expect a new or a kept one, then give it back
    // answered; "crossed": a POST takes the kept connection, and the service's close crosses
    // it; "close": the service closes its idle connections, heard at once (until then it keeps
    // them all open, and a kept one open past what a close taught disproves it); "wait MS" moves the
    // clocks; "jump": the wall clock alone is set an hour forward; "states S" and "rtt MS": the
    // replies from now on state S seconds, and come MS after their request.
    void learntWindow_data()
    {
        QTest::addColumn<QStringList>("steps");
        const auto steps = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(',')); };
        // A balancer in front closes after a second; the service behind it states 30 s.
        QTest::newRow("a POST crossing the close teaches it")
            << steps("states 30,post new,wait 900,crossed,post new,wait 900,post new,wait 600,post kept");
        QTest::newRow("idle ages on the monotonic clock")
            << steps("post new,wait 300,jump,post kept,wait 2000,close,post new,wait 1700,post kept,wait 1900,post new");
        // A path that slows counts at once; the slow trip counts until three quicker ones came after it.
        QTest::newRow("the latest round trips count")
            << steps("states 5,rtt 2,post new,wait 100,post kept,rtt 1000,wait 100,post kept,wait 3800,post new,"
                     "rtt 2,wait 100,post kept,wait 100,post kept,wait 100,post kept,wait 3800,post kept");
        QTest::newRow("a close just after the reply teaches nothing")
            << steps("post new,wait 50,close,post new,wait 700,post kept");
        QTest::newRow("a close seen is kept")
            << steps("states 30,post new,wait 3000,close,wait 600000,post new,wait 2900,post new");
        QTest::newRow("the same stated time keeps a close")
            << steps("states 30,post new,wait 3000,close,post new,wait 2900,post new");
        // A stated time lowers the window; above a close seen it raises nothing.
        QTest::newRow("a new stated time keeps a close")
            << steps("states 30,post new,wait 3000,close,states 20,post new,wait 2900,post new,"
                     "states 2,get kept,wait 1800,post new,wait 1700,post kept");
        // A service that closes after a second while each reply states a time of its own.
        QTest::newRow("a close outlives stated times that change")
            << steps("states 30,post new,wait 900,crossed,states 29,post new,wait 600,post kept,states 28,wait 800,"
                     "post new,close,states 27,post new,wait 600,get kept,wait 800,post new");
        // It closed a connection idle for 140 ms when the request left (up to 200 ms by its own
        // count, the round trip added): no POST takes a kept connection after it, the GETs do.
        QTest::newRow("a crossing under a quarter second teaches")
            << steps("rtt 60,post new,wait 100,post kept,wait 140,crossed,post new,wait 20,post new,wait 20,get kept,"
                     "wait 20,post new,wait 30,get kept,wait 20,post new");
        // A POST on a connection idle 1.2 s crossed the close of a service 1 s away: it may
        // close as early as 1.2 s, so a POST 0.9 s after a reply takes a new connection.
        QTest::newRow("a crossing on a slow path teaches its idle age")
            << steps("states 5,rtt 1000,post new,wait 1200,crossed,post new,wait 900,post new");
        // A reload ends connections 400 ms idle. A kept one open at 600 ms proves nothing yet (it
        // may be closing); open at 700 ms, past the close by the margin, it disproves it at once.
        QTest::newRow("a connection found open past a close disproves it at once")
            << steps("states 5,post new,wait 400,close,post new,wait 600,post new,wait 100,post kept,wait 1000,post kept");
        // A reload ends idle connections at once; the service keeps 5 s again after it.
        QTest::newRow("the latest closes count")
            << steps("post new,wait 1000,close,post new,wait 5000,close,post new,wait 5000,close,post new,wait 5000,close,"
                     "post new,wait 4000,post kept");
        QTest::newRow("a connection kept open longer disproves a close")
            << steps("states 5,post new,wait 1000,close,post new,wait 3000,get kept,wait 2900,post kept");
    }

    void learntWindow()
    {
        QFETCH(QStringList, steps);
        ScopedManualClock clock;
        LoopbackServer service;
        ConnectionPool pool;
        ConnectionPool::Learnt answered;
        answered.reply = ConnectionPool::Learnt::Reply::Started;
        int opened = 0;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString step = QStringLiteral("step %1, %2").arg(i + 1).arg(steps.at(i));
            const QStringList words = steps.at(i).split(QLatin1Char(' '));
            const QString what = words.at(0);
            const int figure = words.value(1).toInt();
            if (what == QLatin1String("wait")) {
                clock->advance(std::chrono::milliseconds(figure));
            } else if (what == QLatin1String("jump")) {
                clock->setNow(clock->now().addSecs(3600));
            } else if (what == QLatin1String("states")) {
                answered.statedIdle = std::chrono::seconds(figure);
            } else if (what == QLatin1String("rtt")) {
                answered.roundTrip = std::chrono::milliseconds(figure);
            } else if (what == QLatin1String("close")) {
                // Every connection the service has accepted, it closes.
                QTRY_COMPARE_WITH_TIMEOUT(service.accepted(), opened, 20000);
                const QList<QTcpSocket *> ends = service.findChildren<QTcpSocket *>();
                for (QTcpSocket *end : ends)
                    end->disconnectFromHost();
                QTRY_COMPARE_WITH_TIMEOUT(pool.openConnections(), 0, 20000);
            } else {
                Opener client(service.url(QString()), what == QLatin1String("get"));
                pool.acquire(&client);
                QVERIFY2(client.socket(), qPrintable(step));
                QVERIFY2(client.kept() == (what == QLatin1String("crossed") || words.value(1) == QLatin1String("kept")),
                         qPrintable(step));
                opened += client.kept() ? 0 : 1;
                QTRY_COMPARE_WITH_TIMEOUT(client.socket()->state(), QAbstractSocket::ConnectedState, 20000);
                ConnectionPool::Learnt crossed;
                crossed.reply = ConnectionPool::Learnt::Reply::Closed;
                const bool answer = what != QLatin1String("crossed");
                pool.release(client.poolKey(), client.socket(), answer, answer ? answered : crossed);
            }
        }
    }
};

KORVANE_TEST_GUILESS_MAIN(TestConnectionPool)
#include "tst_connectionpool.moc"
