#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

/// One posted notification: its name, an optional object and optional details.
struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

/// The process-wide notification centre, keyed by the app's notification names.
///
/// Observers are tied to a QObject: when it is destroyed its observations end.
/// post() delivers in the order the observers were added, always on the UI thread: at once
/// when posted there, and by a queued call when another thread posts (the centre must outlive
/// that call). Observations are added and removed on the UI thread only.
class NotificationCenter
{
    Q_DISABLE_COPY_MOVE(NotificationCenter)
public:
    using Handler = std::function<void(const Notification &)>;

    NotificationCenter() = default;
    static NotificationCenter &defaultCenter();

    void addObserver(QObject *observer, const QString &name, Handler handler);
    /// Ends every observation of @p observer (of @p name only, when given).
    void removeObserver(QObject *observer, const QString &name = {});
    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});

    int observerCount(const QString &name) const;

private:
    struct Entry {
        quint64 id;
        QPointer<QObject> observer;
        Handler handler;
    };
    QHash<QString, QList<Entry>> m_entries;
    quint64 m_nextId = 1;
};
