/*
 * Answers HTTP requests with scripted replies, written to the socket by hand so that broken, slow
 * and cut-off answers are possible too. handleRequest() decodes and records a request, announces
 * it, lets replyFor() choose the answer, and either passes it to send() or parks it in m_delayed
 * behind a timer. The waiting methods look from the client's side: an event filter, installed by
 * start(), collects the network managers of this process, and their unfinished replies are weighed
 * against the answers that are deliberately kept back.
 */
#include "testservice.h"

#include "testmain.h"

#include "platform/backgroundwork.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QImage>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

QByteArray contentTypeForFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("json"))
        return "application/json";
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm") || suffix == QLatin1String("php"))
        return "text/html; charset=utf-8";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("css"))
        return "text/css";
    if (suffix == QLatin1String("js"))
        return "text/javascript";
    return "application/octet-stream";
}

QString decodeFormText(QByteArray text)
{
    // The plus signs go first, so that an encoded one survives: "a+b%2Bc" becomes "a b+c".
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// The value of a header parameter such as name="x" in a Content-Disposition line.
QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        // The match is anchored at the start of the piece, so asking for "name" does not find
        // "filename=". The comparison is case-sensitive.
        if (!piece.startsWith(name + '='))
            continue;
        QByteArray value = piece.mid(name.size() + 1).trimmed();
        // The length check keeps a lone quote, which both starts and ends with one, from being
        // cut.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// --- Reply -------------------------------------------------------------------------

TestService::Reply TestService::Reply::json(const QJsonObject &object, int status)
{
    return text(QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json", status);
}

TestService::Reply TestService::Reply::text(const QByteArray &body, const QByteArray &contentType, int status)
{
    Reply r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
}

TestService::Reply TestService::Reply::html(const QByteArray &body)
{
    return text(body, "text/html; charset=utf-8");
}

TestService::Reply TestService::Reply::garbage()
{
    // The body starts with a zero byte, so its length is passed explicitly; a plain C string would
    // end right there. The JSON content type lets the client get as far as parsing it.
    return text(QByteArray("\x00\xff{\"code\":1,\"msg\"\x01 not json", 28), "application/json");
}

TestService::Reply TestService::Reply::httpError(int status)
{
    return text("{\"msg\":\"error page\"}", "application/json", status);
}

TestService::Reply TestService::Reply::drop()
{
    // handleRequest() sends this through a timer even without a delay, so the socket is aborted
    // from the event loop.
    Reply r;
    r.action = Action::Drop;
    return r;
}

TestService::Reply TestService::Reply::hang()
{
    Reply r;
    r.action = Action::Hang;
    return r;
}

TestService::Reply TestService::Reply::held() const
{
    // Far above the one-hour limit in keptBack(), so waitForAnswers() does not wait for this
    // reply.
    return delayed(std::chrono::hours(24));
}

TestService::Reply TestService::Reply::redirect(int status, const QByteArray &location)
{
    return text({}, "text/html", status).withHeader("Location", location);
}

TestService::Reply TestService::Reply::delayed(std::chrono::milliseconds ms) const
{
    // The modifiers work on a copy and return it, so they can be chained and the reply they start
    // from can be reused.
    Reply r = *this;
    r.delay = ms;
    return r;
}

TestService::Reply TestService::Reply::withHeader(const QByteArray &name, const QByteArray &value) const
{
    Reply r = *this;
    // Appended, not replaced: the same name given twice is sent as two header lines.
    r.headers.append({name, value});
    return r;
}

TestService::Reply TestService::Reply::dripped(std::chrono::milliseconds interval) const
{
    Reply r = *this;
    r.drip = interval;
    return r;
}

TestService::Reply TestService::Reply::closingConnection() const
{
    Reply r = *this;
    r.closeDelimited = true;
    return r;
}

// --- Request -----------------------------------------------------------------------

QByteArray TestService::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool TestService::Request::hasField(const QString &name) const
{
    // Tells a field sent empty from one not sent at all, which field() cannot, as it returns an
    // empty string for both.
    for (const auto &pair : formPairs)
        if (pair.first == name)
            return true;
    return false;
}

QString TestService::Request::field(const QString &name) const
{
    QString value;
    for (const auto &pair : formPairs)
        if (pair.first == name)
            value = pair.second; // the last one wins, as a form reader would take it
    return value;
}

QStringList TestService::Request::fieldNames() const
{
    QStringList names;
    // A field sent twice is listed twice, so a comparison with an expected list also catches
    // duplicates.
    for (const auto &pair : formPairs)
        names.append(pair.first);
    names.sort();
    return names;
}

// --- TestService -------------------------------------------------------------------

TestService::TestService(QObject *parent)
    : QAbstractHttpServer(parent)
    , m_unscripted(Reply::json({{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QStringLiteral("unscripted func")}},
                               404))
{
}

TestService::~TestService() = default;

// The application object must exist already, as the event filter is installed on it. A port of 0
// after listen() means failure, and m_port then stays 0.
bool TestService::start(quint16 port)
{
    // Every object's events pass here first, so that the clients' requests can be counted
    // wherever their managers are.
    QCoreApplication::instance()->installEventFilter(this);
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

QString TestService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void TestService::setReply(const QString &func, const Reply &reply)
{
    m_standing.insert(func, reply);
}

void TestService::enqueueReply(const QString &func, const Reply &reply)
{
    m_queued[func].append(reply);
}

void TestService::setUnscriptedReply(const Reply &reply)
{
    m_unscripted = reply;
}

void TestService::setFixtureDir(const QString &dir)
{
    m_fixtureDir = dir;
}

void TestService::setPathReply(const QString &path, const Reply &reply)
{
    m_pathReplies.insert(path, reply);
}

void TestService::setStaticFile(const QString &path, const QByteArray &data, const QByteArray &contentType)
{
    // Stored as a path reply, so it replaces an earlier one for the same path and wins over the
    // static folder.
    m_pathReplies.insert(path, Reply::text(data, contentType.isEmpty() ? contentTypeForFile(path) : contentType));
}

void TestService::setStaticDir(const QString &dir)
{
    // The canonical path has its links resolved, as replyFor() compares by prefix. A folder that
    // does not exist gives an empty string, which turns static serving off.
    m_staticDir = QDir(dir).canonicalPath();
}

void TestService::setPicture(const QString &path, const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    setStaticFile(path, data, "image/" + QByteArray(format).toLower());
}

QList<TestService::Request> TestService::requestsTo(const QString &path) const
{
    QList<Request> out;
    for (const Request &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

bool TestService::waitForRequests(const QString &func, int count)
{
    // A count of 0 would be met at once, before a late request had a chance to show.
    if (count < 1) {
        qWarning("waitForRequests(%s, %d): an absence is seen after what would cause the request, not after a wait",
                 qPrintable(func), count);
        return false;
    }
    // Waiting for "at least" and comparing for equality at the end is what exposes extra requests:
    // with a count of 2 and a third one following, this wait passes, the next one lets the third
    // arrive, and the result is false. Requests count from the last clearRequests().
    if (!TestWait::until([&] { return requestsFor(func).size() >= count; }))
        return false;
    if (!waitForAnswers()) {
        qWarning("waitForRequests(%s, %d): %d request(s) still on their way", qPrintable(func), count, unfinished());
        return false;
    }
    return requestsFor(func).size() == count;
}

bool TestService::waitForAnswers()
{
    return TestWait::until([this] {
        // The calls queued so far run first: a request one of them begins is waited for too.
        QCoreApplication::sendPostedEvents();
        // With three replies open at the clients and two kept back here, 3 <= 2 fails and the wait
        // goes on for the third. A request still on its way to the service is open at the client
        // but not kept back, so it is waited for as well.
        return unfinished() <= keptBack();
    });
}

bool TestService::waitForAnswersAndTheirWork()
{
    if (!waitForAnswers())
        return false;
    // A result comes back as a queued call, which may queue a write of its own.
    BackgroundWork::waitForDone();
    QCoreApplication::sendPostedEvents();
    BackgroundWork::waitForDone();
    return true;
}

int TestService::unfinished() const
{
    int count = 0;
    for (const QPointer<QNetworkAccessManager> &manager : m_managers) {
        if (!manager)
            continue;
        // A manager owns its replies as direct children. Finished ones stay there until they are
        // deleted, hence the isFinished() check below.
        const auto replies = manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
        for (const QNetworkReply *reply : replies) {
            const QUrl url = reply->request().url();
            // Port and loopback address together mark a request as meant for this service; traffic
            // to other local servers, which have other ports, is left out.
            if (!reply->isFinished() && url.port() == m_port && QHostAddress(url.host()).isLoopback())
                ++count;
        }
    }
    return count;
}

bool TestService::eventFilter(QObject *watched, QEvent *event)
{
    // A reply is made as its manager's child: a manager is known from its first request on.
    if (event->type() == QEvent::ChildAdded) {
        auto *manager = qobject_cast<QNetworkAccessManager *>(watched);
        // The child is still being constructed when this event comes, so its type cannot be
        // checked here. A manager noted for some other child does no harm, since unfinished()
        // counts replies alone.
        if (manager && !m_managers.contains(manager)) {
            // Managers deleted meanwhile have left null pointers; they are cleared out whenever a
            // new one joins.
            m_managers.removeIf([](const QPointer<QNetworkAccessManager> &known) { return !known; });
            m_managers.append(manager);
        }
    }
    return QAbstractHttpServer::eventFilter(watched, event);
}

QList<TestService::Request> TestService::requestsFor(const QString &func) const
{
    // Both path and func must match. func is read from the decoded body fields, so one given in
    // the URL's query is not seen here.
    QList<Request> out;
    for (const Request &r : m_requests)
        if (r.path == QLatin1String(kEndpointPath) && r.func() == func)
            out.append(r);
    return out;
}

QList<QPair<QString, QString>> TestService::decodeForm(const QByteArray &body)
{
    QList<QPair<QString, QString>> pairs;
    // Splitting an empty body would still give one empty piece, and so a field without a name.
    if (body.isEmpty())
        return pairs;
    for (const QByteArray &piece : body.split('&')) {
        // Only the first '=' separates: "a=b=c" is the field "a" with the value "b=c". A piece
        // without one becomes a field with an empty value.
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0)
            pairs.append({decodeFormText(piece), QString()});
        else
            pairs.append({decodeFormText(piece.left(eq)), decodeFormText(piece.mid(eq + 1))});
    }
    return pairs;
}

QList<TestService::Part> TestService::decodeMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QList<Part> parts;
    const QByteArray boundary = headerParameter(contentType, "boundary");
    // Without a boundary the parts cannot be told apart, so none are returned.
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    // At the top of each round pos stands on a delimiter. For the boundary "x" and the body "--x",
    // line break, "H", two line breaks, "hi", line break, "--x--", the part runs from 5 to 12, its
    // header ends at 1 within the chunk, and the data is "hi".
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // the closing delimiter
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        // The line break before a delimiter belongs to the delimiter, so it is searched for
        // together with it and stays out of the part's data.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break; // truncated: the last part is not taken
        const QByteArray chunk = body.mid(pos, next - pos);
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        // A chunk without the blank line that ends its headers is passed over, and the reading
        // goes on with the next one.
        if (split >= 0) {
            Part part;
            for (const QByteArray &line : chunk.left(split).split('\n')) {
                const QByteArray l = line.trimmed();
                if (l.toLower().startsWith("content-disposition:")) {
                    part.name = QString::fromUtf8(headerParameter(l, "name"));
                    part.fileName = QString::fromUtf8(headerParameter(l, "filename"));
                } else if (l.toLower().startsWith("content-type:")) {
                    part.contentType = l.mid(13).trimmed();
                }
            }
            part.data = chunk.mid(split + 4);
            parts.append(part);
        }
        // Steps over the line break alone, which puts pos on the delimiter itself for the next
        // round.
        pos = next + 2;
    }
    return parts;
}

bool TestService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request r;
    r.method = methodName(request.method());
    r.path = request.url().path();
    r.query = request.query();
    r.headers = request.headers();
    r.body = request.body();
    const QByteArray contentType = r.header("Content-Type");
    if (contentType.toLower().startsWith("multipart/form-data")) {
        r.parts = decodeMultipart(contentType, r.body);
        // Parts without a file name are ordinary fields. Copying them to formPairs lets field()
        // and func() work the same for both encodings; files remain in parts only.
        for (const Part &part : std::as_const(r.parts))
            if (part.fileName.isEmpty())
                r.formPairs.append({part.name, QString::fromUtf8(part.data)});
    } else if (contentType.toLower().startsWith("application/x-www-form-urlencoded")) {
        r.formPairs = decodeForm(r.body);
    }
    // Recorded before the signal, so a handler of requestReceived() already finds the request in
    // requests().
    m_requests.append(r);
    Q_EMIT requestReceived(r);

    // Called once per request, as it uses up a queued reply.
    const Reply reply = replyFor(r);
    // The client may hang up during the delay and the socket be deleted; the guarded pointer then
    // turns null and sendDelayed() sends nothing.
    QPointer<QTcpSocket> target(socket);
    if (reply.delay.count() > 0 || reply.action == Reply::Action::Drop) {
        // Delayed answers use real time: they stand in for a slow network, not for the app's clock.
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        m_delayed.insert(timer, {target, reply});
        connect(timer, &QTimer::timeout, this, [this, timer] { sendDelayed(timer); });
        timer->start(reply.delay);
    } else {
        send(socket, reply);
    }
    // True tells the server that the request is taken and that the answer, even one still to come,
    // is this class's concern.
    return true;
}

void TestService::sendDelayed(QTimer *timer)
{
    // Taking the entry out before sending means an answer goes out once, whether its timer fired
    // or sendDelayedNow() got there first.
    const Delayed delayed = m_delayed.take(timer);
    timer->deleteLater();
    if (delayed.socket)
        send(delayed.socket, delayed.reply);
}

void TestService::sendDelayedNow()
{
    // A copy of the keys, because sendDelayed() removes entries from the hash during the loop. A
    // hash has no order, so the answers need not go out in the order their requests came.
    const QList<QTimer *> timers = m_delayed.keys();
    for (QTimer *timer : timers) {
        timer->stop();
        sendDelayed(timer);
    }
}

int TestService::keptBack() const
{
    // A delay of an hour or more stands for an answer that does not come in a test's time.
    constexpr std::chrono::hours kKeptBack{1};
    // Connections the client has given up are not counted. Its reply is finished by then, so
    // counting them would raise the limit in waitForAnswers() and let it return while another
    // answer is still on its way.
    int kept = int(std::count_if(m_hanging.cbegin(), m_hanging.cend(), [](const QPointer<QTcpSocket> &socket) {
        return socket && socket->state() == QAbstractSocket::ConnectedState;
    }));
    for (const Delayed &delayed : m_delayed) {
        // A reply delayed by 200 ms is thus waited for, while one from held(), at 24 hours, counts
        // as kept back.
        if (delayed.reply.delay >= kKeptBack && delayed.socket && delayed.socket->state() == QAbstractSocket::ConnectedState)
            ++kept;
    }
    return kept;
}

void TestService::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    send(socket, Reply::httpError(404));
}

