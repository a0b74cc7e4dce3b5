#include "cacheentries.h"

#include <QAbstractNetworkCache>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkCacheMetaData>

#include <algorithm>

CacheEntries::CacheEntries(QNetworkAccessManager *manager)
    : m_manager(manager)
{
}

CacheEntries::Id CacheEntries::begin(const QNetworkCacheMetaData &meta, QPointer<QIODevice> *device)
{
    QAbstractNetworkCache *cache = m_manager->cache();
    *device = cache ? cache->prepare(meta) : nullptr;
    if (!*device)
        return 0;
    m_entries.append({++m_lastId, meta.url(), cache, *device, false});
    return m_lastId;
}

void CacheEntries::end(Id id, bool whole)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.id == id; });
    if (found == m_entries.end())
        return;
    const QUrl url = found->url;
    // A cache set in another's place took the entries of the one before with it.
    if (!found->cache || found->cache != m_manager->cache()) {
        m_entries.erase(found);
        return;
    }
    if (whole && found->device) {
        QAbstractNetworkCache *cache = found->cache;
        QIODevice *device = found->device;
        m_entries.erase(found);
        cache->insert(device);
    } else {
        // A device the cache took back itself leaves its entry to be cancelled all the same.
        if (found->device)
            found->device->close();
        found->givenUp = true;
    }
    settle(url);
}

void CacheEntries::drop(const QUrl &url)
{
    cancelAll(url);
    if (QAbstractNetworkCache *cache = m_manager->cache())
        cache->remove(url);
}

void CacheEntries::settle(const QUrl &url)
{
    if (std::none_of(m_entries.cbegin(), m_entries.cend(), [&url](const Entry &e) { return e.url == url && !e.givenUp; }))
        cancelAll(url);
}

void CacheEntries::cancelAll(const QUrl &url)
{
    QAbstractNetworkCache *cache = m_manager->cache();
    qsizetype cancels = 0;
    m_entries.removeIf([&](const Entry &e) {
        if (e.url != url)
            return false;
        cancels += e.cache == cache ? 1 : 0;
        return true;
    });
    // Each takes one entry of the address: which one no longer matters.
    for (qsizetype i = 0; cache && i < cancels; ++i)
        cache->remove(url);
}
