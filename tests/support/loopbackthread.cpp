/*
 * Runs a LoopbackServer on a thread with its own event loop, so that it can answer while the
 * calling thread blocks. The constructor waits on a promise for the server's address, and the
 * destructor ends the loop and joins the thread.
 */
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

    std::future<QUrl> base() { return m_base.get_future(); }

protected:
    void run() override
    {
        LoopbackServer server(std::move(m_handler));
        // Set-up comes before the address is published, so TLS chosen there already shows as https
        // in the base URL.
        if (m_setUp)
            m_setUp(server);
        m_base.set_value(server.url(QString()));
        exec();
    }

private:
    LoopbackServer::Handler m_handler;
    std::function<void(LoopbackServer &)> m_setUp;
    std::promise<QUrl> m_base;
};

} // namespace

LoopbackThread::LoopbackThread(LoopbackServer::Handler handler, std::function<void(LoopbackServer &)> setUp)
{
    auto thread = std::make_unique<ServerThread>(std::move(handler), std::move(setUp));
    std::future<QUrl> base = thread->base();
    thread->start();
    m_base = base.get();
    m_thread = std::move(thread);
}

LoopbackThread::~LoopbackThread()
{
    m_thread->quit();
    m_thread->wait();
}

QUrl LoopbackThread::url(const QString &path) const
{
    QUrl url = m_base;
    url.setPath(path);
    return url;
}
