// Replays the committed archive corpus through the fuzz target's input path, and
// reads the files the app's own writers made back to what was written. Run with
// --write-corpus to make those files again (after a deliberate format change).
#include "archivefuzzinput.h"

#include "platform/archive.h"
#include "platform/documents.h"
#include "shell/cache/cachefile.h"
#include "shell/models/userinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

const char *const kWriteArg = "--write-corpus";

// A signed-in member as the login stores it, every archived field set.
UserInfo member()
{
    UserInfo m;
    m.setUserId(10086);
    m.setUserName(QStringLiteral("zhangsan"));
    m.setName(QStringLiteral("张三"));
    m.setNickName(QStringLiteral("走路的三"));
    m.setIsRName(1);
    m.setScore(2400);
    m.setSex(1);
    m.setBirthDay(QStringLiteral("1985-04-12"));
    m.setLocationId(310100);
    m.setHeight(172.5f);
    m.setWeight(64.25f);
    m.setIcon(QStringLiteral("https://img.example.test/zrt_img/2016/avatar.png"));
    m.setCompanyId(17);
    m.setGroupId(203);
    m.setGroupName(QStringLiteral("研发二组"));
    m.setCompanyName(QStringLiteral("示例公司"));
    m.setGoal(10000);
    m.setVcode(QStringLiteral("0f3c9a7e5b2d4c61"));
    m.setUserEmail(QStringLiteral("zhangsan@example.test"));
    m.setStatus(1);
    m.setDeviceID(QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001"));
    m.setTelePhone(QStringLiteral("13800138000"));
    m.setPrizeTelephone(QStringLiteral("13900139000"));
    m.setDsHasUpload(true);
    m.setDeviceType(6);
    return m;
}

// A history reply as the sport history screen caches it.
QJsonObject sportWeek()
{
    QJsonArray days;
    const int steps[] = {8123, 12045, 0, 6500, 10001, 3, 15230};
    for (int i = 0; i < 7; ++i) {
        days.append(QJsonObject{{QStringLiteral("date"), QStringLiteral("2016-05-%1").arg(7 + i, 2, 10, QLatin1Char('0'))},
                                {QStringLiteral("steps"), steps[i]},
                                {QStringLiteral("distance"), steps[i] * 0.5},
                                {QStringLiteral("reached"), steps[i] >= 10000}});
    }
    return {{QStringLiteral("code"), 1},
            {QStringLiteral("msg"), QStringLiteral("成功")},
            {QStringLiteral("info"), QJsonObject{{QStringLiteral("list"), days}, {QStringLiteral("rank"), QJsonValue()}}}};
}

QString corpusFile(const QString &name)
{
    return QDir(QStringLiteral(KORVANE_ARCHIVE_CORPUS)).filePath(name);
}

bool writeCorpus()
{
    const QByteArray record = Archive::encode(member().encode());
    return Archive::writeFile(corpusFile(QStringLiteral("member-record.plist")), member().encode())
           && CacheFile::write(corpusFile(QStringLiteral("sport-week-cache.plist")), sportWeek())
           // What every emptied history cache holds.
           && CacheFile::write(corpusFile(QStringLiteral("emptied-cache.plist")), QVariantMap())
           && Documents::writeFileAtomic(corpusFile(QStringLiteral("member-record-cut-short.plist")),
                                         record.left(record.size() / 2));
}

} // namespace

class TestArchiveCorpus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        const QDir corpus(QStringLiteral(KORVANE_ARCHIVE_CORPUS));
        const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY2(files.size() >= 4, qPrintable(corpus.path()));
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << corpus.filePath(file);
    }
    void replay()
    {
        QFETCH(QString, path);
        const auto bytes = Documents::readFile(path);
        QVERIFY(bytes);
        // An exact-size copy, so that a sanitizer build sees any read past the input.
        std::unique_ptr<char[]> exact(new char[size_t(bytes->size())]);
        std::memcpy(exact.get(), bytes->constData(), size_t(bytes->size()));
        QVERIFY(archiveInputHolds(QByteArray::fromRawData(exact.get(), bytes->size())));
    }

    void memberRecordReadsBack()
    {
        const auto archived = Archive::readFile(corpusFile(QStringLiteral("member-record.plist")));
        QVERIFY(archived);
        QCOMPARE(*archived, QVariant(member().encode()));
        const auto read = UserInfo::decode(*archived);
        QVERIFY(read);
        QCOMPARE(read->userId(), 10086);
        QCOMPARE(read->vcode(), QStringLiteral("0f3c9a7e5b2d4c61"));
        QCOMPARE(read->prizeTelephone(), QStringLiteral("13900139000"));
        QCOMPARE(read->stepSize(), 71); // 172 cm x 0.415
    }

    void cachesReadBack()
    {
        // Read back as the same reply (a JSON null comes back as the archive's null, no value).
        const QVariant week = CacheFile::read(corpusFile(QStringLiteral("sport-week-cache.plist")));
        QCOMPARE(week.typeId(), QMetaType::QVariantMap);
        QCOMPARE(QJsonObject::fromVariantMap(week.toMap()), sportWeek());
        QCOMPARE(CacheFile::read(corpusFile(QStringLiteral("emptied-cache.plist"))), QVariant(QVariantMap()));
        QVERIFY(!CacheFile::read(corpusFile(QStringLiteral("member-record-cut-short.plist"))).isValid());
    }
};

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], kWriteArg) == 0) {
        QCoreApplication app(argc, argv);
        return writeCorpus() ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    TestArchiveCorpus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_archivecorpus.moc"
