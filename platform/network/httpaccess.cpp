#include "httpaccess.h"

#include "connectionpool.h"
#include "cookiejar.h"
#include "httpexchange.h"

#include <QNetworkReply>

HttpAccessManager::HttpAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
    , m_pool(new ConnectionPool(this))
{
    // Every caller gets a jar that stays bounded whatever a service sends; one a caller
    // sets instead is its own choice.
    setCookieJar(new BoundedCookieJar(this));
}

HttpAccessManager::~HttpAccessManager()
{
    // Replies first, while the pool they give their connections back to still stands.
    // Nothing waits for a connection any more: these replies are deleted just below, or,
    // given another parent, end when the manager is gone.
    m_pool->beginClosing();
    const QList<QNetworkReply *> replies = findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(replies);
    // Kept connections, those of replies still running elsewhere, and those let go of
    // earlier and not deleted yet.
    m_pool->closeAll();
}

int HttpAccessManager::openConnections() const
{
    return m_pool->openConnections();
}

QByteArray HttpAccessManager::takeBody(QNetworkReply *reply)
{
    if (auto *exchange = dynamic_cast<HttpExchange *>(reply))
        return exchange->takeBody();
    QByteArray body;
    const qint64 available = reply->bytesAvailable();
    body.reserve(available + kBodyReadAhead);
    body.resize(available);
    body.resize(qMax<qint64>(0, reply->read(body.data(), body.size())));
    // What the reply did not count ahead (a device that cannot tell) still comes.
    const QByteArray rest = reply->readAll();
    if (!rest.isEmpty())
        body.append(rest);
    return body;
}

QNetworkReply *HttpAccessManager::createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData)
{
    const QString scheme = request.url().scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    QByteArray method;
    switch (op) {
    case HeadOperation: method = "HEAD"; break;
    case GetOperation: method = "GET"; break;
    case PutOperation: method = "PUT"; break;
    case PostOperation: method = "POST"; break;
    case DeleteOperation: method = "DELETE"; break;
    case CustomOperation: method = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray(); break;
    case UnknownOperation: break;
    }
    // Bodies are held in memory by every caller: taken whole, so a redirect can send them on.
    const QByteArray body = outgoingData ? outgoingData->readAll() : QByteArray();
    return new HttpExchange(this, op, request, method, body);
}

#include "moc_httpaccess.cpp"
