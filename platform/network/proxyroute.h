#pragma once

#include <QNetworkProxy>
#include <QNetworkReply>

class QAbstractSocket;
class QNetworkAccessManager;
class QUrl;

/// The way a request reaches its service: directly, to an HTTP proxy that is asked for the
/// whole address ("forward form", for http), or through a proxy the connection itself
/// passes (a CONNECT tunnel for https, or SOCKS).
///
/// The proxy is chosen as the network manager always did: the manager's own proxy factory
/// or proxy when one is set, else the application's, which by default is the system's:
/// per scheme from http_proxy and https_proxy, with no_proxy honoured and loopback
/// addresses never proxied.
class ProxyRoute final
{
public:
    enum class Kind {
        Direct,
        Forward, ///< http to an HTTP proxy: absolute address as the request target
        Through, ///< the socket goes through the proxy: CONNECT or SOCKS
        None,    ///< no proxy offered is one this client can use
    };

    /// The route for @p url through @p manager's proxy settings.
    static ProxyRoute choose(const QNetworkAccessManager &manager, const QUrl &url);

    Kind kind() const { return m_kind; }
    const QNetworkProxy &proxy() const { return m_proxy; }

    /// What tells connections of this route from others to the same service, appended to the
    /// pool's key: empty for a direct route, else the proxy (and whose credentials).
    QString keySuffix() const;
    /// Connects @p socket (a QSslSocket for https) to what this route reaches first; a proxy's
    /// request for credentials goes to @p manager's proxyAuthenticationRequired.
    void open(QAbstractSocket *socket, const QUrl &url, QNetworkAccessManager *manager) const;
    /// The request line's target: the whole address in forward form, else path and query.
    QByteArray requestTarget(const QUrl &url) const;
    /// The "Proxy-Authorization" value a forward request carries; empty without credentials.
    QByteArray proxyAuthorization() const;
    /// A connection's failure as the reply reports it: a proxy's refusal, or failing to reach
    /// the proxy itself, is a proxy error.
    QNetworkReply::NetworkError errorFor(QAbstractSocket::SocketError error) const;

private:
    Kind m_kind = Kind::Direct;
    QNetworkProxy m_proxy{QNetworkProxy::NoProxy};
};