TestService::Reply TestService::replyFor(const Request &request)
{
    // The endpoint is settled first, so a path reply set for this same path is never used.
    if (request.path == QLatin1String(kEndpointPath))
        return apiReply(request.func());
    if (m_pathReplies.contains(request.path))
        return m_pathReplies.value(request.path);
    if (!m_staticDir.isEmpty()) {
        // Only files inside the folder: a cleaned path that climbs out of it is not served.
        const QString relative = QDir::cleanPath(request.path).remove(0, 1);
        const QString file = QDir::cleanPath(m_staticDir + QLatin1Char('/') + relative);
        // The slash in the prefix matters: with the folder "/srv/a", the file "/srv/ab/x" would
        // otherwise pass as being inside. Folders fail isFile() and end in the 404 below.
        if (!relative.startsWith(QLatin1String("..")) && file.startsWith(m_staticDir + QLatin1Char('/'))
            && QFileInfo(file).isFile()) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                return Reply::text(f.readAll(), contentTypeForFile(file));
        }
    }
    return Reply::httpError(404);
}

TestService::Reply TestService::apiReply(const QString &func)
{
    auto queued = m_queued.find(func);
    // The list stays in the hash after its last reply is taken, so being found is not enough; an
    // empty one falls through to the standing reply.
    if (queued != m_queued.end() && !queued->isEmpty())
        return queued->takeFirst();
    if (m_standing.contains(func))
        return m_standing.value(func);
    // func comes from the request and becomes a file name. Refusing separators and a leading dot
    // keeps it to a plain name directly in the fixture folder.
    if (!m_fixtureDir.isEmpty() && !func.isEmpty() && !func.contains(QLatin1Char('/'))
        && !func.contains(QLatin1Char('\\')) && !func.startsWith(QLatin1Char('.'))) {
        // Read anew for each request, so an edited fixture takes effect without a restart.
        QFile f(m_fixtureDir + QLatin1Char('/') + func + QStringLiteral(".json"));
        if (f.open(QIODevice::ReadOnly))
            return Reply::text(f.readAll(), "application/json");
    }
    return m_unscripted;
}

