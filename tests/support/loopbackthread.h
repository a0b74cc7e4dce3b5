#pragma once

#include "support/loopbackserver.h"

#include <QUrl>

#include <functional>
#include <memory>

class QThread;

/// A LoopbackServer on a thread of its own: it answers, and ends idle connections, while
/// the main thread is busy, as a real service does, and it takes no time from the client
/// under test. Its handler (and @p setUp) run on that thread.
class LoopbackThread final
{
    Q_DISABLE_COPY_MOVE(LoopbackThread)
public:
    explicit LoopbackThread(LoopbackServer::Handler handler,
                            std::function<void(LoopbackServer &)> setUp = {});
    /// Stops the server and waits for its thread; its connections close.
    ~LoopbackThread();

    /// An address of the server's, https when @p setUp made it speak TLS.
    QUrl url(const QString &path) const;

private:
    std::unique_ptr<QThread> m_thread;
    QUrl m_base;
};
