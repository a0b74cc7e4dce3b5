#include "replyhead.h"

#include "platform/timer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkReply>
#include <QUrl>

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Qt's network thread reads a head for as long as bytes keep coming before it looks at an
// abort, so the connections to the reply's service that have bytes waiting are ended
// underneath it, in the kernel: the thread then sees a dropped connection and lets go.
// A connection with nothing waiting is left to the abort.
void endStreamingConnections(const QUrl &url)
{
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    const QHostAddress literal(url.host());
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const QStringList names = fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        if (!ok || !QFile::symLinkTarget(fds.filePath(name)).contains(QLatin1String("socket:[")))
            continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            continue;
        const QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
        const int peerPort = peer.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port)
                           : peer.ss_family == AF_INET6
                               ? ntohs(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port)
                               : -1;
        if (peerPort != port || (!literal.isNull() && !address.isEqual(literal, QHostAddress::TolerantConversion)))
            continue;
        int waiting = 0;
        if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
            ::shutdown(fd, SHUT_RDWR);
    }
}

} // namespace

namespace ReplyHead {

void limit(QNetworkReply *reply, std::function<void()> onCut, std::chrono::seconds timeout)
{
    auto *timer = new Timer(reply);
    QObject::connect(timer, &Timer::timeout, reply, [reply, onCut = std::move(onCut)] {
        if (onCut)
            onCut();
        const QUrl url = reply->url();
        reply->abort();
        endStreamingConnections(url);
    });
    // A request body still going out is no fault of the service's.
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, [timer, timeout] {
        if (timer->isValid())
            timer->start(timeout, false);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, &Timer::stop);
    QObject::connect(reply, &QNetworkReply::finished, timer, &Timer::stop);
    timer->start(timeout, false);
}

} // namespace ReplyHead
