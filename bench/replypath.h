#pragma once

#include "platform/backgroundwork.h"
#include "support/loopbackthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWidget>

#include <algorithm>
#include <functional>

/// A service on loopback, on a thread of its own, as the app meets a real one: a request to
/// the API is answered with the bytes set for its "func", any other with those set for its
/// path, and one with nothing set is refused. The app's own client takes the bytes off the
/// socket, so a reply's path starts where the transport hands it over.
class ReplyService final
{
    Q_DISABLE_COPY_MOVE(ReplyService)
public:
    ReplyService()
        : m_thread([this](QTcpSocket *socket, const QByteArray &head, int) { answer(socket, head); })
    {
    }

    /// Answers "func" (or a path) @p key with @p bytes from now on.
    void set(const QString &key, const QByteArray &bytes)
    {
        const QMutexLocker locker(&m_lock);
        m_replies.insert(key, bytes);
    }
    /// The scheme, host and port.
    QString baseUrl() const
    {
        QUrl base = m_thread.url(QString());
        base.setPath(QString());
        return base.toString();
    }

private:
    void answer(QTcpSocket *socket, const QByteArray &head)
    {
        QString key = QUrlQuery(QString::fromUtf8(LoopbackServer::requestBody(socket))).queryItemValue(QStringLiteral("func"));
        if (key.isEmpty())
            key = QString::fromUtf8(LoopbackServer::path(head));
        QByteArray body = R"({"code":0,"msg":"not scripted"})";
        {
            const QMutexLocker locker(&m_lock);
            body = m_replies.value(key, body);
        }
        socket->write(LoopbackServer::reply(body));
    }

    QMutex m_lock;
    QHash<QString, QByteArray> m_replies;
    LoopbackThread m_thread; // last: its thread answers from the members above
};

/// What a member waits through on a list: the time to the first frame that shows the rows,
/// the longest the UI thread went without turning its event loop on the way, and the time
/// the writes queued on the way (the screen's cache) took after that frame.
struct PathFigures
{
    bool reached = false;
    double firstFrameMs = 0;
    double uiGapMs = 0;
    double cacheWrittenMs = 0;
};

namespace replypath {

/// Sees the window's updates: the first one that comes once the rows are in is the frame
/// that shows them; the event loop ends right after it has been painted and flushed.
class FrameWatch final : public QObject
{
public:
    FrameWatch(std::function<bool()> shown, QEventLoop *loop)
        : m_shown(std::move(shown))
        , m_loop(loop)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && !m_framed && m_shown()) {
            m_framed = true;
            QMetaObject::invokeMethod(m_loop, [loop = m_loop] { loop->exit(0); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_shown;
    QEventLoop *m_loop;
    bool m_framed = false;
};

} // namespace replypath

/// A list's whole path as a member waits on it: @p open shows the screen in @p window (and
/// the screen sends its request), then the event loop runs, sleeping while nothing is due,
/// until @p shown holds and the window's next frame has been painted; then the writes queued
/// on the way land. The UI thread's gaps are seen by a 1 ms timer: between its beats the
/// thread sleeps, so the wait takes no core from the workers. Not reached within
/// @p timeoutMs: reached is false.
inline PathFigures replyToFirstFrame(QWidget *window, const std::function<void()> &open,
                                     const std::function<bool()> &shown, int timeoutMs = 120000)
{
    PathFigures figures;
    QEventLoop loop;
    replypath::FrameWatch watch(shown, &loop);
    window->installEventFilter(&watch);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });

    open();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    timeout.start(timeoutMs);
    figures.reached = loop.exec() == 0;
    const qint64 framed = clock.nsecsElapsed();
    beat.stop();
    window->removeEventFilter(&watch);
    longest = std::max(longest, framed - last);
    BackgroundWork::waitForDone();
    figures.firstFrameMs = double(framed) / 1e6;
    figures.uiGapMs = double(longest) / 1e6;
    figures.cacheWrittenMs = double(clock.nsecsElapsed() - framed) / 1e6;
    return figures;
}
