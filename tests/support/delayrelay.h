#pragma once

#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>

class QThread;

/// A TCP relay on 127.0.0.1 in front of a loopback service, on a thread of its own: what
/// either side sends reaches the other half a round trip later, as over a phone's network,
/// and the service's close reaches the client a further lag after its last bytes, as when
/// a TLS service's FIN trails its close_notify. Bytes the client sends after the service
/// closed are answered with a reset, as the service's own system would.
class DelayRelay final
{
    Q_DISABLE_COPY_MOVE(DelayRelay)
public:
    DelayRelay(const QUrl &service, std::chrono::milliseconds roundTrip, std::chrono::milliseconds closeLag = {});
    /// Stops the relay and waits for its thread; its connections close.
    ~DelayRelay();

    /// @p path at the relay, in the service's scheme.
    QUrl url(const QString &path) const;
    /// Connections the client opened through the relay so far.
    int accepted() const { return m_accepted->load(); }

private:
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic<int>> m_accepted;
    QUrl m_base;
};
