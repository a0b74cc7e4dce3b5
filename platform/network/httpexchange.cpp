#include "httpexchange.h"

#include "connectionreuse.h"
#include "contentdecoder.h"
#include "httpaccess.h"
#include "httpcache.h"
#include "requestdefaults.h"

#include "platform/clock.h"
#include "platform/mainqueue.h"
#include "platform/timer.h"

#include <QAbstractNetworkCache>
#include <QCoreApplication>
#include <QLocale>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSslSocket>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <cstring>
#include <limits>
#include <utility>

namespace {

// A decoded body past this size that is more than kMaxInflation times the compressed bytes
// it came from is a bomb: a real reply of JSON or a page inflates a tenth of that.
constexpr qint64 kInflationFloor = 4 * 1024 * 1024;
constexpr qint64 kMaxInflation = 100;

// What one read from a connection takes at most: with the socket's own buffer of the same
// size, a head past the bound is seen before much more than the bound is in memory.
constexpr qint64 kReadChunk = 64 * 1024;
// What one turn of the event loop reads of a reply: its readers' work on each piece stays
// well under a frame's worth of the UI thread.
constexpr qint64 kReadPerTurn = 16 * kReadChunk;
// The most a body's stated length reserves ahead: untouched pages of a reservation take no
// memory, and a larger body grows its buffer past it as it comes.
constexpr qint64 kMaxReservedBody = 32 * 1024 * 1024;
// Request bytes handed to a connection ahead of what it has sent.
constexpr qint64 kWriteAhead = 256 * 1024;
// How often a body handed to the kernel is looked at for what the service has taken.
constexpr std::chrono::milliseconds kAckPoll{500};
static_assert(HttpAccessManager::kMaxHeadBytes == HttpReplyParser::kMaxHeadBytes);

// Methods that change what an address names: its stored reply no longer holds.
bool isUnsafe(const QByteArray &method)
{
    return method != "GET" && method != "HEAD" && method != "OPTIONS" && method != "TRACE";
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

} // namespace

HttpExchange::HttpExchange(HttpAccessManager *manager, QNetworkAccessManager::Operation operation, const QNetworkRequest &request, QByteArray method, QByteArray body)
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

HttpExchange::~HttpExchange()
{
    m_done = true;
    letGo();
}

void HttpExchange::abort()
{
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void HttpExchange::close()
{
    abort();
    QNetworkReply::close();
}

qint64 HttpExchange::bytesAvailable() const
{
    return m_buffer.size() - m_readPosition + QNetworkReply::bytesAvailable();
}

bool HttpExchange::canReadLine() const
{
    return QNetworkReply::canReadLine() || m_buffer.indexOf('\n', m_readPosition) >= 0;
}

void HttpExchange::useConnection(QAbstractSocket *socket)
{
    m_socket = socket;
    m_reused = socket->state() == QAbstractSocket::ConnectedState;
    // The time a request may take starts now, not while it waited for a connection.
    restartTransferTimer();
    const auto handle = [this, socket](void (HttpExchange::*handler)()) {
        return [this, socket, handler] {
            ConnectionPool::InUse use(&m_manager->pool(), socket);
            (this->*handler)();
        };
    };
    connect(socket, &QAbstractSocket::readyRead, this, handle(&HttpExchange::readReply));
    connect(socket, &QAbstractSocket::bytesWritten, this, [this, socket](qint64 bytes) {
        ConnectionPool::InUse use(&m_manager->pool(), socket);
        written(bytes);
    });
    connect(socket, &QAbstractSocket::disconnected, this, handle(&HttpExchange::connectionEnded));
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        ConnectionPool::InUse use(&m_manager->pool(), socket);
        socketError(error);
    });
    if (m_reused) {
        sendRequest();
        return;
    }
    // Said once the pool is done with the handing over: a caller's slot may end the reply.
    QMetaObject::invokeMethod(
        this, [this] {
            if (!m_done && m_phase == Phase::Waiting)
                Q_EMIT socketStartedConnecting();
        },
        Qt::QueuedConnection);
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        connect(tls, &QSslSocket::encrypted, this, handle(&HttpExchange::sendRequest));
    else
        connect(socket, &QAbstractSocket::connected, this, handle(&HttpExchange::sendRequest));
    m_route.open(socket, url(), m_manager);
}

