/*
 * Keeps history files in the Documents folder through CacheFile, and empties them when the
 * member's data must go. Each emptying also raises a counter on the shared instance, which holders
 * of earlier replies can compare with the value they saw.
 */
#include "zrtcacheuntil.h"

#include "cachefile.h"

#include "platform/documents.h"

ZRTcacheUntil &ZRTcacheUntil::shareCaheUntil()
{
    static ZRTcacheUntil instance; // created once, thread-safe
    return instance;
}

QString ZRTcacheUntil::documentDirectory() const
{
    return Documents::dir();
}

bool ZRTcacheUntil::writeObject(const QVariant &object, const QString &fileName)
{
    return CacheFile::write(Documents::path(fileName), object);
}

void ZRTcacheUntil::updateMapLater(const QString &fileName, std::function<bool(QVariantMap &map)> change)
{
    CacheFile::updateMapLater(Documents::path(fileName), std::move(change));
}

QVariant ZRTcacheUntil::objectFromFile(const QString &fileName) const
{
    return CacheFile::read(Documents::path(fileName));
}

bool ZRTcacheUntil::emptyFile(const QString &fileName)
{
    // Going through writeObject() also discards writes still queued for the file, so an earlier
    // reply cannot refill it afterwards.
    return writeObject(QVariantMap(), fileName);
}

namespace {

// The competitions tab's list follows its member like the community cache, so that
// nobody sees the previous member's competitions; a missing file restores nothing.
void removeCompetitionsCache()
{
    CacheFile::remove(Documents::path(QStringLiteral("com.tessaly.competitions.json")));
}

} // namespace

void ZRTcacheUntil::emptyHistoryReplies()
{
    // Counted before the files are written and whatever their outcome, so holders ask again even
    // if a write failed.
    ++m_historyRepliesEmptied;
    emptyFile(QStringLiteral("sportWeek.plist"));
    emptyFile(QStringLiteral("sportMonth.plist"));
}

bool ZRTcacheUntil::clearUserHistoryData()
{
    removeCompetitionsCache();
    ++m_historyRepliesEmptied;
    bool ok = true;
    // The call stands left of "&& ok" so that one failure does not short-circuit the remaining
    // files.
    for (const char *name : {"community.plist", "threeDays.plist", "sportWeek.plist", "sportMonth.plist"})
        ok = emptyFile(QString::fromLatin1(name)) && ok;
    return ok;
}

void ZRTcacheUntil::removeCashsData()
{
    removeCompetitionsCache();
    // A static method has no instance of its own, so the counter and files are reached through the
    // shared one.
    ZRTcacheUntil &cache = shareCaheUntil();
    ++cache.m_historyRepliesEmptied;
    for (const char *name : {"sportWeek.plist", "sportMonth.plist", "community.plist"})
        cache.emptyFile(QString::fromLatin1(name));
}
