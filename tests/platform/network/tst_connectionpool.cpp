#include "platform/network/connectionpool.h"

#include "support/loopbackserver.h"

#include <QAbstractSocket>
#include <QPointer>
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
        if (socket->state() != QAbstractSocket::ConnectedState)
            socket->connectToHost(QHostAddress::LocalHost, quint16(m_service.port()));
    }

    QAbstractSocket *socket() const { return m_socket; }

private:
    QUrl m_service;
    bool m_idempotent;
    QPointer<QAbstractSocket> m_socket;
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
};

QTEST_GUILESS_MAIN(TestConnectionPool)
#include "tst_connectionpool.moc"