void TestService::send(QTcpSocket *socket, const Reply &reply)
{
    switch (reply.action) {
    case Reply::Action::Hang:
        // Nothing is written and the socket stays open. It is remembered only so that keptBack()
        // can count it, and entries whose socket is gone are dropped on the way.
        m_hanging.removeIf([](const QPointer<QTcpSocket> &kept) { return !kept; });
        m_hanging.append(socket);
        return;
    case Reply::Action::Drop:
        socket->abort();
        return;
    case Reply::Action::Respond:
        break;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    // True means that no Content-Length is to be added: either the close marks the end of the
    // body, or a scripted header below brings its own. A scripted 20 for a body of 10 bytes leaves
    // the client waiting for more.
    bool lengthGiven = reply.closeDelimited;
    for (const auto &[name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        lengthGiven = lengthGiven || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!lengthGiven)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "\r\n";
    if (reply.drip.count() == 0) {
        socket->write(head + reply.body);
        // The socket closes only after the bytes just written have gone out, so the body arrives
        // whole.
        if (reply.closeDelimited)
            socket->disconnectFromHost();
        return;
    }
    socket->write(head);
    // The drip uses real time, like the delays; it stops with the connection.
    auto *timer = new QTimer(socket);
    // The count of bytes sent must outlive this call and change from one tick to the next, so the
    // handler shares it by pointer.
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, sent, reply] {
        // Checked before writing, so the end comes one tick after the last byte: three bytes at
        // 100 ms go out at 100, 200 and 300, and the timer ends at 400. An empty body ends on the
        // first tick.
        if (*sent >= reply.body.size() || socket->state() != QAbstractSocket::ConnectedState) {
            timer->deleteLater();
            if (reply.closeDelimited)
                socket->disconnectFromHost();
            return;
        }
        socket->write(reply.body.mid((*sent)++, 1));
    });
    timer->start(reply.drip);
}

#include "moc_testservice.cpp"
