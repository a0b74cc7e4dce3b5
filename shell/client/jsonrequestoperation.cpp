#include "jsonrequestoperation.h"

#include "platform/timer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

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
    , m_timer(new Timer(this))
{
    connect(m_timer, &Timer::timeout, this, &JSONRequestOperation::onTimeout);
}

JSONRequestOperation::~JSONRequestOperation()
{
    // Going away early (the client is destroyed): end the transfer without any callback.
    m_done = true;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void JSONRequestOperation::start(QNetworkAccessManager *manager)
{
    if (!isWebAddress(m_request.request.url()) || !manager) {
        // The failure still comes later, never inside the call that started the request.
        QMetaObject::invokeMethod(
            this, [this] { fail({APIError::Kind::InvalidAddress, 0, QStringLiteral("not an http(s) address")}); },
            Qt::QueuedConnection);
        return;
    }
    m_reply = manager->sendCustomRequest(m_request.request, m_request.method, m_request.body);
    m_request.body.clear();
    connect(m_reply, &QNetworkReply::finished, this, &JSONRequestOperation::onFinished);
    // The timeout is for a transfer that stops moving, so any progress starts it again.
    const auto restart = [this] { m_timer->start(HTTPClient::kTimeout, false); };
    connect(m_reply, &QNetworkReply::uploadProgress, this, restart);
    connect(m_reply, &QNetworkReply::downloadProgress, this, restart);
    restart();
}

void JSONRequestOperation::onTimeout()
{
    if (m_done || !m_reply)
        return;
    m_timedOut = true;
    m_reply->abort(); // finishes as OperationCanceledError, reported as the timeout
}

void JSONRequestOperation::onFinished()
{
    if (m_done)
        return;
    m_timer->stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_timedOut) {
        fail({APIError::Kind::Timeout, status, QStringLiteral("no progress for %1 s").arg(HTTPClient::kTimeout.count())});
        return;
    }
    if (reply->error() != QNetworkReply::NoError && (status == 0 || (status >= 200 && status <= 299))) {
        // Refused, dropped mid-reply, cancelled or a lookup failure: whatever arrived is not a reply.
        fail({APIError::Kind::Transport, status, reply->errorString()});
        return;
    }
    ReplyValue object;
    APIError error;
    if (decodeReply(status, reply->rawHeader("Content-Type"), reply->readAll(), &object, &error))
        succeed(object);
    else
        fail(error);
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
