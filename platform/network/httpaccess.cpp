#include "httpaccess.h"
#include "httpreplyparser.h"

#include "platform/clock.h"
#include "platform/timer.h"

#include <QAbstractNetworkCache>
#include <QCoreApplication>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <cstring>
#include <memory>
#include <utility>

namespace {

// What one read from a connection takes at most: with the socket's own buffer of the same
// size, a head past the bound is seen before much more than the bound is in memory.
constexpr qint64 kReadChunk = 64 * 1024;
// Request bytes handed to a connection ahead of what it has sent.
constexpr qint64 kWriteAhead = 256 * 1024;
// How often a body handed to the kernel is looked at for what the service has taken.
constexpr std::chrono::milliseconds kAckPoll{500};
static_assert(HttpAccessManager::kMaxHeadBytes == HttpReplyParser::kMaxHeadBytes);

// Whether bytes the connection has received are not read yet, in its buffer or the kernel's:
// they belong to no reply that is coming, so the connection is out of step.
bool hasUnread(QAbstractSocket *socket)
{
    int queued = 0;
    if (::ioctl(int(socket->socketDescriptor()), FIONREAD, &queued) != 0)
        queued = 0;
    return socket->bytesAvailable() > 0 || queued > 0;
}

bool isIdempotent(const QByteArray &method)
{
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" || method == "OPTIONS";
}

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

QString connectionKey(const QUrl &url)
{
    return url.scheme() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(defaultPort(url));
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return connectionKey(a) == connectionKey(b);
}

// Headers about one connection, never copied from a caller nor kept in a cache.
bool isConnectionHeader(const QByteArray &name)
{
    static const QByteArrayList names{"connection", "keep-alive", "proxy-connection", "te", "trailer",
                                      "transfer-encoding", "upgrade", "host", "content-length", "expect"};
    return names.contains(name.toLower());
}

QNetworkReply::NetworkError errorForStatus(int status)
{
    switch (status) {
    case 400: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default: break;
    }
    if (status >= 500)
        return QNetworkReply::UnknownServerError;
    if (status >= 400)
        return QNetworkReply::UnknownContentError;
    return QNetworkReply::NoError;
}

QNetworkReply::NetworkError errorForSocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError: return QNetworkReply::SslHandshakeFailedError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

/// One request and its reply, over a connection it holds alone while it runs.
class HttpExchange final : public QNetworkReply
{
public:
    HttpExchange(HttpAccessManager *manager, QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                 QByteArray method, QByteArray body)
        : QNetworkReply(manager)
        , m_manager(manager)
        , m_method(std::move(method))
        , m_body(std::move(body))
        , m_headers(request.rawHeaderList())
        , m_request(request)
    {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        const int timeout = request.transferTimeout() > 0 ? request.transferTimeout() : manager->transferTimeout();
        if (timeout > 0) {
            m_transferTimeout = std::chrono::milliseconds(timeout);
            m_transferTimer = new Timer(this);
            connect(m_transferTimer, &Timer::timeout, this,
                    [this] { fail(OperationCanceledError, QStringLiteral("Operation canceled")); });
        }
        m_ackTimer = new Timer(this);
        connect(m_ackTimer, &Timer::timeout, this, &HttpExchange::reportUpload);
        // A reply given another parent outlives its manager: it ends then, as cancelled.
        connect(manager, &QObject::destroyed, this,
                [this] { fail(OperationCanceledError, QStringLiteral("Operation canceled")); });
        // Nothing is said before the caller has the reply in hand.
        QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
    }

    ~HttpExchange() override
    {
        m_done = true;
        if (m_manager && !m_manager->m_closing) {
            m_manager->withdraw(this);
            if (m_socket)
                m_manager->release(m_key, detach(), false);
        } else if (m_socket) {
            detach()->abort();
        }
    }

    QString key() const { return m_key; }

    void abort() override
    {
        fail(OperationCanceledError, QStringLiteral("Operation canceled"));
    }

