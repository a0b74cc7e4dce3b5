#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

/// The process-wide cache of the per-member history files (three-day summary,
/// history replies, community feed), with the same suffix rule as FQCacheUtil.
class ZRTcacheUntil
{
    Q_DISABLE_COPY_MOVE(ZRTcacheUntil)
public:
    static ZRTcacheUntil &shareCaheUntil();

    QString documentDirectory() const;
    /// True when the file was written.
    bool writeObject(const QVariant &object, const QString &fileName);
    /// Changes the map stored in @p fileName later, off the UI thread (CacheFile::updateMapLater()).
    void updateMapLater(const QString &fileName, std::function<bool(QVariantMap &map)> change);
    /// The stored object; an invalid QVariant when there is none.
    QVariant objectFromFile(const QString &fileName) const;

    /// Empties "community.plist", "threeDays.plist", "sportWeek.plist" and
    /// "sportMonth.plist" (each becomes an empty map); every write is attempted and
    /// the result is true only when all four succeeded. The competitions tab's cache
    /// file is removed too.
    bool clearUserHistoryData();
    /// Empties the history reply caches and "community.plist" and removes the
    /// competitions cache when another member logs in; "threeDays.plist" stays.
    static void removeCashsData();

    /// Empties "sportWeek.plist" and "sportMonth.plist" and counts it, so that a screen
    /// holding their replies knows to ask again.
    void emptyHistoryReplies();
    /// How many times the history reply caches were emptied in this run.
    int historyRepliesEmptied() const { return m_historyRepliesEmptied; }

    QString lastSteps() const { return m_lastSteps; }
    void setLastSteps(const QString &steps) { m_lastSteps = steps; }

private:
    ZRTcacheUntil() = default;
    bool emptyFile(const QString &fileName);

    QString m_lastSteps;
    int m_historyRepliesEmptied = 0;
};
