#include "singleinstance.h"

#include "platform/datapaths.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

namespace {

// A blocking wait for a local peer: the running instance answers at once or not at all.
constexpr int kConnectWaitMs = 1000;

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    const QByteArray root = DataPaths::root().toUtf8();
    return QStringLiteral("korvane-")
           + QString::fromLatin1(QCryptographicHash::hash(root, QCryptographicHash::Sha256).toHex().left(16));
}

bool SingleInstance::claim(const QStringList &urls)
{
    {
        QLocalSocket peer;
        peer.connectToServer(m_name);
        if (peer.waitForConnected(kConnectWaitMs)) {
            QByteArray message;
            for (const QString &url : urls.mid(0, kMaxUrls))
                message += url.toUtf8().left(kMaxLineLength).replace('\n', ' ') + '\n';
            peer.write(message);
            peer.waitForBytesWritten(kConnectWaitMs);
            peer.disconnectFromServer();
            if (peer.state() != QLocalSocket::UnconnectedState)
                peer.waitForDisconnected(kConnectWaitMs);
            return false;
        }
    }
    // Nobody answers: a socket file left by a crashed run is stale.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    // Without the socket the app still runs, only without the hand-over.
    m_server->listen(m_name);
    return true;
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
