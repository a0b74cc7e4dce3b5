#include "singleinstance.h"

#include "platform/datapaths.h"
#include "platform/timer.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QVariant>

namespace {

// A blocking wait for a local peer: the running instance answers at once or not at all.
constexpr int kConnectWaitMs = 1000;
// Connection attempts on a socket whose holder does not take them (its queue is full)
// before the start gives up: about kBusyAttempts * kConnectWaitMs.
constexpr int kBusyAttempts = 4;
// A second start writes its URLs at once and hangs up; a peer still connected after this
// is not one, and each one kept would hold a descriptor for the life of the app.
constexpr std::chrono::seconds kPeerLifetime{3};

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

SingleInstance::~SingleInstance()
{
    // Open connections are the server's children and close as it goes; what they would
    // report then must not reach this object, which is already being destroyed.
    if (m_server) {
        for (QLocalSocket *socket : m_server->findChildren<QLocalSocket *>()) {
            QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
            QObject::disconnect(socket, &QLocalSocket::disconnected, nullptr, nullptr);
        }
        delete m_server;
    }
}

QString SingleInstance::defaultName()
{
    const QByteArray root = DataPaths::root().toUtf8();
    const QString name = QStringLiteral("korvane-")
                         + QString::fromLatin1(QCryptographicHash::hash(root, QCryptographicHash::Sha256).toHex().left(16));
    // In the user's private runtime folder: a bare name lands in the shared temp folder,
    // where another account could listen first and receive the URLs meant for us.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
}

std::optional<SingleInstance::Claim> SingleInstance::handOver(const QStringList &urls) const
{
    QLocalSocket peer;
    peer.connectToServer(m_name);
    if (!peer.waitForConnected(kConnectWaitMs)) {
        // Refused or absent: nobody listens (a socket file left by a crashed run is
        // stale). Anything else, a full queue above all, means somebody may.
        const auto error = peer.error();
        if (error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError)
            return std::nullopt;
        return Claim::Busy;
    }
    QByteArray message;
    for (const QString &url : urls.mid(0, kMaxUrls))
        message += url.toUtf8().left(kMaxLineLength).replace('\n', ' ') + '\n';
    peer.write(message);
    peer.waitForBytesWritten(kConnectWaitMs);
    peer.disconnectFromServer();
    if (peer.state() != QLocalSocket::UnconnectedState)
        peer.waitForDisconnected(kConnectWaitMs);
    return Claim::HandedOver;
}

SingleInstance::Claim SingleInstance::claim(const QStringList &urls)
{
    for (int attempt = 1;; ++attempt) {
        const std::optional<Claim> answer = handOver(urls);
        if (!answer)
            break;
        if (*answer == Claim::HandedOver || attempt == kBusyAttempts)
            return *answer;
    }
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    // Without the socket the app still runs, only without the hand-over.
    m_server->listen(m_name);
    return Claim::First;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setProperty("urls", 0);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
            readFrom(socket);
            socket->deleteLater();
        });
        Timer::singleShot(kPeerLifetime, socket, [socket] { socket->abort(); });
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    int count = socket->property("urls").toInt();
    bool refused = false;
    while (!refused && socket->canReadLine()) {
        const QByteArray raw = socket->readLine(kMaxLineLength + 2);
        // A line too long to be a URL, or too many of them: the peer is not one of us.
        refused = !raw.endsWith('\n') || ++count > kMaxUrls;
        const QByteArray line = raw.trimmed();
        if (!refused && !line.isEmpty())
            Q_EMIT urlReceived(QString::fromUtf8(line));
    }
    refused = refused || socket->bytesAvailable() > kMaxLineLength;
    socket->setProperty("urls", count);
    if (refused)
        socket->abort();
}

#include "moc_singleinstance.cpp"
