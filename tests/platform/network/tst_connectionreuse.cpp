#include "platform/network/connectionreuse.h"

#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

#include <array>

using namespace std::chrono_literals;
using Peer = ConnectionReuse::Peer;

Q_DECLARE_METATYPE(ConnectionReuse::Peer)
Q_DECLARE_METATYPE(std::chrono::milliseconds)

/// Whether a kept connection may carry the next request: what its descriptor holds, and how
/// fresh it must be for a request that is never sent twice.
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
        QTest::newRow("GET, just used") << 0ms << true << true;
        QTest::newRow("GET, idle long") << std::chrono::milliseconds(29s) << true << true;
        QTest::newRow("POST, just used") << 0ms << false << true;
        QTest::newRow("POST, a moment before the bound") << ConnectionReuse::kFreshForOnce - 1ms << false << true;
        QTest::newRow("POST, at the bound") << ConnectionReuse::kFreshForOnce << false << false;
        // The sequence: 1.7 s waiting, then 0.6 s with the main thread busy.
        QTest::newRow("POST, idle 2.3 s") << 2300ms << false << false;
        QTest::newRow("GET, clock set back") << -5ms << true << false;
    }

    void mayCarry()
    {
        QFETCH(std::chrono::milliseconds, idle);
        QFETCH(bool, idempotent);
        QFETCH(bool, carries);
        QCOMPARE(ConnectionReuse::mayCarry(idle, idempotent), carries);
    }
};

QTEST_APPLESS_MAIN(TestConnectionReuse)
#include "tst_connectionreuse.moc"
