/*
 * Connects the app's own web interface to the Qt-based HTTP stack. A StackBackend owns one
 * manager, turns each WebRequest into a QNetworkRequest, and wraps the reply it gets in a
 * StackReply that passes signals and questions on. Lifetimes follow Qt parents, with QPointers
 * noticing when the other side has gone first.
 */
#include "networkplugin.h"

#include "foldercache.h"
#include "httpaccess.h"
#include "httpcache.h"

#include <QNetworkInformation>
#include <QNetworkReply>

// These limits are stated on both sides of the interface; a change to one alone stops the build.
static_assert(WebAccess::kConnectionsPerHost == HttpAccessManager::kConnectionsPerHost);
static_assert(WebAccess::kMaxHeadBytes == HttpAccessManager::kMaxHeadBytes);
static_assert(WebReply::kBodyReadAhead == HttpAccessManager::kBodyReadAhead);

// The network reply becomes the parent. Its signals are passed straight on as this object's own.
StackReply::StackReply(QNetworkReply *reply)
    : WebReply(reply)
    , m_reply(reply)
{
    connect(reply, &QNetworkReply::finished, this, &WebReply::finished);
    connect(reply, &QNetworkReply::metaDataChanged, this, &WebReply::metaDataChanged);
    connect(reply, &QNetworkReply::downloadProgress, this, &WebReply::downloadProgress);
    connect(reply, &QNetworkReply::uploadProgress, this, &WebReply::uploadProgress);
    connect(reply, &QNetworkReply::socketStartedConnecting, this, &WebReply::socketStartedConnecting);
    connect(reply, &QNetworkReply::requestSent, this, &WebReply::requestSent);
}

StackReply::~StackReply()
{
    // Let go of by the app: the network reply goes too (unless it is already going, with
    // its manager, and this with it).
    if (m_reply)
        m_reply->deleteLater();
}

int StackReply::httpStatus() const
{
    // Also 0 while no status is known, as an unset attribute converts to 0.
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

bool StackReply::failed() const
{
    // A network reply that is gone counts as failed; one still running without an error does not.
    return !m_reply || m_reply->error() != QNetworkReply::NoError;
}

QString StackReply::errorString() const
{
    return m_reply ? m_reply->errorString() : QString();
}

QByteArray StackReply::rawHeader(const QByteArray &name) const
{
    return m_reply ? m_reply->rawHeader(name) : QByteArray();
}

qint64 StackReply::declaredLength() const
{
    if (!m_reply)
        return -1;
    // A missing length stays apart from a stated 0: the first gives -1, the second 0.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

QByteArray StackReply::takeBody()
{
    return m_reply ? HttpAccessManager::takeBody(m_reply) : QByteArray();
}

void StackReply::abort()
{
    if (m_reply)
        m_reply->abort();
}

StackBackend::StackBackend(QObject *parent)
    : m_manager(new HttpAccessManager(parent))
{
}

StackBackend::~StackBackend()
{
    // The manager belongs to the parent given, not to this object. If the parent destroyed it
    // first, the pointer is null and the delete does nothing.
    delete m_manager.data();
}

WebReply *StackBackend::send(const QByteArray &method, const WebRequest &request, const QByteArray &body)
{
    QNetworkRequest sent(request.url());
    // Options below are set only when the request asks for them, so otherwise the manager's own
    // defaults hold.
    for (const auto &[name, value] : request.rawHeaders())
        sent.setRawHeader(name, value);
    if (request.prefersCache())
        sent.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    if (request.defaultLifetime().count() > 0)
        sent.setAttribute(HttpCache::DefaultLifetimeAttribute, qint64(request.defaultLifetime().count()));
    if (request.transferTimeout().count() > 0)
        sent.setTransferTimeout(int(request.transferTimeout().count()));
    if (request.sameOriginRedirects())
        sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // get() is given no body here, so a GET that has one goes out as a custom request.
    QNetworkReply *reply = method == "GET" && body.isEmpty() ? m_manager->get(sent)
                                                             : m_manager->sendCustomRequest(sent, method, body);
    return new StackReply(reply);
}

void StackBackend::setDiskCache(const QString &folder, qint64 maxBytes)
{
    m_manager->setCache(new FolderCache(folder, maxBytes, m_manager));
}

int StackBackend::openConnections() const
{
    return m_manager->openConnections();
}

std::unique_ptr<WebBackend> NetworkPlugin::createBackend(QObject *parent)
{
    return std::make_unique<StackBackend>(parent);
}

bool NetworkPlugin::systemSaysReachable()
{
    // Loading is done once; a machine without a backend has no instance and is taken as online.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation *information = loaded ? QNetworkInformation::instance() : nullptr;
    // Only a plain Disconnected counts as offline: an unknown state, or a network limited to local
    // reach, still lets requests be tried.
    return !information || information->reachability() != QNetworkInformation::Reachability::Disconnected;
}

#include "moc_networkplugin.cpp"
