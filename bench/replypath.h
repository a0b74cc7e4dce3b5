#pragma once

#include "platform/backgroundwork.h"
#include "support/loopbackthread.h"

#include <QCoreApplication>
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
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>

/// Now on the steady clock, in nanoseconds: the one clock of the service's thread and the UI's.
inline qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
    /// When the service began to write its latest reply since forgetFirstByte(): steady-clock
    /// nanoseconds, or -1 before it has. On loopback the app's side has it at once.
    qint64 firstByteAt() const { return m_firstByteAt.load(); }
    void forgetFirstByte() { m_firstByteAt.store(-1); }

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
        const QByteArray reply = LoopbackServer::reply(body);
        qint64 none = -1;
        m_firstByteAt.compare_exchange_strong(none, steadyNanoseconds());
        socket->write(reply);
    }

    QMutex m_lock;
    std::atomic<qint64> m_firstByteAt{-1};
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
/// on the way land. The clock starts at the reply's first byte (@p firstByteAt, steady-clock
/// nanoseconds or -1 while none has come; without it, at the opening): the time to the frame
/// and the UI thread's longest gap are what the reply's bytes cost from then on. The gaps are
/// seen by a 1 ms timer: between its beats the thread sleeps, so the wait takes no core from
/// the workers. Not reached within @p timeoutMs: reached is false.
inline PathFigures replyToFirstFrame(QWidget *window, const std::function<void()> &open,
                                     const std::function<bool()> &shown,
                                     const std::function<qint64()> &firstByteAt = {}, int timeoutMs = 120000)
{
    PathFigures figures;
    QEventLoop loop;
    replypath::FrameWatch watch(shown, &loop);
    window->installEventFilter(&watch);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });

    const qint64 opened = steadyNanoseconds();
    open();
    // Where the clock starts: the first byte once it has come (a gap that began before it
    // counts from it), the opening without a reply to wait for.
    const auto start = [&firstByteAt, opened] {
        if (!firstByteAt)
            return opened;
        const qint64 first = firstByteAt();
        return first >= 0 ? first : std::numeric_limits<qint64>::max();
    };
    qint64 last = opened;
    qint64 longest = 0;
    const auto beatAt = [&](qint64 now) {
        const qint64 from = std::max(last, start());
        if (now > from)
            longest = std::max(longest, now - from);
        last = now;
    };
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] { beatAt(steadyNanoseconds()); });
    beat.start();
    timeout.start(timeoutMs);
    figures.reached = loop.exec() == 0;
    const qint64 framed = steadyNanoseconds();
    beat.stop();
    window->removeEventFilter(&watch);
    beatAt(framed);
    BackgroundWork::waitForDone();
    figures.firstFrameMs = double(framed - std::min(start(), framed)) / 1e6;
    figures.uiGapMs = double(longest) / 1e6;
    figures.cacheWrittenMs = double(steadyNanoseconds() - framed) / 1e6;
    return figures;
}
