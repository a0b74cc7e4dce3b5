/*
 * Decides whether a connection kept idle may take another request, from a look at its socket and
 * from what its service stated or was seen doing. The socket check, the header parser and the
 * final yes or no hold no state; the other methods share m_known, one entry per service. Reports
 * are written through known(), which makes a missing entry, while questions go through find(),
 * which does not. Both stamp the entry with the counter m_uses, so even a question changes which
 * service is forgotten next. window() turns an entry into the duration that mayCarry() compares an
 * idle time with.
 */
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
        // MSG_PEEK leaves the byte in the socket for the real reader, and MSG_DONTWAIT keeps this
        // one call from blocking whatever mode the descriptor is in. A call broken off by a signal
        // says nothing of the connection, so it is repeated.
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
    // The comparison is strict and idle is at least zero here, so a window of zero or less refuses
    // every request that is not idempotent; window() can therefore return a negative time as it
    // is.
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
        // Text that is not a plain number, such as "5s", fails the conversion and is passed over,
        // while "timeout=0" counts as a stated time of zero. "timeout=60, timeout=5" gives 5 s.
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
    // Room is made before the new entry goes in: a new entry starts with used at 0 and would
    // otherwise be picked as the oldest itself. The reference returned holds only until the table
    // next gains or loses an entry.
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
    return &*found;
}

void ConnectionReuse::stated(const QString &service, std::chrono::milliseconds idle)
{
    // A stated time that differs from what the service was seen doing does not undo what it was
    // seen doing: the shorter of the two counts (window()).
    known(service).stated = idle;
}

void ConnectionReuse::seenClosing(const QString &service, std::chrono::milliseconds idle)
{
    // The close itself was observed, so both its times are the same: one seen at 2000 ms is
    // disproved by a connection still open at 2250 ms.
    if (idle >= kShortestTimer)
        addClose(service, {idle, idle});
}

void ConnectionReuse::crossed(const QString &service, std::chrono::milliseconds idle, std::chrono::milliseconds roundTrip)
{
    const std::chrono::milliseconds age = std::max(idle, std::chrono::milliseconds(0));
    std::optional<Close> &crossing = known(service).crossing;
    // A crossing at 4900 ms with a round trip of 200 ms is kept as idle 4900 and openPast 5100, so
    // seenOpen() drops it from 5350 ms on. A later one at 5000 ms changes nothing; one at 4000 ms
    // replaces both times.
    if (!crossing || age < crossing->idle)
        crossing = Close{age, age + std::max(roundTrip, std::chrono::milliseconds(0))};
}

void ConnectionReuse::addClose(const QString &service, Close close)
{
    QList<Close> &closes = known(service).closes;
    closes.append(close);
    if (closes.size() > kClosesKept)
        closes.removeFirst();
}

bool ConnectionReuse::seenOpen(const QString &service, std::chrono::milliseconds idle)
{
    Known *entry = find(service);
    if (!entry)
        return false;
    const auto disproved = [idle](const Close &close) { return close.openPast + kMargin <= idle; };
    const bool crossingDisproved = entry->crossing && disproved(*entry->crossing);
    if (crossingDisproved)
        entry->crossing.reset();
    // removeIf() has to stand on the left: after a disproved crossing, the short circuit would
    // otherwise skip it and leave disproved closes in the list.
    return entry->closes.removeIf(disproved) > 0 || crossingDisproved;
}

std::optional<std::chrono::milliseconds> ConnectionReuse::seenIdle(const QString &service)
{
    const Known *entry = find(service);
    if (!entry)
        return std::nullopt;
    std::optional<std::chrono::milliseconds> shortest;
    if (entry->crossing)
        shortest = entry->crossing->idle;
    for (const Close &close : entry->closes)
        shortest = shortest ? std::min(*shortest, close.idle) : close.idle;
    return shortest;
}

std::chrono::milliseconds ConnectionReuse::window(const QString &service, std::chrono::milliseconds roundTrip)
{
    std::chrono::milliseconds idle = kAssumedIdle;
    // seenIdle() looks the same entry up again but inserts nothing, so this pointer stays good
    // across the call.
    const Known *entry = find(service);
    const std::optional<std::chrono::milliseconds> seen = seenIdle(service);
    if (entry && entry->stated && seen)
        idle = std::min(*entry->stated, *seen);
    else if (entry && entry->stated)
        idle = *entry->stated;
    else if (seen)
        idle = *seen;
    // With 5000 ms stated, 2000 ms seen and a round trip of 100 ms, the window is 2000 - 100 - 250
    // = 1650 ms. For an unknown service it is 1000 - 100 - 250 = 650 ms.
    return idle - std::max(roundTrip, std::chrono::milliseconds(0)) - kMargin;
}