qint64 HttpExchange::readData(char *data, qint64 maxSize)
{
    const qint64 count = qMin(maxSize, qint64(m_buffer.size() - m_readPosition));
    if (count <= 0)
        return m_done ? -1 : 0;
    std::memcpy(data, m_buffer.constData() + m_readPosition, size_t(count));
    m_readPosition += count;
    // Read bytes are let go once they are most of what is held; once the reader has taken
    // all, the room stays for what comes next.
    if (m_readPosition == m_buffer.size()) {
        m_buffer.resize(0);
        m_readPosition = 0;
    } else if (m_readPosition > 1024 * 1024 && m_readPosition * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_readPosition);
        m_readPosition = 0;
    }
    return count;
}

QByteArray HttpExchange::takeBody()
{
    QByteArray body;
    if (QNetworkReply::bytesAvailable() > 0) {
        // Bytes the device itself holds (peeked or put back) come first: read in order.
        const qint64 available = bytesAvailable();
        body.reserve(available + HttpAccessManager::kBodyReadAhead);
        body.resize(available);
        body.resize(qMax<qint64>(0, read(body.data(), body.size())));
        ++m_bodyAllocations;
        return body;
    }
    if (m_readPosition == 0) {
        body = std::exchange(m_buffer, QByteArray());
    } else {
        const qsizetype rest = m_buffer.size() - m_readPosition;
        body.reserve(rest + HttpAccessManager::kBodyReadAhead);
        body.append(m_buffer.constData() + m_readPosition, rest);
        m_buffer = QByteArray();
        ++m_bodyAllocations;
    }
    m_readPosition = 0;
    return body;
}

void HttpExchange::start()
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
    dropStored();
    if (loadFromCache())
        return;
    if (!chooseRoute())
        return;
    beginAttempt();
    m_manager->pool().acquire(this);
}

void HttpExchange::beginAttempt()
{
    m_phase = Phase::Waiting;
    m_reused = false;
    m_replyStarted = false;
    m_requestSent = false;
    m_headOut = 0;
    m_handed = 0;
    m_taken = 0;
    m_uploaded = 0;
    m_keepAlive = false;
    m_sentAt = -1;
    m_roundTrip.reset();
    m_statedIdle.reset();
    m_parser.reset(m_method);
    // No time runs while the exchange waits: it starts again with the next connection.
    m_ackTimer->stop();
    if (m_transferTimer)
        m_transferTimer->stop();
}

void HttpExchange::letGo()
{
    cancelStoring();
    if (m_manager) {
        m_manager->pool().withdraw(this);
        if (m_socket)
            m_manager->pool().release(m_key, detach(), false);
    } else if (m_socket) {
        detach()->abort();
    }
}

QAbstractSocket *HttpExchange::detach()
{
    QAbstractSocket *socket = m_socket;
    m_socket = nullptr;
    if (socket)
        socket->disconnect(this);
    return socket;
}

void HttpExchange::restartTransferTimer()
{
    if (m_transferTimer && !m_done)
        m_transferTimer->start(m_transferTimeout, false);
}

QByteArray HttpExchange::requestHead() const
{
    QByteArray head = m_method + ' ' + m_route.requestTarget(url()) + " HTTP/1.1\r\n";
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
    head += defaultFields();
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

bool HttpExchange::chooseRoute()
{
    m_route = ProxyRoute::choose(*m_manager, url());
    if (m_route.kind() == ProxyRoute::Kind::None) {
        fail(ProxyNotFoundError, QStringLiteral("No suitable proxy found"));
        return false;
    }
    m_key = connectionKey(url()) + m_route.keySuffix();
    return true;
}

QByteArray HttpExchange::defaultFields() const
{
    QByteArray fields;
    if (!m_request.hasRawHeader("Accept-Encoding"))
        fields += QByteArray("Accept-Encoding: ") + ContentDecoder::kAcceptEncoding + "\r\n";
    if (!m_request.hasRawHeader("Accept-Language"))
        fields += "Accept-Language: " + acceptLanguage(QLocale::system()) + "\r\n";
    if (const QByteArray credentials = m_route.proxyAuthorization(); !credentials.isEmpty())
        fields += "Proxy-Authorization: " + credentials + "\r\n";
    return fields;
}

void HttpExchange::startDecoding(const QByteArray &encoding)
{
    const bool asked = !m_request.hasRawHeader("Accept-Encoding");
    m_decoder = asked && m_parser.head().framing != Framing::None ? ContentDecoder::forEncoding(encoding) : nullptr;
    if (!m_decoder)
        return;
    m_decoder->setInflationBound(kInflationFloor, kMaxInflation);
    setRawHeader("Content-Length", QByteArray());
    m_total = -1;
}

void HttpExchange::sendRequest()
{
    if (m_done || !m_socket)
        return;
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket.data()))
        setAttribute(QNetworkRequest::ConnectionEncryptedAttribute, tls->isEncrypted());
    m_socket->setReadBufferSize(kReadChunk);
    m_phase = Phase::Head;
    const QByteArray head = requestHead();
    m_headOut = head.size();
    m_socket->write(head);
    writeMore();
    // A reply can come before the request is all out (a refusal of a large upload).
    readReply();
}