    void close() override
    {
        abort();
        QNetworkReply::close();
    }

    bool isSequential() const override { return true; }

    qint64 bytesAvailable() const override
    {
        return m_buffer.size() - m_readPosition + QNetworkReply::bytesAvailable();
    }

    // The device is unbuffered: a line waiting in the reply's own buffer is only seen here.
    bool canReadLine() const override
    {
        return QNetworkReply::canReadLine() || m_buffer.indexOf('\n', m_readPosition) >= 0;
    }

    /// The manager hands over a connection: one kept from earlier (connected) or a new one.
    void useConnection(QAbstractSocket *socket)
    {
        m_socket = socket;
        m_reused = socket->state() == QAbstractSocket::ConnectedState;
        connect(socket, &QAbstractSocket::readyRead, this, &HttpExchange::readReply);
        connect(socket, &QAbstractSocket::bytesWritten, this, &HttpExchange::written);
        connect(socket, &QAbstractSocket::disconnected, this, &HttpExchange::connectionEnded);
        connect(socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::socketError);
        if (m_reused) {
            sendRequest();
            return;
        }
        auto *tls = qobject_cast<QSslSocket *>(socket);
        if (tls) {
            connect(tls, &QSslSocket::encrypted, this, &HttpExchange::sendRequest);
            tls->connectToHostEncrypted(url().host(), quint16(defaultPort(url())));
        } else {
            connect(socket, &QAbstractSocket::connected, this, &HttpExchange::sendRequest);
            socket->connectToHost(url().host(), quint16(defaultPort(url())));
        }
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_buffer.size() - m_readPosition));
        if (count <= 0)
            return m_done ? -1 : 0;
        std::memcpy(data, m_buffer.constData() + m_readPosition, size_t(count));
        m_readPosition += count;
        // Read bytes are let go once they are most of what is held.
        if (m_readPosition > 1024 * 1024 && m_readPosition * 2 > m_buffer.size()) {
            m_buffer.remove(0, m_readPosition);
            m_readPosition = 0;
        }
        return count;
    }

