#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

/// A small HTTP proxy on 127.0.0.1, as an organisation's is met: it tunnels CONNECT and
/// passes requests asked in forward form ("GET http://host:port/path") on in origin form.
/// Either goes to 127.0.0.1 at the port asked for, whatever the host's name, so a test can
/// use a name only the proxy "knows". It records every request head it takes, and can
/// refuse them all with a status instead.
class TestProxy final : public QTcpServer
{
public:
    TestProxy();

    /// What the proxy variables take: "http://127.0.0.1:<port>", with @p userInfo
    /// ("user:password") when given.
    QByteArray address(const QByteArray &userInfo = {}) const;
    /// Answers every request from now on with @p status (407, 403, 502, ...); 0 passes them on.
    void refuseWith(int status) { m_refusal = status; }
    /// The request heads taken, in order: CONNECT lines and forward-form requests.
    QList<QByteArray> heads() const { return m_heads; }
    /// Connections accepted from clients so far.
    int accepted() const { return m_accepted; }

private:
    struct Link;
    void serve(QTcpSocket *client);
    void take(QTcpSocket *client, Link &link);
    void refuse(QTcpSocket *client);
    QTcpSocket *openUpstream(QTcpSocket *client, quint16 port);

    QList<QByteArray> m_heads;
    int m_accepted = 0;
    int m_refusal = 0;
};
