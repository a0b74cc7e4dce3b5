#pragma once

#include <QByteArray>
#include "replyvalue.h"
#include "platform/web/webaccess.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>

class JSONRequestOperation;

/// Why a request reached its failure callback.
struct APIError {
    enum class Kind {
        InvalidAddress, ///< the path did not give an http or https address
        Transport,      ///< refused or dropped connection, name lookup, a redirect to another origin,
                        ///< a reply over the size cap or not whole by the deadline, ...
        Timeout,        ///< nothing moved for the whole timeout
        HttpStatus,     ///< a status outside 200-299
        ContentType,    ///< a reply type the client does not accept
        NotJson,        ///< an empty body or one that is not JSON
        NotObject,      ///< JSON, but not an object
        MemberChanged,  ///< the member who asked signed out before the reply came: it is not applied
    };
    Kind kind = Kind::Transport;
    int httpStatus = 0;
    /// For developers only; never shown to the member and never holding the request body.
    QString description;
};

/// A built request: method, address and headers, and the body to send.
struct URLRequest {
    QByteArray method;
    WebRequest request;
    QByteArray body;
};

/// The HTTP client of the app's service requests: builds form (or JSON) encoded
/// requests, sends them through the app's WebAccess and hands back the reply (a JSON object).
///
/// Every request ends in exactly one callback, on the main thread and never inside the
/// call that started it; none when the request's context object is gone by then, nor
/// when the client or its network manager is destroyed first (the transfer just ends).
/// Nothing is retried or queued for later: a request that is not idempotent (POST)
/// reaches the service at most once. Redirects are followed only within the same origin,
/// and no request body is ever logged. A large reply is parsed on a worker thread: what
/// it holds never holds the UI thread.
class HTTPClient : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HTTPClient)
public:
    /// How the parameters of a request with a body are sent: form encoded (the app's
    /// clients), as a JSON object, or as an XML property list.
    enum class ParameterEncoding { Form, Json, PropertyList };
    using Success = std::function<void(const ReplyValue &reply)>;
    using Failure = std::function<void(const APIError &error)>;

    /// A file sent in a multipart request.
    struct FilePart {
        QString name;
        QString fileName;
        QString mimeType;
        QByteArray data;
    };

    /// A request with no progress for this long fails as a timeout.
    static constexpr std::chrono::seconds kTimeout{60};
    /// A request not finished this long after it was sent fails as a transport failure,
    /// however steadily its reply trickles in.
    static constexpr std::chrono::seconds kDeadline{120};
    /// A reply larger than this is not read on: the request fails as a transport failure.
    static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

    explicit HTTPClient(WebAccess *manager, QObject *parent = nullptr);
    ~HTTPClient() override;

    /// The service's API endpoint: the web host's "/api/mobile1.0/index.php".
    static QUrl endpointUrl();
    /// The reply types taken as JSON: "text/html", "application/json", "text/json", "text/javascript".
    static const QStringList &acceptableContentTypes();
    /// The address of @p path: the endpoint when it is null or empty, the address itself
    /// when it is absolute, else the reference resolved against the endpoint.
    static QUrl urlForPath(const QString &path);

    ParameterEncoding parameterEncoding() const { return m_encoding; }
    void setParameterEncoding(ParameterEncoding encoding) { m_encoding = encoding; }
    WebAccess *networkManager() const { return m_manager; }

    /// Builds a request: the address of @p path, "Accept: application/json", and the
    /// parameters in the query (GET, HEAD, DELETE) or as the encoded body (others).
    /// Parameters the property list cannot hold leave that body empty.
    virtual URLRequest requestWithMethod(const QByteArray &method, const QString &path,
                                         const QVariantMap &parameters) const;
    /// A POST whose body is a multipart form of @p fields and @p files only.
    URLRequest multipartFormRequest(const QString &path, const QVariantMap &fields,
                                    const QList<FilePart> &files) const;

    /// Sends @p request; @p context (optional) ends the request's callbacks when it is destroyed.
    virtual void enqueue(const URLRequest &request, Success success, Failure failure, QObject *context = nullptr);
    /// requestWithMethod("POST", ...) sent at once.
    void postPath(const QString &path, const QVariantMap &parameters, Success success, Failure failure,
                  QObject *context = nullptr);
    /// multipartFormRequest() sent at once.
    void postMultipart(const QString &path, const QVariantMap &fields, const QList<FilePart> &files,
                       Success success, Failure failure, QObject *context = nullptr);

    /// Requests made from now on wait, in the order they were made, until releaseRequests():
    /// the launch sends nothing before its first frame is painted.
    void holdRequests() { m_held = true; }
    /// Sends the waiting requests, in order (those whose context has gone are dropped).
    void releaseRequests();
    bool requestsHeld() const { return m_held; }

protected:
    /// The base builder for subclasses that add their own fields first.
    URLRequest buildRequest(const QByteArray &method, const QString &path, const QVariantMap &parameters) const;

private:
    WebAccess *m_manager;
    ParameterEncoding m_encoding = ParameterEncoding::Form;
    bool m_held = false;
    QList<QPointer<JSONRequestOperation>> m_waiting;
};
