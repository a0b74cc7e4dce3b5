#include "platform/network/httpaccess.h"

#include "support/finishedreply.h"
#include "support/loopbackserver.h"
#include "support/proxyenv.h"
#include "support/testcertificate.h"
#include "support/testmain.h"
#include "support/testproxy.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// The client trusts @p certificate for as long as this lives.
class TrustedCertificate
{
public:
    explicit TrustedCertificate(const QSslCertificate &certificate)
        : m_saved(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(m_saved); }
    TrustedCertificate(const TrustedCertificate &) = delete;
    TrustedCertificate &operator=(const TrustedCertificate &) = delete;

private:
    QSslConfiguration m_saved;
};

// Answers each request with the path it was asked for.
void echoPath(QTcpSocket *socket, const QByteArray &head, int)
{
    socket->write(LoopbackServer::reply("{\"path\":\"" + LoopbackServer::path(head) + "\"}"));
}

// A service's address by a name only the test proxy resolves (to 127.0.0.1): a request
// that reaches it went through the proxy.
QUrl origin(const QString &scheme, const LoopbackServer &server, const QString &path,
            const QString &host = QStringLiteral("origin.test"))
{
    return QUrl(QStringLiteral("%1://%2:%3%4").arg(scheme, host).arg(server.serverPort()).arg(path));
}

} // namespace

