#pragma once

#include <QByteArray>
#include <QList>

#include <memory>

/// One queued step of a device conversation: an operating directive and the bytes it
/// writes (empty for directives that write nothing or build their bytes themselves).
struct VDProtocolMessage
{
    int operatingDirective = 0;
    QByteArray commandData;
};

using VDProtocolMessagePtr = std::shared_ptr<VDProtocolMessage>;
/// A directive queue, first element first. A queue and its copy share the messages, so
/// the bytes of a message (the clock command too) are fixed when the queue is built.
using VDProtocolQueue = QList<VDProtocolMessagePtr>;

/// First-in-first-out operations on a directive queue.
namespace QueueAdditions {

/// Appends @p message; a null message is ignored.
inline void enqueue(VDProtocolQueue &queue, const VDProtocolMessagePtr &message)
{
    if (message)
        queue.append(message);
}

/// Removes and returns the first message; null when the queue is empty.
inline VDProtocolMessagePtr dequeue(VDProtocolQueue &queue)
{
    return queue.isEmpty() ? VDProtocolMessagePtr() : queue.takeFirst();
}

/// The first message, left in place; null when the queue is empty.
inline VDProtocolMessagePtr peekqueue(const VDProtocolQueue &queue)
{
    return queue.isEmpty() ? VDProtocolMessagePtr() : queue.first();
}

} // namespace QueueAdditions
