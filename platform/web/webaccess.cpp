/*
 * Carries requests to a network stack that a plugin supplies on the first send(), or answers with
 * a reply that fails when there is no plugin. Each WebAccess makes its own backend once and reuses
 * it, while the plugin is looked up once per process. Cache settings given before the backend
 * exists are remembered and handed over when it is made.
 */
#include "webaccess.h"

#include "platform/pluginloader.h"

#include <QLoggingCategory>
#include <QMetaObject>

namespace {
Q_LOGGING_CATEGORY(lcWebAccess, "korvane.web")

WebAccessPlugin *networkPlugin()
{
    // The result is kept even when null, so a failed load is not tried again.
    static WebAccessPlugin *const plugin =
        qobject_cast<WebAccessPlugin *>(AppPlugins::load(QStringLiteral("korvanenetwork")));
    return plugin;
}

/// The reply of a request sent without a network stack: it fails, after the call that sent it.
class UnsentReply final : public WebReply
{
public:
    explicit UnsentReply(QObject *parent)
        : WebReply(parent)
    {
        // Queued because nobody can be connected yet during construction; the event loop delivers
        // it after send() has returned.
        QMetaObject::invokeMethod(this, &WebReply::finished, Qt::QueuedConnection);
    }
    int httpStatus() const override { return 0; }
    bool failed() const override { return true; }
    QString errorString() const override { return QStringLiteral("no network stack"); }
    QByteArray rawHeader(const QByteArray &) const override { return {}; }
    qint64 declaredLength() const override { return -1; }
    QByteArray takeBody() override { return {}; }
    void abort() override {}
};

} // namespace

QByteArray WebRequest::rawHeader(QByteArrayView name) const
{
    for (const auto &[key, value] : m_headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void WebRequest::setRawHeader(const QByteArray &name, const QByteArray &value)
{
    // The first spelling of a name stays: setting "Accept" and then "accept" leaves one entry,
    // "Accept", with the new value.
    for (auto &[key, old] : m_headers) {
        if (QByteArrayView(name).compare(key, Qt::CaseInsensitive) == 0) {
            old = value;
            return;
        }
    }
    m_headers.append({name, value});
}

WebReply::~WebReply() = default;

WebAccess::WebAccess(QObject *parent)
    : QObject(parent)
{
}

WebAccess::~WebAccess()
{
    // The stack's replies go first, as their children would with a manager's own destruction.
    m_backend.reset();
}

WebBackend *WebAccess::backend()
{
    if (!m_tried) {
        m_tried = true;
        if (WebAccessPlugin *plugin = networkPlugin()) {
            m_backend = plugin->createBackend(this);
            if (!m_cacheFolder.isEmpty())
                m_backend->setDiskCache(m_cacheFolder, m_cacheBytes);
        } else {
            qCWarning(lcWebAccess) << "no network plugin: requests fail";
        }
    }
    return m_backend.get();
}

WebReply *WebAccess::send(const QByteArray &method, const WebRequest &request, const QByteArray &body)
{
    WebBackend *stack = backend();
    WebReply *reply = stack ? stack->send(method, request, body) : new UnsentReply(this);
    // Connected before the reply is handed out: direct connections run in the order they were
    // made, so this signal goes out ahead of the caller's own handlers.
    connect(reply, &WebReply::finished, this, [this, reply] { Q_EMIT finished(reply); });
    Q_EMIT sent(request.url());
    return reply;
}

void WebAccess::setDiskCache(const QString &folder, qint64 maxBytes)
{
    m_cacheFolder = folder;
    m_cacheBytes = maxBytes;
    if (m_backend)
        m_backend->setDiskCache(folder, maxBytes);
}

int WebAccess::openConnections() const
{
    return m_backend ? m_backend->openConnections() : 0;
}

bool WebAccess::systemSaysReachable()
{
    WebAccessPlugin *plugin = networkPlugin();
    // With no plugin the answer is yes, which leaves it to the request to fail.
    return !plugin || plugin->systemSaysReachable();
}

#include "moc_webaccess.cpp"
