#pragma once

#include <QAbstractNetworkCache>
#include <QHash>
#include <QString>

class QBuffer;

/// A network cache kept as one file a reply in a folder of the app's, every file reached
/// through the app's folder handles (Documents::writeFileAtomic() and its kin): a link in
/// place of the folder, or of any folder above it, is refused, never followed, and the
/// cache then works as one that holds nothing. Only the cache's own entries (named by
/// the hash of their address) are ever removed from the folder; over its size cap the
/// entries least recently stored go first.
class FolderCache final : public QAbstractNetworkCache
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderCache)
public:
    FolderCache(const QString &folder, qint64 maxBytes, QObject *parent = nullptr);
    ~FolderCache() override;

    QString folder() const { return m_folder; }

    QNetworkCacheMetaData metaData(const QUrl &url) override;
    void updateMetaData(const QNetworkCacheMetaData &metaData) override;
    QIODevice *data(const QUrl &url) override;
    bool remove(const QUrl &url) override;
    qint64 cacheSize() const override;
    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
    void insert(QIODevice *device) override;

public Q_SLOTS:
    void clear() override;

private:
    QString entryPath(const QUrl &url) const;
    bool store(const QNetworkCacheMetaData &metaData, const QByteArray &body);
    void expire();

    QString m_folder;
    qint64 m_maxBytes;
    /// What the folder's entries take, -1 until counted.
    qint64 m_size = -1;
    QHash<QIODevice *, QNetworkCacheMetaData> m_prepared;
};
