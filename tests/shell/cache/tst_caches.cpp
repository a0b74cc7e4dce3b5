/*
 * Tests FQCacheUtil and the single ZRTcacheUntil object, which keep named values as files in one
 * documents folder. The suffix of the name picks the format: .json or .plist, with other names
 * refused. Values go in through writeObject() and come back through objectFromFile(), often
 * through both classes, while Documents and QFile show what is really on disk. A failed read gives
 * an invalid QVariant, which the tests keep apart from a valid but empty map. A new TestEnv is
 * made for each test, and the later tests cover the clearing done when a member's data goes.
 */
#include "shell/cache/fqcacheutil.h"
#include "shell/cache/zrtcacheuntil.h"

#include "platform/archive.h"
#include "platform/documents.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// Nests a map inside a list and holds non-ASCII text, so a round trip covers more than flat
// values. JSON may bring the integers back as another numeric type, which QVariant still compares
// as equal.
QVariantMap sampleMap()
{
    return {{QStringLiteral("code"), 1},
            {QStringLiteral("msg"), QStringLiteral("成功")},
            {QStringLiteral("list"), QVariantList{QVariantMap{{QStringLiteral("id"), 7}}, QStringLiteral("x")}}};
}

void writeRaw(const QString &name, const QByteArray &data)
{
    // Goes past both cache classes, so a test can plant bytes they would never write. The file is
    // flushed and closed by its destructor, before the caller reads it back.
    QFile file(Documents::path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A file whose write must fail: a folder stands in its place.
void blockWrites(const QString &name)
{
    QVERIFY(QDir().mkpath(Documents::path(name)));
}

} // namespace

class TestCaches : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row too. missingFileAndRemoval() expects no user_info.plist although
    // rows of badFilesReadAsAbsent() wrote one earlier, so tests must not share an environment.
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup()
    {
        // The handlers are set through a static function and so outlive a test, and one of them
        // holds a reference to a test's local variable. cleanup() also runs after a failed test,
        // so they are always replaced before the next one.
        FQCacheUtil::setPedometerRecordFile({}, {});
        m_env.reset();
    }

    void documentsFolderIsShared()
    {
        QCOMPARE(FQCacheUtil::documentDirectory(), Documents::dir());
        QCOMPARE(ZRTcacheUntil::shareCaheUntil().documentDirectory(), Documents::dir());
        QCOMPARE(&ZRTcacheUntil::shareCaheUntil(), &ZRTcacheUntil::shareCaheUntil());
    }

    void suffixRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<bool>("kept");
        // One value each of integer, non-ASCII text, fraction and boolean, to show that both
        // formats keep them apart.
        const QVariantList list{1, QStringLiteral("二"), 3.5, true};
        QTest::newRow("json map") << "com.tessaly.competitions.json" << QVariant(sampleMap()) << true;
        QTest::newRow("json list") << "a.json" << QVariant(list) << true;
        QTest::newRow("plist map") << "community.plist" << QVariant(sampleMap()) << true;
        QTest::newRow("plist list") << "a.plist" << QVariant(list) << true;
        // A bare text is kept as a plist but refused as JSON further down: the JSON files take a
        // map or a list at the top.
        QTest::newRow("plist text") << "a.plist" << QVariant(QStringLiteral("text")) << true;
        QTest::newRow("plain name") << "notes.txt" << QVariant(sampleMap()) << false;
        QTest::newRow("no suffix") << "community" << QVariant(sampleMap()) << false;
        // The suffix is matched with its case, so this name counts as unsupported.
        QTest::newRow("upper-case json") << "a.JSON" << QVariant(sampleMap()) << false;
        QTest::newRow("upper-case plist") << "a.PLIST" << QVariant(sampleMap()) << false;
        QTest::newRow("suffix inside") << "a.json.bak" << QVariant(sampleMap()) << false;
        QTest::newRow("json of a bare text") << "a.json" << QVariant(QStringLiteral("text")) << false;
        QTest::newRow("plist of a foreign type") << "a.plist" << QVariant(QPoint(1, 2)) << false;
    }
    void suffixRule()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, object);
        QFETCH(bool, kept);
        QCOMPARE(FQCacheUtil::writeObject(object, name), kept);
        QCOMPARE(QFile::exists(Documents::path(name)), kept);
        // On refused rows the expected value is a default QVariant, which equals the invalid one a
        // failed read gives.
        QCOMPARE(FQCacheUtil::objectFromFile(name), kept ? object : QVariant());
        // Both classes share the folder and the format.
        QCOMPARE(ZRTcacheUntil::shareCaheUntil().objectFromFile(name), kept ? object : QVariant());
        // Comes after the reads, so that they see the file FQCacheUtil wrote and not one from this
        // call.
        QCOMPARE(ZRTcacheUntil::shareCaheUntil().writeObject(object, name), kept);
    }

    void unsupportedNameIsNotReadEvenWhenPresent()
    {
        // The content is valid JSON, so only the name can be the reason for the refusal.
        writeRaw(QStringLiteral("notes.txt"), "{\"a\":1}");
        QVERIFY(!FQCacheUtil::objectFromFile(QStringLiteral("notes.txt")).isValid());
        QVERIFY(!ZRTcacheUntil::shareCaheUntil().objectFromFile(QStringLiteral("notes.txt")).isValid());
    }

    void jsonIsCompactAndTakesReplyObjects()
    {
        const QJsonObject reply{{QStringLiteral("code"), 1}, {QStringLiteral("list"), QJsonArray{1, 2}}};
        QVERIFY(FQCacheUtil::writeObject(QVariant(reply), QStringLiteral("r.json")));
        // Compares the raw bytes: reading the value back would not show whether blanks or line
        // ends had been written between the parts.
        QCOMPARE(*Documents::read(QStringLiteral("r.json")), QByteArray("{\"code\":1,\"list\":[1,2]}"));
        QVERIFY(FQCacheUtil::writeObject(QVariant(reply), QStringLiteral("r.plist")));
        // The plist gives back a plain map and not a QJsonObject, so the expected value is
        // converted first.
        QCOMPARE(FQCacheUtil::objectFromFile(QStringLiteral("r.plist")), QVariant(reply.toVariantMap()));
    }

    void badFilesReadAsAbsent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        const QByteArray archive = Archive::encode(sampleMap());
        QTest::newRow("json not json") << "a.json" << QByteArray("<html>oops</html>");
        QTest::newRow("json truncated") << "a.json" << QByteArray("{\"code\":1,\"li");
        QTest::newRow("json empty") << "a.json" << QByteArray();
        // Valid JSON on its own, but neither a map nor a list, so it reads as absent just as
        // broken text does.
        QTest::newRow("json scalar") << "a.json" << QByteArray("42");
        QTest::newRow("json text") << "a.json" << QByteArray("\"x\"");
        QTest::newRow("json null") << "a.json" << QByteArray("null");
        QTest::newRow("plist truncated") << "user_info.plist" << archive.left(archive.size() - 3);
        QTest::newRow("plist empty") << "user_info.plist" << QByteArray();
        QTest::newRow("plist garbage") << "user_info.plist" << QByteArray("bplist00\x01\x02\x03", 11);
        // The name alone decides the format: the content would parse as JSON, but it isn't tried
        // as such under a .plist name.
        QTest::newRow("plist of json text") << "community.plist" << QByteArray("{\"a\":1}");
    }
    void badFilesReadAsAbsent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        writeRaw(name, content);
        QVERIFY(!FQCacheUtil::objectFromFile(name).isValid());
        QVERIFY(!ZRTcacheUntil::shareCaheUntil().objectFromFile(name).isValid());
    }

    void missingFileAndRemoval()
    {
        QVERIFY(!FQCacheUtil::objectFromFile(QStringLiteral("user_info.plist")).isValid());
        FQCacheUtil::removeObjectForName(QStringLiteral("user_info.plist")); // absent: nothing happens
        QVERIFY(FQCacheUtil::writeObject(sampleMap(), QStringLiteral("user_info.plist")));
        FQCacheUtil::removeObjectForName(QStringLiteral("user_info.plist"));
        QVERIFY(!QFile::exists(Documents::path(QStringLiteral("user_info.plist"))));
    }

    void failedWriteKeepsTheOldFile()
    {
        QVERIFY(FQCacheUtil::writeObject(sampleMap(), QStringLiteral("c.plist")));
        // A value the archive cannot keep is refused before anything is written.
        QVERIFY(!FQCacheUtil::writeObject(QVariantMap{{QStringLiteral("p"), QPoint(1, 1)}}, QStringLiteral("c.plist")));
        // A file cut short or emptied by the refused write would read back as something else, so
        // equality shows the first write is whole.
        QCOMPARE(FQCacheUtil::objectFromFile(QStringLiteral("c.plist")), QVariant(sampleMap()));
    }

    void pedometerRecordFileGoesToItsOwner()
    {
        const QString name = QStringLiteral("pedometerData.plist");
        // Without the owner installed the name is neither written nor read.
        QVERIFY(!FQCacheUtil::writeObject(sampleMap(), name));
        QVERIFY(!QFile::exists(Documents::path(name)));

        // The write handler below refers to this local and stays installed until cleanup()
        // replaces it.
        QVariant received;
        FQCacheUtil::setPedometerRecordFile(
            [&received](const QVariant &record) { received = record; return true; },
            [] { return QVariant(QStringLiteral("today")); });
        QVERIFY(FQCacheUtil::writeObject(sampleMap(), name));
        QCOMPARE(received, QVariant(sampleMap()));
        // The answer is the owner's text and not the map just written, so the read goes to the
        // second handler instead of to a stored copy.
        QCOMPARE(FQCacheUtil::objectFromFile(name), QVariant(QStringLiteral("today")));
        // ZRTcacheUntil has no special names.
        QVERIFY(ZRTcacheUntil::shareCaheUntil().writeObject(sampleMap(), name));
        QCOMPARE(ZRTcacheUntil::shareCaheUntil().objectFromFile(name), QVariant(sampleMap()));
    }

    void clearUserHistoryDataEmptiesAllFour()
    {
        ZRTcacheUntil &cache = ZRTcacheUntil::shareCaheUntil();
        const QStringList names{QStringLiteral("community.plist"), QStringLiteral("threeDays.plist"),
                                QStringLiteral("sportWeek.plist"), QStringLiteral("sportMonth.plist")};
        for (const QString &name : names)
            QVERIFY(FQCacheUtil::writeObject(sampleMap(), name));
        QVERIFY(Documents::write(kCompetitions, "[]"));
        QVERIFY(cache.clearUserHistoryData());
        // The competitions file is deleted, unlike the four plists, which stay on disk holding an
        // empty map.
        QVERIFY(!Documents::exists(kCompetitions));
        for (const QString &name : names)
            QCOMPARE(cache.objectFromFile(name), QVariant(QVariantMap())); // emptied, not removed
    }

    void clearUserHistoryDataTriesEveryFile()
    {
        ZRTcacheUntil &cache = ZRTcacheUntil::shareCaheUntil();
        const QStringList others{QStringLiteral("community.plist"), QStringLiteral("sportWeek.plist"),
                                 QStringLiteral("sportMonth.plist")};
        for (const QString &name : others)
            QVERIFY(cache.writeObject(sampleMap(), name));
        blockWrites(QStringLiteral("threeDays.plist"));
        // The blocked file makes the result false. The other three must be emptied all the same,
        // so an early return at the first failure would leave sampleMap() in those after it.
        QVERIFY(!cache.clearUserHistoryData());
        for (const QString &name : others)
            QCOMPARE(cache.objectFromFile(name), QVariant(QVariantMap()));
    }

    void removeCashsDataLeavesThreeDays()
    {
        ZRTcacheUntil &cache = ZRTcacheUntil::shareCaheUntil();
        for (const char *name : {"community.plist", "threeDays.plist", "sportWeek.plist", "sportMonth.plist"})
            QVERIFY(cache.writeObject(sampleMap(), QString::fromLatin1(name)));
        QVERIFY(Documents::write(kCompetitions, "[]"));
        ZRTcacheUntil::removeCashsData();
        QVERIFY(!Documents::exists(kCompetitions));
        // This is where the function differs from clearUserHistoryData(): the threeDays file keeps
        // its content while the other three are emptied.
        QCOMPARE(cache.objectFromFile(QStringLiteral("threeDays.plist")), QVariant(sampleMap()));
        for (const char *name : {"community.plist", "sportWeek.plist", "sportMonth.plist"})
            QCOMPARE(cache.objectFromFile(QString::fromLatin1(name)), QVariant(QVariantMap()));
    }

private:
    // The competitions tab's cache goes with its member.
    const QString kCompetitions = QStringLiteral("com.tessaly.competitions.json");
    // Held by pointer so that init() and cleanup() can build and drop it around each test.
    std::unique_ptr<TestEnv> m_env;
};

KORVANE_TEST_GUILESS_MAIN(TestCaches)
#include "tst_caches.moc"
