/*
 * Checks which route ProxyRoute::choose() gives a URL, and what that route then yields: its kind,
 * proxy address, connection key, request target, credentials and error codes. The tests share one
 * path: settings go into the environment or onto a QNetworkAccessManager, choose() reads them for
 * one URL, and the returned route is compared. Settings have to be in place before choose() is
 * called. Two of the tests are table-driven, with rows that pair an input with the kind and result
 * expected of it.
 */
#include "platform/network/proxyroute.h"

#include "support/proxyenv.h"
#include "support/testmain.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QTest>
#include <QUrl>

namespace {

using Kind = ProxyRoute::Kind;

// Offers the same proxies in the same order whatever is asked. The query is ignored, so an https
// request is offered proxies that cannot serve it, and picking among them is left entirely to
// ProxyRoute.
class FixedFactory final : public QNetworkProxyFactory
{
public:
    explicit FixedFactory(QList<QNetworkProxy> proxies)
        : m_proxies(std::move(proxies))
    {
    }
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &) override { return m_proxies; }

private:
    QList<QNetworkProxy> m_proxies;
};

// Gives "host:port" for the two kinds that use a proxy, such as "own.example:8080", and an empty
// string for any other kind. Rows that expect no proxy can therefore compare against QString()
// without reading a proxy address from the route.
QString where(const ProxyRoute &route)
{
    if (route.kind() != Kind::Forward && route.kind() != Kind::Through)
        return {};
    return route.proxy().hostName() + QLatin1Char(':') + QString::number(route.proxy().port());
}

} // namespace

// Lets Kind travel through QVariant, which QTest's addColumn and QFETCH need. It has to stand at
// global scope and ahead of the first use of Kind as a column type.
Q_DECLARE_METATYPE(ProxyRoute::Kind)