void HttpExchange::writeMore()
{
    while (m_socket && m_handed < m_body.size() && m_socket->bytesToWrite() < kWriteAhead) {
        const qint64 count = qMin<qint64>(kWriteAhead, m_body.size() - m_handed);
        m_socket->write(m_body.constData() + m_handed, count);
        m_handed += count;
    }
}

void HttpExchange::written(qint64 bytes)
{
    if (m_done)
        return;
    m_taken += bytes;
    restartTransferTimer();
    writeMore();
    if (m_sentAt < 0 && m_taken >= m_headOut + m_body.size())
        m_sentAt = Clock::current()->monotonicMSecs();
    QPointer<HttpExchange> self(this);
    if (!m_requestSent && m_taken >= m_headOut) {
        m_requestSent = true;
        Q_EMIT requestSent();
        if (!self || m_done)
            return;
    }
    reportUpload();
    if (!self || m_done)
        return;
    if (m_socket && m_uploaded < m_body.size() && !m_ackTimer->isValid())
        m_ackTimer->start(kAckPoll, true);
}

void HttpExchange::reportUpload()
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

void HttpExchange::readReply()
{
    readReplyFor(kReadPerTurn);
}

void HttpExchange::readReplyFor(qint64 budget)
{
    QPointer<HttpExchange> self(this);
    qint64 read = 0;
    while (self && !m_done && m_socket && (m_phase == Phase::Head || m_phase == Phase::Body)
           && m_socket->bytesAvailable() > 0) {
        if (read >= budget) {
            // The rest waits for the next turn of the event loop, so that a large reply does
            // not hold the UI thread from its first byte to its last.
            if (!m_readPosted) {
                m_readPosted = true;
                MainQueue::async(this, [this] {
                    m_readPosted = false;
                    readReply();
                });
            }
            return;
        }
        // A reply says the request has been taken as far as the service wanted it.
        if (!m_replyStarted && m_phase == Phase::Head)
            reportUpload();
        if (!self || m_done || !m_socket)
            return;
        const QByteArray data = readChunk();
        read += data.size();
        if (!m_replyStarted && m_sentAt >= 0)
            m_roundTrip = std::chrono::milliseconds(Clock::current()->monotonicMSecs() - m_sentAt);
        m_replyStarted = true;
        restartTransferTimer();
        consume(data);
    }
}

QByteArray HttpExchange::readChunk()
{
    if (!m_manager)
        return m_socket->read(kReadChunk);
    QByteArray &buffer = m_manager->pool().readBuffer();
    // A reader still holding the last bytes gets to keep them: a new buffer, not a copy.
    if (!buffer.isDetached())
        buffer = QByteArray();
    buffer.resize(kReadChunk);
    buffer.resize(qMax<qint64>(0, m_socket->read(buffer.data(), kReadChunk)));
    return buffer;
}

void HttpExchange::consume(const QByteArray &data)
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