private:
    enum class Phase { Waiting, Head, Body, Done };
    using Framing = HttpReplyParser::Framing;

    void start()
    {
        if (m_done)
            return;
        if (!m_manager) {
            // Kept past its manager (given another parent): nothing is left to send it.
            fail(OperationCanceledError, QStringLiteral("Operation canceled"));
            return;
        }
        if (!url().isValid() || url().host().isEmpty()) {
            fail(ProtocolUnknownError, QStringLiteral("Invalid URL"));
            return;
        }
        if (loadFromCache())
            return;
        m_key = connectionKey(url());
        restartTransferTimer();
        m_phase = Phase::Waiting;
        m_manager->acquire(this);
    }

    QAbstractSocket *detach()
    {
        QAbstractSocket *socket = m_socket;
        m_socket = nullptr;
        if (socket)
            socket->disconnect(this);
        return socket;
    }

    void restartTransferTimer()
    {
        if (m_transferTimer && !m_done)
            m_transferTimer->start(m_transferTimeout, false);
    }

    QByteArray requestHead() const
    {
        QByteArray target = url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/'))
            target.prepend('/');
        QByteArray head = m_method + ' ' + target + " HTTP/1.1\r\n";
        QByteArray host = url().host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        if (url().port() != -1 && url().port() != (url().scheme() == QLatin1String("https") ? 443 : 80))
            host += ':' + QByteArray::number(url().port());
        head += "Host: " + host + "\r\n";
        bool agent = false;
        bool cookie = false;
        for (const QByteArray &name : m_headers) {
            if (isConnectionHeader(name))
                continue;
            agent = agent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
            cookie = cookie || name.compare("Cookie", Qt::CaseInsensitive) == 0;
            head += name + ": " + m_request.rawHeader(name) + "\r\n";
        }
        if (!agent)
            head += "User-Agent: " + QCoreApplication::applicationName().toUtf8() + '/'
                + QCoreApplication::applicationVersion().toUtf8() + "\r\n";
        if (!cookie && m_manager->cookieJar()
            && m_request.attribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Automatic).toInt()
                == QNetworkRequest::Automatic) {
            QByteArray cookies;
            for (const QNetworkCookie &c : m_manager->cookieJar()->cookiesForUrl(url()))
                cookies += (cookies.isEmpty() ? "" : "; ") + c.toRawForm(QNetworkCookie::NameAndValueOnly);
            if (!cookies.isEmpty())
                head += "Cookie: " + cookies + "\r\n";
        }
        if (!m_body.isEmpty() || !(m_method == "GET" || m_method == "HEAD" || m_method == "DELETE" || m_method == "OPTIONS"))
            head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
        head += "Connection: keep-alive\r\n\r\n";
        return head;
    }

    void sendRequest()
    {
        if (m_done || !m_socket)
            return;
        if (auto *tls = qobject_cast<QSslSocket *>(m_socket.data()))
            setAttribute(QNetworkRequest::ConnectionEncryptedAttribute, tls->isEncrypted());
        m_socket->setReadBufferSize(kReadChunk);
        m_phase = Phase::Head;
        m_parser.reset(m_method);
        const QByteArray head = requestHead();
        m_headOut = head.size();
        m_handed = 0;
        m_taken = 0;
        m_socket->write(head);
        writeMore();
        // A reply can come before the request is all out (a refusal of a large upload).
        readReply();
    }

    void writeMore()
    {
        while (m_socket && m_handed < m_body.size() && m_socket->bytesToWrite() < kWriteAhead) {
            const qint64 count = qMin<qint64>(kWriteAhead, m_body.size() - m_handed);
            m_socket->write(m_body.constData() + m_handed, count);
            m_handed += count;
        }
    }

    void written(qint64 bytes)
    {
        if (m_done)
            return;
        m_taken += bytes;
        restartTransferTimer();
        writeMore();
        QPointer<HttpExchange> self(this);
        reportUpload();
        if (!self || m_done)
            return;
        if (m_socket && m_uploaded < m_body.size() && !m_ackTimer->isValid())
            m_ackTimer->start(kAckPoll, true);
    }

    // Upload progress is what the service's side has acknowledged, not what the kernel took:
    // on a slow uplink several megabytes sit in the send buffer, and a body the service is
    // still reading must keep counting as moving.
    void reportUpload()
    {
        if (m_body.isEmpty() || !m_socket || m_phase != Phase::Head) {
            m_ackTimer->stop();
            return;
        }
        int queued = 0;
        if (::ioctl(int(m_socket->socketDescriptor()), SIOCOUTQ, &queued) != 0)
            queued = 0;
        const qint64 acknowledged = qBound<qint64>(0, m_taken - queued - m_headOut, m_body.size());
        if (acknowledged == m_body.size())
            m_ackTimer->stop();
        if (acknowledged <= m_uploaded)
            return;
        m_uploaded = acknowledged;
        restartTransferTimer();
        Q_EMIT uploadProgress(acknowledged, m_body.size());
    }

    bool uploadDone() const { return m_handed == m_body.size() && m_socket && m_socket->bytesToWrite() == 0; }

    void readReply()
    {
        QPointer<HttpExchange> self(this);
        while (self && !m_done && m_socket && (m_phase == Phase::Head || m_phase == Phase::Body)
               && m_socket->bytesAvailable() > 0) {
            // A reply says the request has been taken as far as the service wanted it.
            if (!m_replyStarted && m_phase == Phase::Head)
                reportUpload();
            if (!self || m_done || !m_socket)
                return;
            const QByteArray data = m_socket->read(kReadChunk);
            m_replyStarted = true;
            restartTransferTimer();
            consume(data);
        }
    }

    void consume(const QByteArray &data)
    {
        m_parser.feed(data);
        QPointer<HttpExchange> self(this);
        while (self && !m_done) {
            switch (m_parser.next()) {
            case HttpReplyParser::Event::NeedMore:
                return;
            case HttpReplyParser::Event::Head:
                if (!takeHead(m_parser.head()))
                    return;
                break;
            case HttpReplyParser::Event::Body:
                // The parser has moved on first: a reader may delete the reply when it hears of the data.
                deliver(m_parser.takeBody());
                break;
            case HttpReplyParser::Event::End:
                complete();
                return;
            case HttpReplyParser::Event::Error:
                fail(ProtocolFailure, m_parser.errorString());
                return;
            }
        }
    }

    // The head of a reply is whole: what it says for the connection, the cookie jar and redirects.
    bool takeHead(const HttpReplyParser::Head &head)
    {
        const int status = head.status;
        const auto value = [&head](const char *name) { return head.value(name); };
        const QByteArray connection = value("Connection").toLower();
        m_keepAlive = head.version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");

        if (m_manager->cookieJar()
            && m_request.attribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Automatic).toInt()
                == QNetworkRequest::Automatic) {
            const QByteArray cookies = value("Set-Cookie");
            if (!cookies.isEmpty())
                m_manager->cookieJar()->setCookiesFromUrl(QNetworkCookie::parseCookies(cookies), url());
        }

        m_total = head.length;
        if (head.framing == Framing::Close)
            m_keepAlive = false;

        if (followRedirect(status, value("Location")))
            return false;

        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, head.reason);
        setAttribute(QNetworkRequest::SourceIsFromCacheAttribute, false);
        setAttribute(QNetworkRequest::Http2WasUsedAttribute, false);
        for (const auto &[name, v] : head.headers)
            setRawHeader(name, v);
        m_phase = Phase::Body;
        QPointer<HttpExchange> self(this);
        Q_EMIT metaDataChanged();
        if (!self || m_done)
            return false;
        if (m_total >= 0) {
            Q_EMIT downloadProgress(0, m_total);
            if (!self || m_done)
                return false;
        }
        return true;
    }

    // Follows a redirect when the policy lets it; true when the exchange went on elsewhere
    // (or failed for it).
    bool followRedirect(int status, const QByteArray &location)
    {
        if (!(status == 301 || status == 302 || status == 303 || status == 307 || status == 308) || location.isEmpty())
            return false;
        const QUrl target = url().resolved(QUrl::fromEncoded(location));
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl::fromEncoded(location));
        const auto policy = QNetworkRequest::RedirectPolicy(
            m_request.attribute(QNetworkRequest::RedirectPolicyAttribute, m_manager->redirectPolicy()).toInt());
        if (policy == QNetworkRequest::ManualRedirectPolicy || policy == QNetworkRequest::UserVerifiedRedirectPolicy)
            return false;
        if (++m_redirects > m_request.maximumRedirectsAllowed()) {
            fail(TooManyRedirectsError, QStringLiteral("Too many redirects"));
            return true;
        }
        const bool web = target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https");
        if (!web || target.host().isEmpty()) {
            fail(ProtocolUnknownError, QStringLiteral("Redirect to an unsupported address"));
            return true;
        }
        const bool lessSafe = url().scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http");
        if ((policy == QNetworkRequest::SameOriginRedirectPolicy && !sameOrigin(url(), target))
            || (policy == QNetworkRequest::NoLessSafeRedirectPolicy && lessSafe)) {
            fail(InsecureRedirectError, QStringLiteral("Insecure redirect"));
            return true;
        }
        // The connection goes back only when nothing of this reply is left on it.
        const bool reusable = m_keepAlive && !m_parser.hasBytesLeft()
            && m_parser.head().framing == Framing::None && uploadDone();
        if (m_socket)
            m_manager->release(m_key, detach(), reusable);
        if (status == 303 || ((status == 301 || status == 302) && m_method == "POST")) {
            if (m_method != "HEAD")
                m_method = "GET";
            m_body.clear();
            m_request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        }
        if (!sameOrigin(url(), target)) {
            // What proves who the member is stays with the origin it was meant for.
            m_request.setRawHeader("Authorization", QByteArray());
            m_request.setRawHeader("Cookie", QByteArray());
        }
        m_headers = m_request.rawHeaderList();
        m_headers.removeIf([this](const QByteArray &name) { return m_request.rawHeader(name).isEmpty(); });
        m_phase = Phase::Waiting;
        m_replyStarted = false;
        m_reused = false;
        m_uploaded = 0;
        setUrl(target);
        QPointer<HttpExchange> self(this);
        Q_EMIT redirected(target);
        if (!self || m_done)
            return true;
        m_key = connectionKey(target);
        m_manager->acquire(this);
        return true;
    }

    void deliver(const QByteArray &data)
    {
        if (data.isEmpty())
            return;
        m_buffer.append(data);
        if (m_keepForCache)
            m_cacheCopy.append(data);
        m_received += data.size();
        QPointer<HttpExchange> self(this);
        Q_EMIT downloadProgress(m_received, m_total);
        if (!self || m_done)
            return;
        Q_EMIT readyRead();
    }

    void connectionEnded()
    {
        if (m_done || !m_socket)
            return;
        // Whatever came before the end is read first.
        readReply();
        if (m_done)
            return;
        if (m_phase == Phase::Body && m_parser.head().framing == Framing::Close) {
            complete();
            return;
        }
        if (m_phase == Phase::Head && !m_replyStarted && m_reused && !m_retried && isIdempotent(m_method)) {
            // A kept connection the service had closed meanwhile: once more, on a new one.
            m_retried = true;
            m_manager->release(m_key, detach(), false);
            m_phase = Phase::Waiting;
            m_uploaded = 0;
            m_manager->acquire(this);
            return;
        }
        fail(RemoteHostClosedError, QStringLiteral("Connection closed"));
    }

    void socketError(QAbstractSocket::SocketError error)
    {
        if (m_done || !m_socket)
            return;
        if (error == QAbstractSocket::RemoteHostClosedError)
            connectionEnded();
        else
            fail(errorForSocket(error), m_socket->errorString());
    }

    // Marks the exchange ended and stops its timers; false when it already was.
    bool end()
    {
        if (m_done)
            return false;
        m_done = true;
        m_phase = Phase::Done;
        m_ackTimer->stop();
        if (m_transferTimer)
            m_transferTimer->stop();
        return true;
    }

    void complete()
    {
        if (!end())
            return;
        if (m_socket) {
            const bool reusable = m_keepAlive && !m_parser.hasBytesLeft()
                && m_parser.head().framing != Framing::Close && uploadDone();
            if (m_manager)
                m_manager->release(m_key, detach(), reusable);
            else
                detach()->abort();
        }
        const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_keepForCache && status == 200)
            saveToCache();
        m_cacheCopy.clear();
        const NetworkError error = errorForStatus(status);
        if (error != NoError)
            setError(error, QStringLiteral("HTTP status %1").arg(status));
        finish(error);
    }

    void fail(NetworkError error, const QString &text)
    {
        if (!end())
            return;
        if (m_manager) {
            m_manager->withdraw(this);
            // Ending this reply ends its own connection, nothing else.
            if (m_socket)
                m_manager->release(m_key, detach(), false);
        } else if (m_socket) {
            detach()->abort();
        }
        m_cacheCopy.clear();
        setError(error, text);
        finish(error);
    }

    void finish(NetworkError error)
    {
        setFinished(true);
        QPointer<HttpExchange> self(this);
        if (error != NoError)
            Q_EMIT errorOccurred(error);
        if (!self)
            return;
        Q_EMIT readChannelFinished();
        if (!self)
            return;
        Q_EMIT finished();
    }

    // GET replies go through the manager's cache, when it has one.
    bool loadFromCache()
    {
        QAbstractNetworkCache *cache = m_manager->cache();
        if (!cache || m_method != "GET")
            return false;
        const auto control = QNetworkRequest::CacheLoadControl(
            m_request.attribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork).toInt());
        m_keepForCache = m_request.attribute(QNetworkRequest::CacheSaveControlAttribute, true).toBool();
        if (control == QNetworkRequest::AlwaysNetwork)
            return false;
        const QNetworkCacheMetaData meta = cache->metaData(url());
        const bool fresh = meta.isValid() && meta.expirationDate().isValid()
            && meta.expirationDate() > Clock::current()->now();
        const bool usable = meta.isValid() && (control != QNetworkRequest::PreferNetwork || fresh);
        std::unique_ptr<QIODevice> stored(usable ? cache->data(url()) : nullptr);
        if (!stored) {
            if (control != QNetworkRequest::AlwaysCache)
                return false;
            fail(ContentNotFoundError, QStringLiteral("Not in the cache"));
            return true;
        }
        m_keepForCache = false;
        const QNetworkCacheMetaData::AttributesMap attributes = meta.attributes();
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            setAttribute(it.key(), it.value());
        setAttribute(QNetworkRequest::SourceIsFromCacheAttribute, true);
        for (const auto &[name, v] : meta.rawHeaders())
            setRawHeader(name, v);
        const QByteArray body = stored->readAll();
        m_total = body.size();
        QPointer<HttpExchange> self(this);
        Q_EMIT metaDataChanged();
        if (!self || m_done)
            return true;
        deliver(body);
        if (self && !m_done)
            complete();
        return true;
    }

    void saveToCache()
    {
        QAbstractNetworkCache *cache = m_manager->cache();
        const QByteArray control = rawHeader("Cache-Control").toLower();
        if (!cache || control.contains("no-store"))
            return;
        QNetworkCacheMetaData meta;
        meta.setUrl(url());
        meta.setSaveToDisk(true);
        QNetworkCacheMetaData::RawHeaderList headers;
        for (const auto &pair : rawHeaderPairs())
            if (!isConnectionHeader(pair.first) && pair.first.compare("Set-Cookie", Qt::CaseInsensitive) != 0)
                headers.append(pair);
        meta.setRawHeaders(headers);
        meta.setLastModified(header(QNetworkRequest::LastModifiedHeader).toDateTime());
        const qsizetype maxAge = control.indexOf("max-age=");
        if (maxAge >= 0) {
            bool ok = false;
            const qint64 seconds = control.mid(maxAge + 8).split(',').first().trimmed().toLongLong(&ok);
            if (ok)
                meta.setExpirationDate(Clock::current()->now().addSecs(seconds));
        } else if (const QByteArray expires = rawHeader("Expires"); !expires.isEmpty()) {
            meta.setExpirationDate(QDateTime::fromString(QString::fromLatin1(expires), Qt::RFC2822Date));
        }
        meta.setAttributes({{QNetworkRequest::HttpStatusCodeAttribute, 200},
                            {QNetworkRequest::HttpReasonPhraseAttribute,
                             attribute(QNetworkRequest::HttpReasonPhraseAttribute)}});
        if (QIODevice *device = cache->prepare(meta)) {
            device->write(m_cacheCopy);
            cache->insert(device);
        }
    }

    QPointer<HttpAccessManager> m_manager;
    QByteArray m_method;
    QByteArray m_body;
    QList<QByteArray> m_headers;
    QNetworkRequest m_request;
    QString m_key;
    QPointer<QAbstractSocket> m_socket;
    Timer *m_transferTimer = nullptr;
    Timer *m_ackTimer = nullptr;
    std::chrono::milliseconds m_transferTimeout{0};

    Phase m_phase = Phase::Waiting;
    bool m_done = false;
    bool m_reused = false;
    bool m_retried = false;
    bool m_replyStarted = false;
    int m_redirects = 0;

    qint64 m_headOut = 0; // bytes of the request head
    qint64 m_handed = 0;  // body bytes handed to the connection
    qint64 m_taken = 0;   // request bytes the connection has sent
    qint64 m_uploaded = 0;

    HttpReplyParser m_parser;
    bool m_keepAlive = false;
    qint64 m_total = -1;
    qint64 m_received = 0;

    QByteArray m_buffer;
    qint64 m_readPosition = 0;
    bool m_keepForCache = false;
    QByteArray m_cacheCopy;
};