/// Which proxy a request takes and how: the system's per scheme with its exceptions, the
/// manager's own settings first, and what the route puts on the wire.
class TestProxyRoute : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Empty bytes in the first three columns stand for a setting that is not made. The http and
    // https proxies differ in host and port, so a route that took the wrong scheme's proxy shows
    // up in the last column.
    void systemChoice_data()
    {
        QTest::addColumn<QByteArray>("http");
        QTest::addColumn<QByteArray>("https");
        QTest::addColumn<QByteArray>("noProxy");
        QTest::addColumn<QString>("url");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("proxy");

        const QByteArray http = "http://web-proxy.corp.example:3128";
        const QByteArray https = "http://tls-proxy.corp.example:8443";
        const QString webProxy = QStringLiteral("web-proxy.corp.example:3128");
        const QString tlsProxy = QStringLiteral("tls-proxy.corp.example:8443");
        QTest::newRow("no proxy set") << QByteArray() << QByteArray() << QByteArray()
                                      << QStringLiteral("https://api.example/x") << Kind::Direct << QString();
        QTest::newRow("http asks its proxy for the whole address")
            << http << https << QByteArray() << QStringLiteral("http://api.example/x") << Kind::Forward << webProxy;
        QTest::newRow("https tunnels through its own proxy")
            << http << https << QByteArray() << QStringLiteral("https://api.example/x") << Kind::Through << tlsProxy;
        QTest::newRow("only https_proxy: https uses it")
            << QByteArray() << https << QByteArray() << QStringLiteral("https://api.example/x") << Kind::Through
            << tlsProxy;
        // The https proxy is no fallback for http: with the same settings as the row before, only
        // the URL's scheme changes, and the route turns from Through to Direct.
        QTest::newRow("only https_proxy: http goes direct")
            << QByteArray() << https << QByteArray() << QStringLiteral("http://api.example/x") << Kind::Direct
            << QString();
        // The entry with a leading dot matches as a suffix: intranet.corp.example ends in
        // .corp.example, so it goes direct although an https proxy is set.
        QTest::newRow("no_proxy by domain") << http << https << QByteArray("localhost,.corp.example")
                                            << QStringLiteral("https://intranet.corp.example/x") << Kind::Direct
                                            << QString();
        QTest::newRow("no_proxy leaves other hosts")
            << http << https << QByteArray("localhost,.corp.example") << QStringLiteral("https://api.example/x")
            << Kind::Through << tlsProxy;
        // The exception list is empty here and an http proxy is set, so the direct route comes
        // from the loopback address itself.
        QTest::newRow("loopback is never proxied")
            << http << https << QByteArray() << QStringLiteral("http://127.0.0.1:8080/x") << Kind::Direct << QString();
    }

    void systemChoice()
    {
        QFETCH(QByteArray, http);
        QFETCH(QByteArray, https);
        QFETCH(QByteArray, noProxy);
        QFETCH(QString, url);
        QFETCH(Kind, kind);
        QFETCH(QString, proxy);
        // Made before choose() runs, so that the row's settings are the ones the choice finds.
        const ProxyEnv env(http, https, noProxy);
        QNetworkAccessManager manager;
        const ProxyRoute route = ProxyRoute::choose(manager, QUrl(url));
        QCOMPARE(route.kind(), kind);
        QCOMPARE(where(route), proxy);
    }

    // A proxy or factory set on the manager is taken before the system's.
    void managerSettingsWin()
    {
        // System proxies are set for both schemes so that there is something to override: were the
        // manager's settings passed over, the addresses below would be those of web-proxy or
        // tls-proxy.
        const ProxyEnv env("http://web-proxy.corp.example:3128", "http://tls-proxy.corp.example:8443", {});
        const QUrl http(QStringLiteral("http://api.example/x"));
        const QUrl https(QStringLiteral("https://api.example/x"));
        QNetworkAccessManager manager;

        // An explicit NoProxy counts as an answer, not as a setting left open, so https goes
        // direct even though the environment names a proxy for it.
        manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QCOMPARE(ProxyRoute::choose(manager, https).kind(), Kind::Direct);

        // One HTTP proxy serves both schemes, but differently: http is forwarded, https is
        // tunnelled.
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("own.example"), 8080));
        QCOMPARE(where(ProxyRoute::choose(manager, http)), QStringLiteral("own.example:8080"));
        QCOMPARE(ProxyRoute::choose(manager, http).kind(), Kind::Forward);
        QCOMPARE(ProxyRoute::choose(manager, https).kind(), Kind::Through);

        // A caching proxy cannot tunnel: https takes the next one offered.
        manager.setProxyFactory(new FixedFactory({QNetworkProxy(QNetworkProxy::HttpCachingProxy, QStringLiteral("cache.example"), 80),
                                                  QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("socks.example"), 1080)}));
        QCOMPARE(where(ProxyRoute::choose(manager, http)), QStringLiteral("cache.example:80"));
        QCOMPARE(ProxyRoute::choose(manager, http).kind(), Kind::Forward);
        QCOMPARE(where(ProxyRoute::choose(manager, https)), QStringLiteral("socks.example:1080"));
        QCOMPARE(ProxyRoute::choose(manager, https).kind(), Kind::Through);

        // The manager owns each factory it is given, so none is deleted here. With only a caching
        // proxy on offer, https gets None rather than Direct: a request that was meant for a proxy
        // does not quietly go around it.
        manager.setProxyFactory(new FixedFactory({QNetworkProxy(QNetworkProxy::HttpCachingProxy, QStringLiteral("cache.example"), 80)}));
        QCOMPARE(ProxyRoute::choose(manager, https).kind(), Kind::None);
        // An empty offer differs from an unusable one: with no proxy named at all, the route is
        // Direct.
        manager.setProxyFactory(new FixedFactory({}));
        QCOMPARE(ProxyRoute::choose(manager, https).kind(), Kind::Direct);
    }

    // Connections are shared only among requests that take the same proxy as the same user.
    void poolKeys()
    {
        const QUrl http(QStringLiteral("http://api.example/x"));
        const QUrl https(QStringLiteral("https://api.example/x"));
        QNetworkAccessManager manager;
        // Each call replaces the proxy on the one shared manager, so a key depends only on the
        // arguments of its own call.
        const auto keyFor = [&manager](const QUrl &url, const QNetworkProxy &proxy) {
            manager.setProxy(proxy);
            return ProxyRoute::choose(manager, url).keySuffix();
        };
        QNetworkProxy proxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.example"), 3128);
        QCOMPARE(keyFor(http, QNetworkProxy(QNetworkProxy::NoProxy)), QString());
        const QString forward = keyFor(http, proxy);
        QVERIFY(forward.contains(QLatin1String("proxy.example:3128")));
        // Same proxy, different scheme: a forwarded connection and a tunnel must not share a key,
        // as a tunnel leads to one service only.
        QVERIFY(keyFor(https, proxy) != forward);
        QVERIFY(keyFor(http, QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.example"), 3129)) != forward);
        proxy.setUser(QStringLiteral("walker"));
        proxy.setPassword(QStringLiteral("secret-one"));
        const QString walker = keyFor(http, proxy);
        QVERIFY(walker != forward);
        // The key must change with the password but not show it: the old password is absent from
        // the text, yet the next check wants a different key once it is "secret-two".
        QVERIFY(!walker.contains(QLatin1String("secret-one")));
        proxy.setPassword(QStringLiteral("secret-two"));
        QVERIFY(keyFor(http, proxy) != walker);
    }

    void wireForm()
    {
        QNetworkAccessManager manager;
        const QUrl url(QStringLiteral("http://member:pw@api.example:8080/a/b?c=1&d=%20#top"));
        // Without a proxy the target is path and query only. The user info and the "#top" fragment
        // are dropped, and %20 stays encoded as it was.
        QCOMPARE(ProxyRoute::choose(manager, url).requestTarget(url), QByteArray("/a/b?c=1&d=%20"));
        QCOMPARE(ProxyRoute::choose(manager, url).proxyAuthorization(), QByteArray());

        QNetworkProxy proxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.example"), 3128);
        manager.setProxy(proxy);
        const ProxyRoute forward = ProxyRoute::choose(manager, url);
        // A forwarding proxy needs the whole address, so scheme, host and port 8080 are added,
        // still without "member:pw@".
        QCOMPARE(forward.requestTarget(url), QByteArray("http://api.example:8080/a/b?c=1&d=%20"));
        const QUrl bare(QStringLiteral("http://api.example"));
        // An empty path is sent as "/".
        QCOMPARE(forward.requestTarget(bare), QByteArray("http://api.example/"));
        QCOMPARE(forward.proxyAuthorization(), QByteArray());

        proxy.setUser(QStringLiteral("walker"));
        proxy.setPassword(QStringLiteral("s3cret"));
        // The manager keeps its own copy of the proxy, so the user and password only take effect
        // once it is set again.
        manager.setProxy(proxy);
        // The part after "Basic " is the Base64 form of "walker:s3cret".
        QCOMPARE(ProxyRoute::choose(manager, url).proxyAuthorization(), QByteArray("Basic d2Fsa2VyOnMzY3JldA=="));
        // Through a tunnel the proxy's credentials are the socket's business, never the service's.
        const QUrl https(QStringLiteral("https://api.example/a"));
        QCOMPARE(ProxyRoute::choose(manager, https).proxyAuthorization(), QByteArray());
        QCOMPARE(ProxyRoute::choose(manager, https).requestTarget(https), QByteArray("/a"));
    }

    // Both error enums are stored as int and cast back in errors().
    void errors_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("socketError");
        QTest::addColumn<int>("replyError");
        using S = QAbstractSocket;
        using R = QNetworkReply;
        QTest::newRow("direct: refused") << Kind::Direct << int(S::ConnectionRefusedError) << int(R::ConnectionRefusedError);
        QTest::newRow("direct: no such host") << Kind::Direct << int(S::HostNotFoundError) << int(R::HostNotFoundError);
        // On a forward route the socket connects to the proxy, so the same refusal that names the
        // service on a direct route has to name the proxy here.
        QTest::newRow("forward: the proxy refused")
            << Kind::Forward << int(S::ConnectionRefusedError) << int(R::ProxyConnectionRefusedError);
        QTest::newRow("forward: no such proxy") << Kind::Forward << int(S::HostNotFoundError) << int(R::ProxyNotFoundError);
        QTest::newRow("tunnel: 407") << Kind::Through << int(S::ProxyAuthenticationRequiredError)
                                     << int(R::ProxyAuthenticationRequiredError);
        QTest::newRow("tunnel: 403") << Kind::Through << int(S::SocketAccessError) << int(R::ProxyConnectionRefusedError);
        QTest::newRow("tunnel: refused") << Kind::Through << int(S::ProxyConnectionRefusedError)
                                         << int(R::ProxyConnectionRefusedError);
        QTest::newRow("tunnel: 502") << Kind::Through << int(S::ProxyProtocolError) << int(R::UnknownProxyError);
        QTest::newRow("tunnel: closed") << Kind::Through << int(S::ProxyConnectionClosedError)
                                        << int(R::ProxyConnectionClosedError);
        QTest::newRow("tunnel: no such proxy") << Kind::Through << int(S::ProxyNotFoundError) << int(R::ProxyNotFoundError);
        // A failed handshake is not turned into a proxy error, even on a tunnel.
        QTest::newRow("tunnel: TLS") << Kind::Through << int(S::SslHandshakeFailedError) << int(R::SslHandshakeFailedError);
    }

    void errors()
    {
        QFETCH(Kind, kind);
        QFETCH(int, socketError);
        QFETCH(int, replyError);
        QNetworkAccessManager manager;
        if (kind != Kind::Direct)
            manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.example"), 3128));
        // The scheme alone decides between Through and Forward, as both use the same proxy. The
        // kind is compared before the error, so a row cannot pass on a route other than the one it
        // names.
        const QUrl url(kind == Kind::Through ? QStringLiteral("https://api.example/") : QStringLiteral("http://api.example/"));
        const ProxyRoute route = ProxyRoute::choose(manager, url);
        QCOMPARE(route.kind(), kind);
        QCOMPARE(int(route.errorFor(QAbstractSocket::SocketError(socketError))), replyError);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestProxyRoute)
#include "tst_proxyroute.moc"
