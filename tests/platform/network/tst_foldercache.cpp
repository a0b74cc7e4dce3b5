/*
 * Checks an image cache that keeps its entries in a folder shared with other files. init gives
 * every test a new environment and folder, and store writes an entry in the order the cache needs:
 * prepare, write, insert. Between prepare and insert the entry is pending, and remove cancels it;
 * after insert it is read back through metaData and data.
 */
#include "platform/datapaths.h"
#include "platform/network/foldercache.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCacheMetaData>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

QNetworkCacheMetaData metaFor(const QUrl &url)
{
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setRawHeaders({{"Content-Type", "image/jpeg"}});
    return meta;
}

void store(FolderCache &cache, const QUrl &url, const QByteArray &body)
{
    QIODevice *device = cache.prepare(metaFor(url));
    QVERIFY(device);
    device->write(body);
    // insert completes the entry and takes the device over, so it must not be touched afterwards.
    cache.insert(device);
}

QUrl picture(int i)
{
    return QUrl(QStringLiteral("http://127.0.0.1/zrt_img/%1.jpg").arg(i));
}

} // namespace

// The image cache's folder holds its entries beside whatever else is there: past its cap the
// entries stored first go, and nothing but its own entries ever does.
class TestFolderCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The environment comes first because the folder is worked out from the data root on the
        // next line.
        m_env = std::make_unique<TestEnv>();
        m_folder = DataPaths::root() + QStringLiteral("/Caches/images");
        QVERIFY(DataPaths::ensurePrivateDir(m_folder));
    }
    void cleanup() { m_env.reset(); }

    void storedRepliesComeBackWithTheirHeaders()
    {
        FolderCache cache(m_folder, 64 * 1024);
        store(cache, picture(1), "jpeg bytes");
        // A second cache object on the same folder finds the entry, so it was read from disk and
        // not from the first one's memory.
        const QNetworkCacheMetaData meta = FolderCache(m_folder, 64 * 1024).metaData(picture(1));
        QCOMPARE(meta.url(), picture(1));
        QCOMPARE(meta.rawHeaders(), metaFor(picture(1)).rawHeaders());
        // The caller owns the device that data returns.
        const std::unique_ptr<QIODevice> body(cache.data(picture(1)));
        QVERIFY(body);
        QCOMPARE(body->readAll(), QByteArray("jpeg bytes"));
        QVERIFY(!cache.metaData(picture(2)).isValid());
        QVERIFY(cache.remove(picture(1)));
        QVERIFY(!cache.data(picture(1)));

        // A store given up (the reply cut) is cancelled by a removal and leaves nothing.
        const QPointer<QIODevice> givenUp = cache.prepare(metaFor(picture(3)));
        QVERIFY(givenUp);
        givenUp->write("half a pict");
        // Nothing was inserted, so this removes the pending entry and deletes its device, which
        // the guarded pointer then shows.
        QVERIFY(cache.remove(picture(3)));
        QVERIFY(!givenUp);
        QVERIFY(!cache.metaData(picture(3)).isValid());
    }

    void pastTheCapOnlyTheOldestEntriesGo()
    {
        // The member's files beside the entries, one named like the old caches' files.
        const QStringList theirs{QStringLiteral("holiday.d"), QStringLiteral("notes.txt")};
        for (const QString &name : theirs) {
            QFile file(m_folder + QLatin1Char('/') + name);
            // Each of these files is as large as the whole cap, so counting them would leave no
            // room for entries.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(16 * 1024, 'm')) > 0);
        }
        const qint64 cap = 16 * 1024;
        FolderCache cache(m_folder, cap);
        // The bodies alone come to 40 KB against a cap of 16 KB, so the first pictures have to
        // make way.
        for (int i = 0; i < 40; ++i)
            store(cache, picture(i), QByteArray(1024, char('a' + i % 26)));
        QVERIFY(cache.cacheSize() <= cap);
        QVERIFY(!cache.metaData(picture(0)).isValid());
        QVERIFY(cache.metaData(picture(39)).isValid());
        for (const QString &name : theirs)
            QCOMPARE(QFileInfo(m_folder + QLatin1Char('/') + name).size(), 16 * 1024);

        cache.clear();
        QCOMPARE(cache.cacheSize(), 0);
        // Comparing the full listing also shows that clear left no entry file behind.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files, QDir::Name), QStringList({QStringLiteral("holiday.d"), QStringLiteral("notes.txt")}));
    }

private:
    std::unique_ptr<TestEnv> m_env;
    QString m_folder;
};

KORVANE_TEST_GUILESS_MAIN(TestFolderCache)
#include "tst_foldercache.moc"
