#include "loopbackthread.h"

#include <QThread>

#include <future>
#include <utility>

namespace {

class ServerThread final : public QThread
{
public:
    ServerThread(LoopbackServer::Handler handler, std::function<void(LoopbackServer &)> setUp)
        : m_handler(std::move(handler))
        , m_setUp(std::move(setUp))
    {
    }

    std::future<quint16> port() { return m_port.get_future(); }

protected:
    void run() override
    {
        LoopbackServer server(std::move(m_handler));
        if (m_setUp)
            m_setUp(server);
        m_port.set_value(server.serverPort());
        exec();
    }

private:
    LoopbackServer::Handler m_handler;
    std::function<void(LoopbackServer &)> m_setUp;
    std::promise<quint16> m_port;
};

} // namespace

LoopbackThread::LoopbackThread(LoopbackServer::Handler handler, std::function<void(LoopbackServer &)> setUp)
{
    auto thread = std::make_unique<ServerThread>(std::move(handler), std::move(setUp));
    std::future<quint16> port = thread->port();
    thread->start();
    m_port = port.get();
    m_thread = std::move(thread);
}

LoopbackThread::~LoopbackThread()
{
    m_thread->quit();
    m_thread->wait();
}

QUrl LoopbackThread::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}
