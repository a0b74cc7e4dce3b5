#include "notificationcenter.h"

#include "mainqueue.h"
#include "uithread.h"

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject *observer, const QString &name, Handler handler)
{
    UiThread::check(Q_FUNC_INFO);
    if (!observer || !handler)
        return;
    m_entries[name].append({m_nextId++, QPointer<QObject>(observer), std::move(handler)});
}

void NotificationCenter::removeObserver(QObject *observer, const QString &name)
{
    UiThread::check(Q_FUNC_INFO);
    const auto drop = [observer](const Entry &e) { return e.observer.isNull() || e.observer == observer; };
    if (!name.isEmpty()) {
        auto it = m_entries.find(name);
        if (it != m_entries.end())
            it->removeIf(drop);
        return;
    }
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        it->removeIf(drop);
}

void NotificationCenter::post(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    // Observers change what screens show and what the app holds: they hear it on the UI thread,
    // after what that thread is doing now, whoever posts.
    if (!UiThread::isCurrent()) {
        MainQueue::async([this, name, object, userInfo] { post(name, object, userInfo); });
        return;
    }
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return;
    it->removeIf([](const Entry &e) { return e.observer.isNull(); });
    // Observers may add or remove observations while handling: deliver to a snapshot,
    // skipping entries removed in the meantime.
    QList<quint64> ids;
    for (const Entry &e : std::as_const(*it))
        ids.append(e.id);
    const Notification n{name, object, userInfo};
    for (quint64 id : ids) {
        auto list = m_entries.find(name);
        if (list == m_entries.end())
            return;
        auto entry = std::find_if(list->begin(), list->end(), [id](const Entry &e) { return e.id == id; });
        if (entry == list->end() || entry->observer.isNull())
            continue;
        const Handler handler = entry->handler; // the entry may go while it runs
        handler(n);
    }
}

int NotificationCenter::observerCount(const QString &name) const
{
    int count = 0;
    for (const Entry &e : m_entries.value(name))
        count += e.observer.isNull() ? 0 : 1;
    return count;
}