bool HttpExchange::takeHead(const HttpReplyParser::Head &head)
{
    const int status = head.status;
    const auto value = [&head](const char *name) { return head.value(name); };
    const QByteArray connection = value("Connection").toLower();
    m_keepAlive = head.version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
    m_statedIdle = ConnectionReuse::statedIdle(value("Keep-Alive"));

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

    if (m_keepForCache && status >= 300 && status < 400) {
        QAbstractNetworkCache *cache = m_manager->cache();
        if (const auto meta = toStore(status, {}, head.headers))
            if (QIODevice *device = cache->prepare(*meta))
                cache->insert(device);
    }
    // The service took the change: what was stored of the address is gone (even if a GET
    // under way stored it again meanwhile).
    if (status < 400)
        dropStored();
    if (followRedirect(status, value("Location")))
        return false;
    if (status == 304 && m_stored && takeNotModified(head.headers))
        return false;

    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, head.reason);
    setAttribute(QNetworkRequest::SourceIsFromCacheAttribute, false);
    setAttribute(QNetworkRequest::Http2WasUsedAttribute, false);
    for (const auto &[name, v] : head.headers)
        setRawHeader(name, v);
    startDecoding(value("Content-Encoding"));
    if (m_keepForCache && status == 200) {
        QList<RawHeaderPair> headers = rawHeaderPairs();
        // The body goes to the cache decoded, as the reader gets it: it is stored as what it is.
        if (m_decoder)
            headers.removeIf([](const RawHeaderPair &h) {
                return h.first.compare("Content-Encoding", Qt::CaseInsensitive) == 0;
            });
        // Its length where known, so that a cache can refuse a body larger than it keeps.
        const std::optional<qint64> length = m_total >= 0 ? std::optional(m_total) : std::nullopt;
        if (const auto meta = toStore(status, head.reason, headers, length))
            m_entry = m_manager->cacheEntries().begin(*meta, &m_storing);
    }
    m_phase = Phase::Body;
    QPointer<HttpExchange> self(this);
    Q_EMIT metaDataChanged();
    if (!self || m_done)
        return false;
    // A length stated ahead is the room the body takes: gathered in one buffer, never grown
    // and copied piece by piece, with the room its JSON parser reads past the end. A reader
    // that refuses the length has ended the reply above.
    if (!m_decoder && m_total > 0 && m_buffer.capacity() < m_total + HttpAccessManager::kBodyReadAhead) {
        m_buffer.reserve(qMin(m_total, kMaxReservedBody) + HttpAccessManager::kBodyReadAhead);
        ++m_bodyAllocations;
    }
    if (m_total >= 0) {
        Q_EMIT downloadProgress(0, m_total);
        if (!self || m_done)
            return false;
    }
    return true;
}

bool HttpExchange::followRedirect(int status, const QByteArray &location)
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
        m_manager->pool().release(m_key, detach(), reusable, learnt());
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
    // Followed: the reply that ends this exchange is the target's, and names no redirect.
    setAttribute(QNetworkRequest::RedirectionTargetAttribute, QVariant());
    beginAttempt();
    setUrl(target);
    QPointer<HttpExchange> self(this);
    Q_EMIT redirected(target);
    if (!self || m_done || loadFromCache() || !chooseRoute())
        return true;
    m_manager->pool().acquire(this);
    return true;
}

void HttpExchange::deliver(const QByteArray &data)
{
    if (!m_decoder) {
        hand(data);
        return;
    }
    m_decoder->feed(data);
    QPointer<HttpExchange> self(this);
    while (self && !m_done) {
        const QByteArray piece = m_decoder->take(kReadChunk);
        if (piece.isEmpty())
            break;
        hand(piece);
    }
    if (self && !m_done && m_decoder->failed())
        fail(ProtocolFailure, m_decoder->errorString());
}

void HttpExchange::hand(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    const qsizetype room = m_buffer.capacity();
    m_buffer.append(data);
    if (m_buffer.capacity() != room)
        ++m_bodyAllocations;
    if (m_storing)
        m_storing->write(data);
    m_received += data.size();
    QPointer<HttpExchange> self(this);
    Q_EMIT downloadProgress(m_received, m_total);
    if (!self || m_done)
        return;
    Q_EMIT readyRead();
}

void HttpExchange::connectionEnded()
{
    if (m_done || !m_socket)
        return;
    // Whatever came before the end is read first, all of it.
    readReplyFor(std::numeric_limits<qint64>::max());
    if (m_done)
        return;
    if (m_phase == Phase::Body && m_parser.head().framing == Framing::Close) {
        complete();
        return;
    }
    if (m_phase == Phase::Head && !m_replyStarted && m_reused) {
        // A kept connection the service closed as the request went out: the pool learns that
        // the service keeps none as long as this one had been idle.
        ConnectionPool::Learnt closed;
        closed.reply = ConnectionPool::Learnt::Reply::Closed;
        m_manager->pool().release(m_key, detach(), false, closed);
        if (!m_retried && isIdempotent(m_method)) {
            // Once more, on a new connection; a request that must never reach the service
            // twice fails instead.
            m_retried = true;
            beginAttempt();
            m_manager->pool().acquire(this);
            return;
        }
    }
    fail(RemoteHostClosedError, QStringLiteral("Connection closed"));
}

void HttpExchange::socketError(QAbstractSocket::SocketError error)
{
    if (m_done || !m_socket)
        return;
    if (error == QAbstractSocket::RemoteHostClosedError)
        connectionEnded();
    else
        fail(m_route.errorFor(error), m_socket->errorString());
}

bool HttpExchange::end()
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

