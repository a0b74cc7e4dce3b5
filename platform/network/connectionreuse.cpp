#include "connectionreuse.h"

#include "platform/clock.h"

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
    std::optional<std::chrono::milliseconds> shortest;
    for (const QByteArray &part : keepAlive.toByteArray().split(',')) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "timeout")
            continue;
        bool ok = false;
        const qint64 seconds = part.mid(equals + 1).trimmed().toLongLong(&ok);
        // A day is more than any service keeps an idle connection: a larger figure is noise.
        if (!ok || seconds < 0 || seconds > 24 * 3600)
            continue;
        const std::chrono::milliseconds idle = std::chrono::seconds(seconds);
        shortest = shortest ? std::min(*shortest, idle) : idle;
    }
    return shortest;
}

ConnectionReuse::Known &ConnectionReuse::known(const QString &service)
{
    if (Known *found = find(service))
        return *found;
    if (m_known.size() >= kMaxServices) {
        const auto oldest = std::min_element(m_known.begin(), m_known.end(),
                                             [](const Known &a, const Known &b) { return a.used < b.used; });
        m_known.erase(oldest);
    }
    Known &made = m_known[service];
    made.used = ++m_uses;
    return made;
}

ConnectionReuse::Known *ConnectionReuse::find(const QString &service)
{
    const auto found = m_known.find(service);
    if (found == m_known.end())
        return nullptr;
    found->used = ++m_uses;
    const qint64 now = Clock::current()->monotonicMSecs();
    found->closes.removeIf([now](const Close &close) {
        return now - close.at >= std::chrono::milliseconds(kCloseLifetime).count();
    });
    return &*found;
}

void ConnectionReuse::stated(const QString &service, std::chrono::milliseconds idle)
{
    Known &entry = known(service);
    // A service that states another time than before was set up anew: what it did before says
    // nothing of what it does now.
    if (entry.stated && *entry.stated != idle)
        entry.closes.clear();
    entry.stated = idle;
}

void ConnectionReuse::seenClosing(const QString &service, std::chrono::milliseconds idle)
{
    if (idle < kShortestTimer)
        return;
    QList<Close> &closes = known(service).closes;
    closes.append({idle, Clock::current()->monotonicMSecs()});
    if (closes.size() > kClosesKept)
        closes.removeFirst();
}

void ConnectionReuse::seenOpen(const QString &service, std::chrono::milliseconds idle)
{
    if (Known *entry = find(service))
        entry->closes.removeIf([idle](const Close &close) { return close.idle <= idle; });
}

std::chrono::milliseconds ConnectionReuse::window(const QString &service, std::chrono::milliseconds roundTrip)
{
    std::chrono::milliseconds idle = kAssumedIdle;
    if (const Known *entry = find(service)) {
        std::optional<std::chrono::milliseconds> seen;
        for (const Close &close : entry->closes)
            seen = seen ? std::min(*seen, close.idle) : close.idle;
        if (entry->stated && seen)
            idle = std::min(*entry->stated, *seen);
        else if (entry->stated)
            idle = *entry->stated;
        else if (seen)
            idle = *seen;
    }
    return idle - std::max(roundTrip, std::chrono::milliseconds(0)) - kMargin;
}
