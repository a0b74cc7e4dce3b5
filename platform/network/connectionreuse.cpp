#include "connectionreuse.h"

#include <QByteArray>
#include <QList>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

ConnectionReuse::Peer ConnectionReuse::peek(qintptr descriptor)
{
    if (descriptor < 0)
        return Peer::Closed;
    char byte = 0;
    ssize_t got = -1;
    do {
        got = ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got > 0)
        return Peer::Unread;
    if (got == 0)
        return Peer::Closed;
    // Nothing to read yet: the connection is open. Any other error (reset, not a socket)
    // leaves it of no use.
    return errno == EAGAIN || errno == EWOULDBLOCK ? Peer::Silent : Peer::Closed;
}

bool ConnectionReuse::mayCarry(std::chrono::milliseconds idle, std::chrono::milliseconds window, bool idempotent)
{
    if (idle.count() < 0)
        return false;
    return idempotent || idle < window;
}

std::optional<std::chrono::milliseconds> ConnectionReuse::statedIdle(QByteArrayView keepAlive)
{
    for (const QByteArray &part : keepAlive.toByteArray().split(',')) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "timeout")
            continue;
        bool ok = false;
        const qint64 seconds = part.mid(equals + 1).trimmed().toLongLong(&ok);
        // A day is more than any service keeps an idle connection: a larger figure is noise.
        if (!ok || seconds < 0 || seconds > 24 * 3600)
            return std::nullopt;
        return std::chrono::seconds(seconds);
    }
    return std::nullopt;
}

ConnectionReuse::Known &ConnectionReuse::known(const QString &service)
{
    if (!m_known.contains(service) && m_known.size() >= kMaxServices)
        m_known.clear();
    return m_known[service];
}

void ConnectionReuse::stated(const QString &service, std::chrono::milliseconds idle)
{
    known(service).stated = idle;
}

void ConnectionReuse::seenClosing(const QString &service, std::chrono::milliseconds idle)
{
    if (idle.count() < 0)
        return;
    std::optional<std::chrono::milliseconds> &seen = known(service).seen;
    seen = seen ? std::min(*seen, idle) : idle;
}

std::chrono::milliseconds ConnectionReuse::window(const QString &service, std::chrono::milliseconds roundTrip) const
{
    const Known found = m_known.value(service);
    std::chrono::milliseconds idle = kAssumedIdle;
    if (found.stated && found.seen)
        idle = std::min(*found.stated, *found.seen);
    else if (found.stated)
        idle = *found.stated;
    else if (found.seen)
        idle = *found.seen;
    return idle - std::max(roundTrip, std::chrono::milliseconds(0)) - kMargin;
}
