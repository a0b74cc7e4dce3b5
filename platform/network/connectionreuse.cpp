#include "connectionreuse.h"

#include <sys/socket.h>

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

bool ConnectionReuse::mayCarry(std::chrono::milliseconds idle, bool idempotent)
{
    if (idle.count() < 0)
        return false;
    return idempotent || idle < kFreshForOnce;
}
