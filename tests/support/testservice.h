#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <chrono>

class QNetworkAccessManager;
class QTimer;

class QImage;
class QTcpSocket;

/// A stand-in for the service on 127.0.0.1, on a port the OS chooses.
///
/// The API endpoint ("/api/mobile1.0/index.php") answers per "func" with replies a test
/// scripts (or, for the dev service, from a folder of JSON fixtures); other paths
/// answer from scripted path replies or static files. Every request is recorded with
/// its path, headers, raw body, decoded form fields and multipart parts. A reply can
/// be delayed, dropped, left hanging, dripped a byte at a time, or be HTML, garbage,
/// a redirect or an HTTP error.
class TestService final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TestService)
public:
    static constexpr const char *kEndpointPath = "/api/mobile1.0/index.php";

    /// One scripted answer.
    struct Reply {
        enum class Action { Respond, Drop, Hang };
        Action action = Action::Respond;
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        std::chrono::milliseconds delay{0};
        /// Headers sent besides Content-Type and Content-Length (a Content-Length here replaces the true one).
        QList<QPair<QByteArray, QByteArray>> headers;
        /// Sends the body a byte at a time at this interval (0: all at once).
        std::chrono::milliseconds drip{0};
        /// No Content-Length: the body ends when the service closes the connection.
        bool closeDelimited = false;

        static Reply json(const QJsonObject &object, int status = 200);
        static Reply text(const QByteArray &body, const QByteArray &contentType, int status = 200);
        static Reply html(const QByteArray &body = "<html><body>Service unavailable</body></html>");
        static Reply garbage();
        static Reply httpError(int status);
        /// Closes the connection without a word.
        static Reply drop();
        /// Never answers (for timeouts).
        static Reply hang();
        /// A redirect to @p location with an empty body.
        static Reply redirect(int status, const QByteArray &location);
        /// The same reply after @p ms.
        Reply delayed(std::chrono::milliseconds ms) const;
        /// The same reply, kept back until the test calls sendDelayedNow(): for a reply
        /// that must come last however slow the machine is.
        Reply held() const;
        /// The same reply with one more header.
        Reply withHeader(const QByteArray &name, const QByteArray &value) const;
        /// The same reply, its body sent one byte every @p interval.
        Reply dripped(std::chrono::milliseconds interval) const;
        /// The same reply without a Content-Length, ended by closing the connection.
        Reply closingConnection() const;
    };

    /// One part of a multipart request.
    struct Part {
        QString name;
        QString fileName;
        QByteArray contentType;
        QByteArray data;
    };

    /// One request as it arrived.
    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        /// The form fields in order (percent and '+' decoded); multipart text parts too.
        QList<QPair<QString, QString>> formPairs;
        QList<Part> parts;

        QByteArray header(const QByteArray &name) const;
        bool hasField(const QString &name) const;
        QString field(const QString &name) const;
        /// The field names, sorted.
        QStringList fieldNames() const;
        QString func() const { return field(QStringLiteral("func")); }
    };

    explicit TestService(QObject *parent = nullptr);
    ~TestService() override;

    /// Listens on 127.0.0.1 (port 0: the OS chooses); false when it cannot.
    bool start(quint16 port = 0);
    quint16 port() const { return m_port; }
    /// "http://127.0.0.1:<port>": the web host (and second host) for the client.
    QString baseUrl() const;

    /// The standing reply of the API endpoint for @p func.
    void setReply(const QString &func, const Reply &reply);
    /// A one-time reply for @p func, used (in order) before the standing one.
    void enqueueReply(const QString &func, const Reply &reply);
    /// The reply for a func nobody scripted (default: HTTP 404 with a JSON "msg").
    void setUnscriptedReply(const Reply &reply);
    /// Answers unscripted funcs from "<dir>/<func>.json" when such a file exists.
    void setFixtureDir(const QString &dir);

    /// A scripted reply for another path (any method), e.g. the crash-report endpoint.
    void setPathReply(const QString &path, const Reply &reply);
    /// A static file served at @p path.
    void setStaticFile(const QString &path, const QByteArray &data, const QByteArray &contentType = {});
    /// Serves the files under @p dir at their relative paths (nothing outside it).
    void setStaticDir(const QString &dir);
    /// A picture served at @p path, encoded as @p format ("PNG", "JPEG", "GIF"...).
    void setPicture(const QString &path, const QImage &image, const char *format = "PNG");
    /// The requests that asked for @p path, in arrival order.
    QList<Request> requestsTo(const QString &path) const;

    QList<Request> requests() const { return m_requests; }
    /// The API requests for @p func, in arrival order.
    QList<Request> requestsFor(const QString &func) const;
    void clearRequests() { m_requests.clear(); }
    /// Sends every delayed answer still waiting, now: a test that held its replies back
    /// for a long delay lets them go once it has seen what it wanted.
    void sendDelayedNow();
    /// The requests whose answers the service keeps back until sendDelayedNow() or for good
    /// (held or hanging), their connections still open. A test on a manual clock moves it
    /// while every request the app has begun is one of these, and otherwise waits in real time
    /// for the answers on their way.
    int keptBack() const;
    /// Waits until every request a client began towards this service has arrived and has
    /// either been answered and its reply finished (its handler run, and the calls it queued),
    /// or is one the service keeps back: what a reply changes on the UI thread, or asks next,
    /// is there by then (work it put on other threads: waitForAnswersAndTheirWork()). False
    /// when that does not come within the tests' bound.
    bool waitForAnswers();
    /// As waitForAnswers(), then waits for the work the replies' handlers put on other threads
    /// and for what that work hands back to the UI thread. Not while a test holds such work.
    bool waitForAnswersAndTheirWork();
    /// Waits until @p func was asked @p count times (one at least), then for the answers
    /// (waitForAnswers()), so that a further request would show; true when exactly @p count
    /// arrived.
    bool waitForRequests(const QString &func, int count);

    /// Decoders, public so tests can check them on their own.
    static QList<QPair<QString, QString>> decodeForm(const QByteArray &body);
    static QList<Part> decodeMultipart(const QByteArray &contentType, const QByteArray &body);

Q_SIGNALS:
    /// A request arrived; its reply is chosen after this, so a handler may enqueue it.
    void requestReceived(const TestService::Request &request);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Reply replyFor(const Request &request);
    Reply apiReply(const QString &func);
    void send(QTcpSocket *socket, const Reply &reply);
    void sendDelayed(QTimer *timer);
    /// The requests towards this service that a client began and that have not finished.
    int unfinished() const;

    struct Delayed {
        QPointer<QTcpSocket> socket;
        Reply reply;
    };
    quint16 m_port = 0;
    QHash<QString, Reply> m_standing;
    QHash<QString, QList<Reply>> m_queued;
    Reply m_unscripted;
    QString m_fixtureDir;
    QHash<QString, Reply> m_pathReplies;
    QString m_staticDir;
    QList<Request> m_requests;
    QHash<QTimer *, Delayed> m_delayed;
    QList<QPointer<QTcpSocket>> m_hanging;
    /// The network managers seen beginning a request since start().
    QList<QPointer<QNetworkAccessManager>> m_managers;
};

// Replies are test data in QtTest tables.
Q_DECLARE_METATYPE(TestService::Reply)
