/*
 * Builds service requests and hands each to a JSONRequestOperation, which does the sending and
 * reports the outcome. postPath() builds through the virtual requestWithMethod() and
 * postMultipart() through the non-virtual buildRequest(), but both send through the virtual
 * enqueue(), where a subclass can step in. While requests are held, enqueue() only lists the
 * operations, and releaseRequests() starts them later in the same order. The encoding and the hold
 * flag are shared by the whole client, so changing either affects the requests built or sent after
 * it.
 */
#include "httpclient.h"

#include "formencoder.h"
#include "jsonrequestoperation.h"

#include "platform/config.h"
#include "platform/plist/propertylist.h"

#include <QJsonDocument>
#include <QJsonObject>
#include "platform/web/webaccess.h"
#include <QRandomGenerator>

#include <utility>

namespace {

const QString kEndpointPath = QStringLiteral("/api/mobile1.0/index.php");

// A quoted header parameter may not hold quotes or line ends: they are percent-escaped.
QByteArray quotedParameter(const QString &text)
{
    QByteArray out = text.toUtf8();
    // The percent sign must be replaced first: done later, it would escape the new escapes and
    // turn a quote's "%22" into "%2522".
    out.replace('%', "%25").replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + out + '"';
}

} // namespace

// The manager is kept but not owned. With a null one, a started operation fails with
// InvalidAddress.
HTTPClient::HTTPClient(WebAccess *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
}

HTTPClient::~HTTPClient() = default;

QUrl HTTPClient::endpointUrl()
{
    return QUrl(Config::instance().webHost() + kEndpointPath);
}

const QStringList &HTTPClient::acceptableContentTypes()
{
    static const QStringList types{QStringLiteral("text/html"), QStringLiteral("application/json"),
                                   QStringLiteral("text/json"), QStringLiteral("text/javascript")};
    return types;
}

QUrl HTTPClient::urlForPath(const QString &path)
{
    const QUrl endpoint = endpointUrl();
    if (path.isEmpty())
        return endpoint;
    const QUrl given(path);
    // Both parts are needed to count as absolute; a text with a scheme but no host goes on to
    // resolve().
    if (!given.scheme().isEmpty() && !given.host().isEmpty())
        return given;
    // Usual relative rules apply: "list.php" replaces the last segment and gives
    // "/api/mobile1.0/list.php", while "/list.php" starts at the host's root.
    return endpoint.resolved(given);
}

URLRequest HTTPClient::requestWithMethod(const QByteArray &method, const QString &path,
                                         const QVariantMap &parameters) const
{
    return buildRequest(method, path, parameters);
}

URLRequest HTTPClient::buildRequest(const QByteArray &method, const QString &path,
                                    const QVariantMap &parameters) const
{
    URLRequest r;
    r.method = method;
    QUrl url = urlForPath(path);
    r.request.setRawHeader("Accept", "application/json");
    // Without parameters there is neither a body nor a Content-Type, which lets
    // multipartFormRequest() set its own.
    if (!parameters.isEmpty()) {
        // The comparison is case-sensitive, so methods must be given in upper case; "get" would
        // put its parameters in a body.
        if (method == "GET" || method == "HEAD" || method == "DELETE") {
            const QByteArray query = FormEncoder::encode(parameters);
            const QString existing = url.query(QUrl::FullyEncoded);
            // A query already in the path is kept and the parameters follow it: "?a=1" with b=2
            // becomes "?a=1&b=2". Both halves are already percent-encoded, hence the fully encoded
            // read and the strict mode.
            url.setQuery(existing.isEmpty() ? QString::fromLatin1(query)
                                            : existing + QLatin1Char('&') + QString::fromLatin1(query),
                         QUrl::StrictMode);
        } else if (m_encoding == ParameterEncoding::Form) {
            r.request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
            r.body = FormEncoder::encode(parameters);
        } else if (m_encoding == ParameterEncoding::Json) {
            r.request.setRawHeader("Content-Type", "application/json; charset=utf-8");
            r.body = QJsonDocument(QJsonObject::fromVariantMap(parameters)).toJson(QJsonDocument::Compact);
        } else {
            r.request.setRawHeader("Content-Type", "application/x-plist; charset=utf-8");
            r.body = PropertyList::toXml(parameters);
        }
    }
    r.request.setUrl(url);
    return r;
}

URLRequest HTTPClient::multipartFormRequest(const QString &path, const QVariantMap &fields,
                                            const QList<FilePart> &files) const
{
    // Built from the plain builder without parameters, so only the caller's fields go.
    URLRequest r = buildRequest("POST", path, {});
    // The boundary must not occur inside any part, or the receiver would split the data there. The
    // parts are not searched for it; 64 random bits make a clash very unlikely.
    const QByteArray boundary = "Boundary+" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).toUpper();
    QByteArray body;
    // Nested values get the same bracketed names as in a form body, but the values go as plain
    // UTF-8, since multipart parts are not percent-encoded.
    for (const auto &[name, value] : FormEncoder::flatten(fields)) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + quotedParameter(name) + "\r\n\r\n";
        body += value.toUtf8() + "\r\n";
    }
    for (const FilePart &file : files) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + quotedParameter(file.name)
            + "; filename=" + quotedParameter(file.fileName) + "\r\n";
        body += "Content-Type: " + (file.mimeType.isEmpty() ? QByteArray("application/octet-stream")
                                                            : file.mimeType.toLatin1()) + "\r\n\r\n";
        body += file.data + "\r\n";
    }
    // The two trailing dashes mark the end of the form; with no fields and no files, this line is
    // the whole body.
    body += "--" + boundary + "--\r\n";
    r.request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    r.body = body;
    return r;
}

void HTTPClient::enqueue(const URLRequest &request, Success success, Failure failure, QObject *context)
{
    // The operation is a child of this client, so destroying the client also ends requests that
    // are waiting or in flight. Once started, it deletes itself when done.
    auto *operation = new JSONRequestOperation(request, std::move(success), std::move(failure), context, this);
    if (m_held)
        m_waiting.append(operation);
    else
        operation->start(m_manager);
}

void HTTPClient::releaseRequests()
{
    // The flag is cleared and the list emptied before anything starts, so a request made during
    // the loop is sent directly and cannot alter the list being walked.
    m_held = false;
    const QList<QPointer<JSONRequestOperation>> waiting = std::exchange(m_waiting, {});
    for (JSONRequestOperation *operation : waiting) {
        // The list holds guarded pointers, so an operation destroyed while it waited reads as
        // null.
        if (!operation)
            continue;
        if (operation->contextGone())
            operation->deleteLater(); // its screen went while it waited: nobody wants the answer
        else
            operation->start(m_manager);
    }
}

void HTTPClient::postPath(const QString &path, const QVariantMap &parameters, Success success, Failure failure,
                          QObject *context)
{
    // Both calls are virtual: a subclass's added fields and its own sending rules apply here too.
    enqueue(requestWithMethod("POST", path, parameters), std::move(success), std::move(failure), context);
}

void HTTPClient::postMultipart(const QString &path, const QVariantMap &fields, const QList<FilePart> &files,
                               Success success, Failure failure, QObject *context)
{
    // Only the sending is virtual on this route, so fields that a subclass adds in
    // requestWithMethod() stay out of the form.
    enqueue(multipartFormRequest(path, fields, files), std::move(success), std::move(failure), context);
}

#include "moc_httpclient.cpp"