void HttpExchange::complete()
{
    if (m_decoder && !m_decoder->isWhole()) {
        fail(ProtocolFailure, QStringLiteral("compressed body cut short"));
        return;
    }
    if (!end())
        return;
    if (m_socket) {
        const bool reusable = m_keepAlive && !m_parser.hasBytesLeft()
            && m_parser.head().framing != Framing::Close && uploadDone();
        if (m_manager)
            m_manager->pool().release(m_key, detach(), reusable, learnt());
        else
            detach()->abort();
    }
    m_storing = nullptr;
    if (const CacheEntries::Id entry = std::exchange(m_entry, 0); entry && m_manager)
        m_manager->cacheEntries().end(entry, true);
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const NetworkError error = errorForStatus(status);
    if (error != NoError)
        setError(error, QStringLiteral("HTTP status %1").arg(status));
    finish(error);
}

void HttpExchange::fail(NetworkError error, const QString &text)
{
    if (!end())
        return;
    letGo();
    setError(error, text);
    finish(error);
}

void HttpExchange::finish(NetworkError error)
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

bool HttpExchange::loadFromCache()
{
    // Validators asked with belong to the address they were for.
    for (const QByteArray &name : std::exchange(m_validators, {})) {
        m_request.setRawHeader(name, QByteArray());
        m_headers.removeAll(name);
    }
    m_stored.reset();
    QAbstractNetworkCache *cache = m_manager->cache();
    m_keepForCache = cache && m_method == "GET"
        && m_request.attribute(QNetworkRequest::CacheSaveControlAttribute, true).toBool();
    if (!cache || m_method != "GET")
        return false;
    const QNetworkCacheMetaData stored = cache->metaData(url());
    const HttpCache::Lookup lookup = HttpCache::lookup(m_request, stored, Clock::current()->now());
    switch (lookup.use) {
    case HttpCache::Use::Network:
        return false;
    case HttpCache::Use::Missing:
        fail(ContentNotFoundError, QStringLiteral("Not in the cache"));
        return true;
    case HttpCache::Use::Revalidate:
        m_stored = stored;
        for (const auto &[name, v] : lookup.validators) {
            m_request.setRawHeader(name, v);
            m_headers.append(name);
            m_validators.append(name);
        }
        return false;
    case HttpCache::Use::Stored:
        break;
    }
    if (serveStored(stored))
        return true;
    if (m_request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt() != QNetworkRequest::AlwaysCache)
        return false;
    fail(ContentNotFoundError, QStringLiteral("Not in the cache"));
    return true;
}

bool HttpExchange::takeNotModified(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QAbstractNetworkCache *cache = m_manager->cache();
    const QNetworkCacheMetaData stored = *std::exchange(m_stored, std::nullopt);
    if (!cache)
        return false;
    const QNetworkCacheMetaData merged = HttpCache::merge(stored, m_request, headers, Clock::current()->now());
    cache->updateMetaData(merged);
    return serveStored(merged);
}

bool HttpExchange::serveStored(const QNetworkCacheMetaData &meta)
{
    std::unique_ptr<QIODevice> stored(m_manager->cache()->data(url()));
    if (!stored)
        return false;
    m_keepForCache = false;
    const QNetworkCacheMetaData::AttributesMap attributes = meta.attributes();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        setAttribute(it.key(), it.value());
    setAttribute(QNetworkRequest::SourceIsFromCacheAttribute, true);
    if (HttpCache::isRedirect(meta)) {
        restartTransferTimer();
        const int status = attributes.value(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        for (const auto &[name, v] : meta.rawHeaders())
            if (name.compare("Location", Qt::CaseInsensitive) == 0 && followRedirect(status, v))
                return true;
    }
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

std::optional<QNetworkCacheMetaData> HttpExchange::toStore(int status, const QByteArray &reason,
                                                          const QList<QPair<QByteArray, QByteArray>> &headers,
                                                          std::optional<qint64> length) const
{
    if (!m_manager->cache())
        return std::nullopt;
    return HttpCache::toStore(m_request, url(), status, reason, headers, Clock::current()->now(), length);
}

void HttpExchange::dropStored()
{
    if (m_manager && isUnsafe(m_method))
        m_manager->cacheEntries().drop(url());
}

void HttpExchange::cancelStoring()
{
    m_storing = nullptr;
    if (const CacheEntries::Id entry = std::exchange(m_entry, 0); entry && m_manager)
        m_manager->cacheEntries().end(entry, false);
}

bool HttpExchange::idempotent() const
{
    return isIdempotent(m_method);
}
