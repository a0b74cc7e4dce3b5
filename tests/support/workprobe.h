#pragma once

#include "platform/backgroundwork.h"

#include <QCoreApplication>
#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

/// Sees where BackgroundWork runs each piece of work, by its label: on the main thread or
/// on another. It can also hold the work of one label where it runs until release(), so
/// a test can act (close a screen, tap) while the work waits. Installed for its life; at
/// its end held work goes on and all work ends. A hold may be bounded: a test that must see
/// the main thread get through while work is held (never waiting for it) fails rather than
/// hangs when the main thread does wait.
class WorkProbe
{
    Q_DISABLE_COPY_MOVE(WorkProbe)
public:
    WorkProbe()
    {
        BackgroundWork::setProbe([this](QLatin1StringView label) { seen(QString(label)); });
    }
    ~WorkProbe()
    {
        release();
        BackgroundWork::waitForDone();
        BackgroundWork::setProbe({});
    }

    /// How often work of @p label ran off the main thread, and on it.
    int offMain(const QString &label) const
    {
        const std::lock_guard locker(m_lock);
        return m_offMain.value(label);
    }
    int onMain(const QString &label) const
    {
        const std::lock_guard locker(m_lock);
        return m_onMain.value(label);
    }

    /// Holds work of @p label from now on until release().
    void hold(const QString &label)
    {
        holdAtMost(label, std::chrono::milliseconds::max());
    }
    /// As hold(), but work held for @p bound goes on by itself, and gaveUp() says so.
    void holdAtMost(const QString &label, std::chrono::milliseconds bound)
    {
        const std::lock_guard locker(m_lock);
        m_held = label;
        m_bound = bound;
    }
    /// Whether held work went on by itself, not released.
    bool gaveUp() const
    {
        const std::lock_guard locker(m_lock);
        return m_gaveUp;
    }
    /// The number of pieces of work waiting in hold().
    int waiting() const
    {
        const std::lock_guard locker(m_lock);
        return m_waiting;
    }
    void release()
    {
        const std::lock_guard locker(m_lock);
        m_held.clear();
        m_released.notify_all();
    }

private:
    void seen(const QString &label)
    {
        std::unique_lock locker(m_lock);
        // Work held on the main thread would never be released: it is only counted.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++m_onMain[label];
            return;
        }
        ++m_offMain[label];
        if (m_held != label)
            return;
        ++m_waiting;
        const auto goOn = [&] { return m_held != label || m_gaveUp; };
        if (m_bound == std::chrono::milliseconds::max())
            m_released.wait(locker, goOn);
        else if (!m_released.wait_for(locker, m_bound, goOn))
            m_gaveUp = true;
        --m_waiting;
    }

    // The standard library's lock and condition: ThreadSanitizer sees a wait give the lock up
    // and take it again (it cannot see that inside Qt's own libraries).
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    QHash<QString, int> m_offMain;
    QHash<QString, int> m_onMain;
    QString m_held;
    std::chrono::milliseconds m_bound = std::chrono::milliseconds::max();
    bool m_gaveUp = false;
    int m_waiting = 0;
};
