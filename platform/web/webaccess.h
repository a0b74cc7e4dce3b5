#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <utility>

class WebBackend;

/// A request as the app builds it: its address, its header lines, and how the transfer treats
/// it. The network stack turns it into its own request when it is sent.
class WebRequest
{
public:
    WebRequest() = default;
    explicit WebRequest(const QUrl &url) : m_url(url) {}

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }

    /// The value of header @p name (compared without case), or empty.
    QByteArray rawHeader(QByteArrayView name) const;
    /// Sets header @p name to @p value, in place of any it had.
    void setRawHeader(const QByteArray &name, const QByteArray &value);
    const QList<std::pair<QByteArray, QByteArray>> &rawHeaders() const { return m_headers; }

    /// A stored copy answers, fresh or stale, without asking the server (a picture's address
    /// names one picture); otherwise HTTP caching decides.
    bool prefersCache() const { return m_prefersCache; }
    void setPrefersCache(bool prefer) { m_prefersCache = prefer; }
    /// How long a stored reply its server gave no freshness serves without asking (0: the
    /// cache's own rule).
    std::chrono::seconds defaultLifetime() const { return m_defaultLifetime; }
    void setDefaultLifetime(std::chrono::seconds lifetime) { m_defaultLifetime = lifetime; }
    /// A transfer that stops moving for this long (once it has a connection) fails; 0: none.
    std::chrono::milliseconds transferTimeout() const { return m_transferTimeout; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }
    /// Redirects are followed to the request's own origin only (else the stack's policy).
    bool sameOriginRedirects() const { return m_sameOriginRedirects; }
    void setSameOriginRedirects(bool same) { m_sameOriginRedirects = same; }

private:
    QUrl m_url;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    std::chrono::seconds m_defaultLifetime{0};
    std::chrono::milliseconds m_transferTimeout{0};
    bool m_prefersCache = false;
    bool m_sameOriginRedirects = false;
};

/// One transfer in flight. The stack that made it owns it (destroyed with the stack); the
/// caller ends it early with abort() and lets it go with deleteLater() once done with it.
class WebReply : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebReply)
public:
    using QObject::QObject;
    ~WebReply() override;

    /// The status the reply's head gave, or 0 before one came (or when none will).
    virtual int httpStatus() const = 0;
    /// The transfer failed: refused, dropped, aborted, timed out, a lookup failure, a redirect
    /// not followed, or a status of 400 and above.
    virtual bool failed() const = 0;
    /// Why it failed, for developers.
    virtual QString errorString() const = 0;
    /// Header @p name of the reply's head, or empty.
    virtual QByteArray rawHeader(const QByteArray &name) const = 0;
    /// The body's length as its head states it, or -1.
    virtual qint64 declaredLength() const = 0;
    /// All the body there is, taken in one piece, with kBodyReadAhead to spare past its end.
    virtual QByteArray takeBody() = 0;
    /// Ends the transfer: it finishes as failed.
    virtual void abort() = 0;

    /// Room a body taken with takeBody() has past its end: a reply's JSON parser reads up to
    /// this far past the last byte, and parses a body with the room in place rather than
    /// copying it first.
    static constexpr qsizetype kBodyReadAhead = 64;

Q_SIGNALS:
    void finished();
    /// The reply's head came (or changed, after a redirect).
    void metaDataChanged();
    void downloadProgress(qint64 received, qint64 total);
    void uploadProgress(qint64 sent, qint64 total);
    /// The request has a connection it is starting, and the request is sent: its transfer has
    /// begun, and a timeout for a transfer that stops moving can run from here.
    void socketStartedConnecting();
    void requestSent();
};

/// The app's way to the network. Nothing of the network stack is loaded until the first
/// request is sent: the stack (Qt's network module and the app's HTTP connections over it)
/// comes from a plugin, so that the start and its first frame do not pay for it.
///
/// Without the plugin every request fails at once, as a transport failure would (reported
/// after the call that made it, as any reply's end is).
class WebAccess : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebAccess)
public:
    /// Connections open at once to one host and port; further requests wait their turn.
    static constexpr int kConnectionsPerHost = 6;
    /// A reply whose head grows past this many bytes fails and its connection is closed.
    static constexpr qint64 kMaxHeadBytes = 64 * 1024;

    explicit WebAccess(QObject *parent = nullptr);
    ~WebAccess() override;

    /// Sends @p request with @p method and @p body. A request that is not idempotent is never
    /// sent twice.
    WebReply *send(const QByteArray &method, const WebRequest &request, const QByteArray &body = {});
    WebReply *get(const WebRequest &request) { return send(QByteArrayLiteral("GET"), request); }

    /// Keeps GET replies in @p folder (reached through the app's folder handles), up to
    /// @p maxBytes; takes effect when the stack is first used.
    void setDiskCache(const QString &folder, qint64 maxBytes);

    /// Connections open now, in use or kept (none before the stack is loaded).
    int openConnections() const;
    /// Whether the stack is loaded (the first request loads it).
    bool isLoaded() const { return m_backend != nullptr; }

    /// Whether the internet can be reached now, as the system tells the network stack (loading
    /// it); every state but "disconnected" counts, and so does a machine that cannot tell.
    static bool systemSaysReachable();

Q_SIGNALS:
    /// A request to @p url was sent, within the call that sent it.
    void sent(const QUrl &url);
    /// @p reply has finished: told before the reply's own finished() reaches those who sent it.
    void finished(WebReply *reply);

private:
    WebBackend *backend();

    std::unique_ptr<WebBackend> m_backend;
    bool m_tried = false;
    QString m_cacheFolder;
    qint64 m_cacheBytes = 0;
};

/// What the network plugin makes for a WebAccess: its own stack, owned by the WebAccess.
class WebBackend
{
public:
    virtual ~WebBackend() = default;
    virtual WebReply *send(const QByteArray &method, const WebRequest &request, const QByteArray &body) = 0;
    virtual void setDiskCache(const QString &folder, qint64 maxBytes) = 0;
    virtual int openConnections() const = 0;
};

/// The network plugin's root object.
class WebAccessPlugin
{
public:
    virtual ~WebAccessPlugin() = default;
    /// A new stack whose objects are @p parent's children.
    virtual std::unique_ptr<WebBackend> createBackend(QObject *parent) = 0;
    virtual bool systemSaysReachable() = 0;
};

#define KorvaneWebAccessPlugin_iid "com.tessaly.korvane.WebAccessPlugin/1"
Q_DECLARE_INTERFACE(WebAccessPlugin, KorvaneWebAccessPlugin_iid)
