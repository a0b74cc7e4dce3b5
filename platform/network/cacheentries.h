#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>

class QAbstractNetworkCache;
class QIODevice;
class QNetworkAccessManager;
class QNetworkCacheMetaData;

/// The entries a network manager's cache is being given, each reply's body written into its
/// own as it arrives, and each ended by the reply it belongs to.
///
/// A cache ends an entry whole by its device (insert), but cancels one by its address only
/// (remove), and then whichever entry of that address it finds: with two replies of one
/// address being stored, the one that fails could cancel the other's entry and leave its own
/// open. So an entry given up is closed at once and cancelled once no other entry of its
/// address is still being written (each cancel then takes one of the given-up ones); a request
/// that changes what an address names cancels every entry of it and drops the stored reply.
class CacheEntries final
{
    Q_DISABLE_COPY_MOVE(CacheEntries)
public:
    /// An entry being written; 0: none.
    using Id = quint64;

    explicit CacheEntries(QNetworkAccessManager *manager);

    /// Starts an entry described by @p meta in the manager's cache: its id, and the device to
    /// write the body into; none when the cache takes no such entry.
    Id begin(const QNetworkCacheMetaData &meta, QPointer<QIODevice> *device);
    /// Ends entry @p id: stored when its reply came @p whole (and the cache still holds its
    /// device), given up otherwise.
    void end(Id id, bool whole);
    /// What @p url names has changed: its stored reply and the entries being written of it go.
    void drop(const QUrl &url);

private:
    struct Entry {
        Id id;
        QUrl url;
        QPointer<QAbstractNetworkCache> cache;
        QPointer<QIODevice> device;
        bool givenUp;
    };

    // Cancels the given-up entries of @p url once none of it is still being written.
    void settle(const QUrl &url);
    // Cancels every entry of @p url.
    void cancelAll(const QUrl &url);

    QNetworkAccessManager *m_manager;
    QList<Entry> m_entries;
    Id m_lastId = 0;
};