HttpAccessManager::HttpAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
}

HttpAccessManager::~HttpAccessManager()
{
    // Replies first, while the pool they give their connections back to still stands.
    m_closing = true;
    // Nothing waits for a connection any more: these replies are deleted just below, or,
    // given another parent, end when the manager is gone.
    for (Host &host : m_hosts)
        host.waiting.clear();
    const QList<QNetworkReply *> replies = findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(replies);
    // A kept connection says it ended as it is deleted: it is let go of first, so the pool
    // is not changed while it is walked.
    const QHash<QString, Host> hosts = std::exchange(m_hosts, {});
    for (const Host &host : hosts) {
        for (const Kept &kept : host.kept) {
            kept.socket->disconnect(this);
            delete kept.socket;
        }
    }
}

int HttpAccessManager::openConnections() const
{
    int count = 0;
    for (const Host &host : m_hosts)
        count += host.busy + int(host.kept.size());
    return count;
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

void HttpAccessManager::acquire(HttpExchange *exchange)
{
    if (m_closing)
        return;
    Host &host = m_hosts[exchange->key()];
    while (!host.kept.isEmpty()) {
        const Kept kept = host.kept.takeLast();
        kept.socket->disconnect(this);
        delete kept.timer;
        if (kept.socket->state() == QAbstractSocket::ConnectedState && !hasUnread(kept.socket)) {
            ++host.busy;
            exchange->useConnection(kept.socket);
            return;
        }
        kept.socket->abort();
        kept.socket->deleteLater();
    }
    host.waiting.append(exchange);
    connectNext(exchange->key());
}

void HttpAccessManager::connectNext(const QString &key)
{
    if (m_closing)
        return;
    Host &host = m_hosts[key];
    if (host.waiting.isEmpty() || host.busy + host.kept.size() >= kConnectionsPerHost)
        return;
    HttpExchange *exchange = host.waiting.takeFirst();
    ++host.busy;
    QAbstractSocket *socket = key.startsWith(QLatin1String("https:")) ? new QSslSocket(this) : new QTcpSocket(this);
    exchange->useConnection(socket);
}

void HttpAccessManager::release(const QString &key, QAbstractSocket *socket, bool reusable)
{
    if (!socket)
        return;
    if (m_closing) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    Host &host = m_hosts[key];
    --host.busy;
    if (reusable && socket->state() == QAbstractSocket::ConnectedState && !hasUnread(socket)) {
        if (!host.waiting.isEmpty()) {
            ++host.busy;
            host.waiting.takeFirst()->useConnection(socket);
            return;
        }
        auto *timer = new Timer(socket);
        host.kept.append({socket, timer});
        // A kept connection that hears anything, or ends, is of no further use.
        connect(socket, &QAbstractSocket::readyRead, this, [this, key, socket] { dropKept(key, socket); });
        connect(socket, &QAbstractSocket::disconnected, this, [this, key, socket] { dropKept(key, socket); });
        connect(timer, &Timer::timeout, this, [this, key, socket] { dropKept(key, socket); });
        timer->start(kKeptConnectionTime, false);
        return;
    }
    socket->abort();
    socket->deleteLater();
    connectNext(key);
}

void HttpAccessManager::dropKept(const QString &key, QAbstractSocket *socket)
{
    Host &host = m_hosts[key];
    for (qsizetype i = 0; i < host.kept.size(); ++i) {
        if (host.kept.at(i).socket == socket) {
            host.kept.removeAt(i);
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            connectNext(key);
            return;
        }
    }
}

void HttpAccessManager::withdraw(HttpExchange *exchange)
{
    auto host = m_hosts.find(exchange->key());
    if (host != m_hosts.end())
        host->waiting.removeAll(exchange);
}

#include "moc_httpaccess.cpp"
