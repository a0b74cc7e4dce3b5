/*
 * Decides how a request reaches its service (directly, handed whole to an HTTP proxy, or through a
 * proxy's tunnel) and answers what follows from that choice. choose() fixes the kind and the proxy
 * once; the other methods only read them, so the pool key, the socket's set-up, the request line,
 * the credentials and the error codes agree with each other.
 */
#include "proxyroute.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QUrl>

namespace {

bool isHttps(const QUrl &url)
{
    // QUrl keeps schemes in lower case, so an exact comparison is enough.
    return url.scheme() == QLatin1String("https");
}

} // namespace

ProxyRoute ProxyRoute::choose(const QNetworkAccessManager &manager, const QUrl &url)
{
    const QNetworkProxyQuery query(url);
    QList<QNetworkProxy> proxies;
    // A factory comes first, then a proxy set on the manager, then the application's own setting.
    // DefaultProxy means that none was set on the manager, and a factory with no answer means a
    // direct connection.
    if (QNetworkProxyFactory *factory = manager.proxyFactory()) {
        proxies = factory->queryProxy(query);
        if (proxies.isEmpty())
            proxies.append(QNetworkProxy(QNetworkProxy::NoProxy));
    } else if (manager.proxy().type() != QNetworkProxy::DefaultProxy) {
        proxies.append(manager.proxy());
    } else {
        proxies = QNetworkProxyFactory::proxyForQuery(query);
    }
    ProxyRoute route;
    route.m_kind = Kind::None;
    // The first one that can carry the request, as the network manager took it: an HTTP proxy
    // is asked for http addresses whole, and tunnels what it cannot see (https).
    for (const QNetworkProxy &proxy : std::as_const(proxies)) {
        const bool http = proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy;
        // For an https address, a proxy that can cache but not tunnel is passed over and the next
        // is tried. An HTTP proxy that can only tunnel carries http addresses through its tunnel
        // too. If no entry fits, the kind stays None.
        if (proxy.type() == QNetworkProxy::NoProxy) {
            route.m_kind = Kind::Direct;
        } else if (http && !isHttps(url) && proxy.capabilities().testFlag(QNetworkProxy::CachingCapability)) {
            route.m_kind = Kind::Forward;
        } else if ((http || proxy.type() == QNetworkProxy::Socks5Proxy)
                   && proxy.capabilities().testFlag(QNetworkProxy::TunnelingCapability)) {
            route.m_kind = Kind::Through;
        } else {
            continue;
        }
        route.m_proxy = route.m_kind == Kind::Direct ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy;
        break;
    }
    return route;
}

QString ProxyRoute::keySuffix() const
{
    if (m_kind == Kind::Direct || m_kind == Kind::None)
        return {};
    QUrl key;
    key.setScheme(m_kind == Kind::Forward                          ? QStringLiteral("forward")
                      : m_proxy.type() == QNetworkProxy::Socks5Proxy ? QStringLiteral("socks")
                                                                     : QStringLiteral("tunnel"));
    key.setUserName(m_proxy.user());
    // Connections opened with other credentials are not shared; the password itself is not kept.
    if (!m_proxy.password().isEmpty())
        key.setPassword(QString::fromLatin1(
            QCryptographicHash::hash(m_proxy.password().toUtf8(), QCryptographicHash::Sha256).toHex().left(16)));
    key.setHost(m_proxy.hostName());
    key.setPort(m_proxy.port());
    return QLatin1String(" via ") + key.toString(QUrl::FullyEncoded);
}

void ProxyRoute::open(QAbstractSocket *socket, const QUrl &url, QNetworkAccessManager *manager) const
{
    // Always said, so Qt's own default for sockets (http_proxy for every scheme) never applies.
    socket->setProxy(m_kind == Kind::Through ? m_proxy : QNetworkProxy(QNetworkProxy::NoProxy));
    if (m_kind == Kind::Through && manager)
        QObject::connect(socket, &QAbstractSocket::proxyAuthenticationRequired, manager,
                         &QNetworkAccessManager::proxyAuthenticationRequired);
    const auto port = quint16(url.port(isHttps(url) ? 443 : 80));
    // Through a tunnel the TLS peer is still the service: its name is what is checked.
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        tls->connectToHostEncrypted(url.host(), port);
    else if (m_kind == Kind::Forward)
        socket->connectToHost(m_proxy.hostName(), m_proxy.port());
    else
        socket->connectToHost(url.host(), port);
}

QByteArray ProxyRoute::requestTarget(const QUrl &url) const
{
    if (m_kind == Kind::Forward) {
        QUrl whole = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        if (whole.path().isEmpty())
            whole.setPath(QStringLiteral("/"));
        return whole.toEncoded();
    }
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    return target;
}

QByteArray ProxyRoute::proxyAuthorization() const
{
    // Empty when there is nothing to send: no user name, or a route where the request's head is
    // not meant for a proxy.
    if (m_kind != Kind::Forward || m_proxy.user().isEmpty())
        return {};
    // User "u" with password "p" gives "Basic dTpw", the Base64 form of "u:p".
    return "Basic " + (m_proxy.user() + QLatin1Char(':') + m_proxy.password()).toUtf8().toBase64();
}

QNetworkReply::NetworkError ProxyRoute::errorFor(QAbstractSocket::SocketError error) const
{
    // On a forward route the host connected to is the proxy, so a refusal, an unknown name or a
    // timeout is the proxy's. On a tunnel the socket has separate codes for proxy trouble, and the
    // plain ones keep their plain meaning.
    const bool forward = m_kind == Kind::Forward;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return forward ? QNetworkReply::ProxyConnectionRefusedError : QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return forward ? QNetworkReply::ProxyNotFoundError : QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return forward ? QNetworkReply::ProxyTimeoutError : QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError: return QNetworkReply::SslHandshakeFailedError;
    // How the socket reports a proxy's 403 to CONNECT.
    case QAbstractSocket::SocketAccessError:
        return m_kind == Kind::Through ? QNetworkReply::ProxyConnectionRefusedError : QNetworkReply::UnknownNetworkError;
    case QAbstractSocket::ProxyAuthenticationRequiredError: return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError: return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyConnectionTimeoutError: return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyProtocolError: return QNetworkReply::UnknownProxyError;
    // Any other socket error, a connection closed by the peer included, has no closer match here.
    default: return QNetworkReply::UnknownNetworkError;
    }
}