/// Requests through an organisation's proxy as the system names it: http asked of the proxy
/// in forward form, https tunnelled with CONNECT to the service's own certificate, the
/// exceptions of no_proxy, and each refusal reported as the proxy's.
class TestHttpProxy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void forwardForm()
    {
        LoopbackServer service(echoPath);
        TestProxy proxy;
        const ProxyEnv env(proxy.address("walker:s3cret"), {}, {});
        HttpAccessManager manager;
        const QUrl url = origin(QStringLiteral("http"), service, QStringLiteral("/a?b=1"));
        const auto got = finishedReply(manager.get(QNetworkRequest(url)));
        QCOMPARE(got->error(), QNetworkReply::NoError);
        QCOMPARE(got->readAll(), QByteArray("{\"path\":\"/a?b=1\"}"));

        QNetworkRequest form(origin(QStringLiteral("http"), service, QStringLiteral("/form")));
        form.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        const auto posted = finishedReply(manager.post(form, QByteArray("name=x")));
        QCOMPARE(posted->error(), QNetworkReply::NoError);
        QCOMPARE(service.bodyBytesRead(), 6);

        const QByteArray authority = "origin.test:" + QByteArray::number(service.serverPort());
        QCOMPARE(proxy.heads().size(), 2);
        const QByteArray head = proxy.heads().at(0);
        QVERIFY2(head.startsWith("GET http://" + authority + "/a?b=1 HTTP/1.1\r\n"), head.constData());
        QVERIFY(head.contains("\r\nHost: " + authority + "\r\n"));
        QVERIFY(head.contains("\r\nProxy-Authorization: Basic d2Fsa2VyOnMzY3JldA==\r\n"));
        QVERIFY(proxy.heads().at(1).startsWith("POST http://" + authority + "/form HTTP/1.1\r\n"));
        QVERIFY(service.heads().at(1).startsWith("POST /form HTTP/1.1\r\n"));
        // The connection to the proxy is kept for the next request.
        QCOMPARE(proxy.accepted(), 1);
    }

    void httpsThroughConnect_data()
    {
        QTest::addColumn<QString>("certifiedName");
        QTest::addColumn<int>("error");
        QTest::newRow("the service's certificate") << QStringLiteral("origin.test") << int(QNetworkReply::NoError);
        QTest::newRow("a certificate for another name")
            << QStringLiteral("proxy.test") << int(QNetworkReply::SslHandshakeFailedError);
    }

    // Only https_proxy set: every https request went direct and failed "Host not found".
    void httpsThroughConnect()
    {
        QFETCH(QString, certifiedName);
        QFETCH(int, error);
        const TestCertificate certificate = TestCertificate::make(certifiedName);
        QVERIFY(!certificate.certificate.isNull() && !certificate.key.isNull());
        const TrustedCertificate trusted(certificate.certificate);
        LoopbackServer service(echoPath);
        service.useTls(certificate);
        TestProxy proxy;
        const ProxyEnv env({}, proxy.address(), {});
        HttpAccessManager manager;
        const QUrl url = origin(QStringLiteral("https"), service, QStringLiteral("/t"));
        for (int i = 0; i < (error == QNetworkReply::NoError ? 2 : 1); ++i) {
            const auto got = finishedReply(manager.get(QNetworkRequest(url)));
            QCOMPARE(int(got->error()), error);
            if (error != QNetworkReply::NoError)
                break;
            QCOMPARE(got->readAll(), QByteArray("{\"path\":\"/t\"}"));
            QVERIFY(got->attribute(QNetworkRequest::ConnectionEncryptedAttribute).toBool());
        }
        const QByteArray authority = "origin.test:" + QByteArray::number(service.serverPort());
        QCOMPARE(proxy.heads().size(), 1); // one tunnel, kept for the second request
        QVERIFY(proxy.heads().at(0).startsWith("CONNECT " + authority + " HTTP/1.1\r\n"));
        if (error == QNetworkReply::NoError) {
            QCOMPARE(service.heads().size(), 2);
            QVERIFY(service.heads().at(0).startsWith("GET /t HTTP/1.1\r\n"));
            QVERIFY(service.heads().at(0).contains("\r\nHost: " + authority + "\r\n"));
        }
    }

    void noProxyHonoured()
    {
        LoopbackServer service(echoPath);
        TestProxy proxy;
        const ProxyEnv env(proxy.address(), proxy.address(), "localhost,.direct.test");
        HttpAccessManager manager;
        // Asked directly, a name nobody but the proxy knows is not found.
        const auto direct = finishedReply(
            manager.get(QNetworkRequest(origin(QStringLiteral("http"), service, QStringLiteral("/d"),
                                               QStringLiteral("origin.direct.test")))));
        QCOMPARE(direct->error(), QNetworkReply::HostNotFoundError);
        QCOMPARE(proxy.accepted(), 0);
        const auto proxied = finishedReply(manager.get(QNetworkRequest(origin(QStringLiteral("http"), service, QStringLiteral("/p")))));
        QCOMPARE(proxied->error(), QNetworkReply::NoError);
        QCOMPARE(proxy.heads().size(), 1);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("status"); // 0: nothing listens where the proxy should be
        QTest::addColumn<int>("error");
        using R = QNetworkReply;
        const QString http = QStringLiteral("http");
        const QString https = QStringLiteral("https");
        QTest::newRow("https: 407") << https << 407 << int(R::ProxyAuthenticationRequiredError);
        QTest::newRow("https: 403") << https << 403 << int(R::ProxyConnectionRefusedError);
        QTest::newRow("https: 502") << https << 502 << int(R::UnknownProxyError);
        QTest::newRow("https: no proxy there") << https << 0 << int(R::ProxyConnectionRefusedError);
        QTest::newRow("http: 407") << http << 407 << int(R::ProxyAuthenticationRequiredError);
        QTest::newRow("http: no proxy there") << http << 0 << int(R::ProxyConnectionRefusedError);
    }

    void refusals()
    {
        QFETCH(QString, scheme);
        QFETCH(int, status);
        QFETCH(int, error);
        LoopbackServer service(echoPath);
        TestProxy proxy;
        const QByteArray address = proxy.address();
        if (status == 0)
            proxy.close();
        proxy.refuseWith(status);
        const ProxyEnv env(address, address, {});
        HttpAccessManager manager;
        const auto got = finishedReply(manager.get(QNetworkRequest(origin(scheme, service, QStringLiteral("/r")))));
        QCOMPARE(int(got->error()), error);
        QCOMPARE(proxy.heads().size(), status == 0 ? 0 : 1);
        QCOMPARE(service.accepted(), 0);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestHttpProxy)
#include "tst_httpproxy.moc"
