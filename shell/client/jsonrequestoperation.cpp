#include "jsonrequestoperation.h"

#include "platform/backgroundwork.h"
#include "platform/web/webaccess.h"
#include "platform/timer.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// A gathered body leaves the room the reply parser reads past its end: parsed in place.
static_assert(WebReply::kBodyReadAhead >= ReplyValue::kParseReadAhead);

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

// The media type of a Content-Type header: the part before any ';', trimmed, lower case.
QString mediaType(const QByteArray &contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return QString::fromLatin1(semicolon >= 0 ? contentType.left(semicolon) : contentType).trimmed().toLower();
}

} // namespace

JSONRequestOperation::JSONRequestOperation(const URLRequest &request, HTTPClient::Success success,
                                           HTTPClient::Failure failure, QObject *context, HTTPClient *client)
    : QObject(client)
    , m_request(request)
    , m_success(std::move(success))
    , m_failure(std::move(failure))
    , m_context(context)
    , m_hasContext(context != nullptr)
    , m_idleTimer(new Timer(this))
    , m_deadlineTimer(new Timer(this))
{
    connect(m_idleTimer, &Timer::timeout, this, [this] { cut(Cut::Idle); });
    connect(m_deadlineTimer, &Timer::timeout, this, [this] { cut(Cut::Deadline); });
}

JSONRequestOperation::~JSONRequestOperation()
{
    // Going away early (the client is destroyed): end the transfer without any callback.
    // The reply may already be gone with its manager; the pointer then reads null.
    m_done = true;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void JSONRequestOperation::start(WebAccess *manager)
{
    if (!isWebAddress(m_request.request.url()) || !manager) {
        // The failure still comes later, never inside the call that started the request.
        QMetaObject::invokeMethod(
            this, [this] { fail({APIError::Kind::InvalidAddress, 0, QStringLiteral("not an http(s) address")}); },
            Qt::QueuedConnection);
        return;
    }
    WebRequest request = m_request.request;
    // A redirect elsewhere would carry the member's token and the login fields to another host.
    request.setSameOriginRedirects(true);
    // The manager never sends a request that is not idempotent twice: a service operation
    // (a text message, a post, a sign-out) reaches the service at most once.
    m_reply = manager->send(m_request.method, request, m_request.body);
    m_request.body.clear();
    connect(m_reply, &WebReply::finished, this, &JSONRequestOperation::onFinished);
    connect(m_reply, &QObject::destroyed, this, &JSONRequestOperation::onReplyGone);
    // A declared length over the cap ends the request before its body is read.
    connect(m_reply, &WebReply::metaDataChanged, this, [this] { checkSize(m_reply->declaredLength()); });
    // The timeout is for a transfer that stops moving, so any progress starts it again. It
    // starts once the request has a connection: waiting for one is no fault of the service's.
    const auto restart = [this] { m_idleTimer->start(HTTPClient::kTimeout, false); };
    connect(m_reply, &WebReply::socketStartedConnecting, this, restart);
    connect(m_reply, &WebReply::requestSent, this, restart);
    connect(m_reply, &WebReply::uploadProgress, this, restart);
    connect(m_reply, &WebReply::downloadProgress, this, [this, restart](qint64 received) {
        restart();
        checkSize(received);
    });
    m_deadlineTimer->start(HTTPClient::kDeadline, false);
}

void JSONRequestOperation::checkSize(qint64 bytes)
{
    if (bytes > HTTPClient::kMaxReplyBytes)
        cut(Cut::TooLarge);
}

void JSONRequestOperation::cut(Cut reason)
{
    if (m_done || !m_reply || m_cut != Cut::None)
        return;
    m_cut = reason;
    m_reply->abort(); // finishes as OperationCanceledError, reported for the reason
}

void JSONRequestOperation::onReplyGone()
{
    // The manager was destroyed with the request in flight (the app is quitting).
    if (m_done)
        return;
    m_done = true;
    m_idleTimer->stop();
    m_deadlineTimer->stop();
    deleteLater();
}

void JSONRequestOperation::onFinished()
{
    if (m_done)
        return;
    m_idleTimer->stop();
    m_deadlineTimer->stop();
    WebReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    const int status = reply->httpStatus();
    switch (m_cut) {
    case Cut::Idle:
        fail({APIError::Kind::Timeout, status, QStringLiteral("no progress for %1 s").arg(HTTPClient::kTimeout.count())});
        return;
    case Cut::Deadline:
        fail({APIError::Kind::Transport, status,
              QStringLiteral("no whole reply within %1 s").arg(HTTPClient::kDeadline.count())});
        return;
    case Cut::TooLarge:
        fail({APIError::Kind::Transport, status,
              QStringLiteral("reply larger than %1 bytes").arg(HTTPClient::kMaxReplyBytes)});
        return;
    case Cut::None:
        break;
    }
    if (reply->failed() && status < 400) {
        // Refused, dropped (and not sent again), cancelled, a lookup failure or a redirect
        // not followed: whatever arrived is not a reply.
        fail({APIError::Kind::Transport, status, reply->errorString()});
        return;
    }
    const QByteArray contentType = reply->rawHeader("Content-Type");
    QByteArray body = reply->takeBody();
    if (body.size() < kParseOnWorkerBytes) {
        finish(decoded(status, contentType, body));
        return;
    }
    // A large reply is parsed off the UI thread; the operation (and so the client) still
    // there when it is done gets the result.
    BackgroundWork::run(
        this, kParseLabel,
        [status, contentType, body = std::move(body)] { return decoded(status, contentType, body); },
        [this](const Decoded &result) { finish(result); });
}

JSONRequestOperation::Decoded JSONRequestOperation::decoded(int httpStatus, const QByteArray &contentType,
                                                            const QByteArray &body)
{
    Decoded result;
    result.ok = decodeReply(httpStatus, contentType, body, &result.object, &result.error);
    return result;
}

void JSONRequestOperation::finish(const Decoded &result)
{
    if (result.ok)
        succeed(result.object);
    else
        fail(result.error);
}

bool JSONRequestOperation::decodeReply(int httpStatus, const QByteArray &contentType, const QByteArray &body,
                                       ReplyValue *object, APIError *error)
{
    if (httpStatus < 200 || httpStatus > 299) {
        *error = {APIError::Kind::HttpStatus, httpStatus, QStringLiteral("HTTP status %1").arg(httpStatus)};
        return false;
    }
    const QString type = mediaType(contentType);
    if (!HTTPClient::acceptableContentTypes().contains(type)) {
        *error = {APIError::Kind::ContentType, httpStatus,
                  QStringLiteral("unaccepted reply type \"%1\"").arg(type.left(64))};
        return false;
    }
    const std::optional<ReplyValue> document = ReplyValue::parse(body);
    if (!document) {
        *error = {APIError::Kind::NotJson, httpStatus, QStringLiteral("reply is not JSON")};
        return false;
    }
    if (!document->isObject()) {
        *error = {APIError::Kind::NotObject, httpStatus, QStringLiteral("reply is not a JSON object")};
        return false;
    }
    *object = *document;
    return true;
}

bool JSONRequestOperation::contextGone() const
{
    return m_hasContext && m_context.isNull();
}

void JSONRequestOperation::fail(const APIError &error)
{
    if (m_done)
        return;
    m_done = true;
    deleteLater();
    if (!contextGone() && m_failure)
        m_failure(error);
}

void JSONRequestOperation::succeed(const ReplyValue &reply)
{
    if (m_done)
        return;
    m_done = true;
    deleteLater();
    if (!contextGone() && m_success)
        m_success(reply);
}

#include "moc_jsonrequestoperation.cpp"
