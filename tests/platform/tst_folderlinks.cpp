#include "platform/backgroundwork.h"
#include "platform/datapaths.h"
#include "platform/documents.h"
#include "platform/network/foldercache.h"
#include "platform/settings.h"
#include "support/manualclock.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QNetworkCacheMetaData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {

// Every entry under @p dir (links not followed) with its mode and, for a file, its bytes.
QMap<QString, QString> snapshot(const QString &dir)
{
    QMap<QString, QString> seen;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st{};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QFile file(path);
        const QByteArray bytes = S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        seen.insert(QDir(dir).relativeFilePath(path), QString::number(st.st_mode, 8) + QLatin1Char(' ')
                                                          + QString::fromLatin1(bytes.toHex()));
    }
    return seen;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

// Stores a picture of @p bytes bytes for @p url in @p cache, as the network manager does.
void storePicture(FolderCache &cache, const QUrl &url, int bytes)
{
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    QIODevice *device = cache.prepare(meta);
    QVERIFY(device);
    device->write(QByteArray(bytes, 'p'));
    cache.insert(device);
}

const QUrl kPicture(QStringLiteral("http://127.0.0.1/zrt_img/avatar.jpg"));

} // namespace

// The app's folders swapped for a link to a folder of the member's, before the app uses them or
// while it runs: the member's files stay whole, nothing is written there, and the app goes on
// where it can.
class TestFolderLinks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theMembersFolderStaysWhole_data()
    {
        QTest::addColumn<QString>("swapped");
        QTest::addColumn<bool>("beforeUse");
        // The folder the app then refuses (told once), empty when it never meets the link.
        QTest::addColumn<QString>("refused");
        QTest::newRow("Caches, before the image cache is made") << "Caches" << true << "Caches";
        QTest::newRow("Caches, while the app runs") << "Caches" << false << "Caches";
        QTest::newRow("the image cache's folder, while the app runs") << "Caches/images" << false << "Caches/images";
        QTest::newRow("a folder inside the image cache") << "Caches/images/data8" << false << "";
        QTest::newRow("Documents, while the app runs") << "Documents" << false << "Documents";
        QTest::newRow("the group folder, while the app runs") << "groups" << false << "groups";
        // The root is held open: the app goes on in its own folder, wherever that was moved.
        QTest::newRow("the root, while the app runs") << "" << false << "";
    }
    void theMembersFolderStaysWhole()
    {
        QFETCH(QString, swapped);
        QFETCH(bool, beforeUse);
        QFETCH(QString, refused);
        TestEnv env;
        const QString root = env.root() + QStringLiteral("/data");
        DataPaths::setRoot(root);
        QStringList told;
        DataPaths::setRefusalNotice([&told](const QString &folder) { told.append(folder); });
        const QString caches = root + QStringLiteral("/Caches/images");

        // The member's folder, open to the group, holding names the app writes, sweeps and
        // expires: the picture's own entry, leftovers a week old, pictures past any cap.
        QTemporaryDir theirs;
        const QByteArray entry = QCryptographicHash::hash(kPicture.toEncoded(), QCryptographicHash::Sha1).toHex() + ".entry";
        writeFile(theirs.filePath(QStringLiteral("a.json")), "the member's");
        writeFile(theirs.filePath(QString::fromLatin1(entry)), "the member's");
        writeFile(theirs.filePath(QStringLiteral("images/") + QString::fromLatin1(entry)), "the member's");
        writeFile(theirs.filePath(QStringLiteral("images/data8/big.d")), QByteArray(64 * 1024, 'm'));
        writeFile(theirs.filePath(QStringLiteral("old.refused")), "the member's");
        writeFile(theirs.filePath(QStringLiteral("draft.tmp-1-a1B2c3")), "the member's");
        QVERIFY(QFile::setPermissions(theirs.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadGroup | QFile::ExeGroup));
        QVERIFY(QFile::setPermissions(theirs.filePath(QStringLiteral("images")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
        const QMap<QString, QString> before = snapshot(theirs.path());

        const auto swap = [&] {
            const QString at = swapped.isEmpty() ? root : root + QLatin1Char('/') + swapped;
            QVERIFY(QDir().mkpath(QFileInfo(at).path()));
            if (QFileInfo::exists(at))
                QVERIFY(QDir().rename(at, at + QStringLiteral(".moved")));
            QVERIFY(QFile::link(theirs.path(), at));
            if (!refused.isEmpty())
                QTest::ignoreMessage(QtWarningMsg,
                                     QRegularExpression(QStringLiteral("^the app.s folder .*/data/%1 is a symbolic link")
                                                            .arg(QRegularExpression::escape(refused))));
        };
        if (beforeUse)
            swap();
        // The app at work: its files written, its image cache made and used.
        QVERIFY(DataPaths::checkRoot() || beforeUse);
        QVERIFY(Documents::write(QStringLiteral("a.json"), "1"));
        std::unique_ptr<FolderCache> cache;
        if (DataPaths::ensurePrivateDir(caches))
            cache = std::make_unique<FolderCache>(caches, 8 * 1024);
        if (cache)
            storePicture(*cache, kPicture, 100);
        Settings::group().setInt(QStringLiteral("MyNumberKey"), 1);
        QVERIFY(Settings::group().sync());
        BackgroundWork::waitForDone();
        if (!beforeUse)
            swap();

        // Every kind of write, a removal, a store past the cap, an expiry and a sweep a week on.
        const bool documentsWritten = Documents::write(QStringLiteral("a.json"), "2");
        Documents::write(QString::fromLatin1(entry), "2");
        Documents::remove(QStringLiteral("old.refused"));
        Settings::group().setInt(QStringLiteral("MyNumberKey"), 2);
        Settings::group().sync();
        if (DataPaths::ensurePrivateDir(caches) && !cache)
            cache = std::make_unique<FolderCache>(caches, 8 * 1024);
        if (cache) {
            for (int i = 0; i < 20; ++i)
                storePicture(*cache, QUrl(kPicture.toString() + QString::number(i)), 1024);
            cache->remove(kPicture);
            cache->clear();
        }
        {
            ScopedManualClock clock(QDateTime::currentDateTime().addDays(8));
            Documents::sweepLeftovers();
        }
        BackgroundWork::waitForDone();

        QCOMPARE(snapshot(theirs.path()), before);
        // Told once, however often the folder was met; the rest of the app went on.
        QCOMPARE(told, refused.isEmpty() ? QStringList() : QStringList{root + QLatin1Char('/') + refused});
        QCOMPARE(documentsWritten, refused != QLatin1String("Documents"));
        if (swapped.isEmpty())
            QCOMPARE(*Documents::readFile(root + QStringLiteral(".moved/Documents/a.json")), QByteArray("2"));

        Settings::reset();
        DataPaths::setRefusalNotice({});
        QFile::remove(swapped.isEmpty() ? root : root + QLatin1Char('/') + swapped);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestFolderLinks)
#include "tst_folderlinks.moc"
