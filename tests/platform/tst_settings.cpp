/*
 * Checks that Settings keeps typed values in an ini file from one process to the next, writes the
 * bytes a plain QSettings writes, copes with odd files and folders in its way, and gathers changes
 * when a write gap is set. Each test runs in a TestEnv of its own and looks at the result through
 * a second Settings, a plain QSettings or a child process. The children are this same program:
 * main() looks for a mode argument before it starts the tests. Parent and child share the helpers
 * above the class, so both work with the same keys and values.
 */
#include "platform/backgroundwork.h"
#include "platform/datapaths.h"
#include "platform/documents.h"
#include "support/manualclock.h"
#include "platform/scratchfolder.h"
#include "platform/settings.h"
#include "support/hostilefile.h"
#include "support/otheruser.h"
#include "support/scopedenv.h"
#include "support/testenv.h"
#include "support/wallclocksteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include <sys/stat.h>

using namespace std::chrono_literals;

// The test program doubles as the reader in a second process: an ini file gives
// bool, int and double back as text there, which a same-process read hides.
namespace {

// main() takes a mode only when it is followed by exactly one file path; other command lines go to
// the test runner.
const char *const kReadArg = "--read-settings";
const char *const kSetArg = "--set-settings";
// `--hold-settings FILE`: writes settings, says "written", and ends when its input ends.
const char *const kHoldArg = "--hold-settings";

QJsonObject typedReads(Settings &settings, const QStringList &keys)
{
    QJsonObject out;
    for (const QString &key : keys) {
        QJsonObject r;
        r[QStringLiteral("contains")] = settings.contains(key);
        // Asked with both defaults: equal answers mean the stored value converts to a bool, while
        // false here and true below mean the default came through.
        r[QStringLiteral("bool")] = settings.boolValue(key, false);
        r[QStringLiteral("boolOrTrue")] = settings.boolValue(key, true);
        r[QStringLiteral("int")] = settings.intValue(key, -1);
        // Sent as text to keep every digit: a reader that takes JSON numbers as doubles would turn
        // 9007199254740993 into 9007199254740992.
        r[QStringLiteral("int64")] = QString::number(settings.int64Value(key, -1));
        r[QStringLiteral("double")] = settings.doubleValue(key, -1);
        r[QStringLiteral("string")] = settings.stringValue(key, QStringLiteral("<none>"));
        r[QStringLiteral("date")] = QString::number(settings.dateValue(key).isValid() ? settings.dateValue(key).toMSecsSinceEpoch() : -1);
        out[key] = r;
    }
    return out;
}

// The child's side of typedValuesSurviveANewProcess. The parent parses all of standard output as
// one JSON document, so nothing else may be printed there.
int readInChildProcess(const QString &file, const QStringList &keys)
{
    Settings settings(file);
    const QByteArray json = QJsonDocument(typedReads(settings, keys)).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}

// One stored value and what each getter must make of it. An asInt of -1 marks a value that is no
// number, for which the number getters must give back the caller's default; a row that really
// stored -1 would be checked the wrong way.
struct Row {
    const char *name;
    QString key;
    QVariant value;
    bool asBool;
    qint64 asInt;
    double asDouble;
    QString asString;
};

// Values at the edges of the conversions. 9007199254740993 is 2^53 + 1, which no double can hold,
// so it is expected whole as an integer and as ...992 as a double. 172.5 is cut to 172 as an
// integer, and 0.1 reads as 0 there but still as true. 13800138000 does not fit in 32 bits, which
// is why the integers are compared through int64Value().
QList<Row> rows()
{
    // Spaces at both ends, the ini format's separators and comment sign, quotes, a backslash,
    // characters outside ASCII and a line break, all in one value that must come back unchanged.
    const QString awkward = QStringLiteral("  a, b; c # d = e \"q\" \\ 步数 😀\nline2 ");
    return {
        {"bool true", QStringLiteral("lauchOnceSwich"), true, true, 1, 1, QStringLiteral("true")},
        {"bool false", QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN"), false, false, 0, 0, QStringLiteral("false")},
        {"int", QStringLiteral("todaySteps"), 4321, true, 4321, 4321, QStringLiteral("4321")},
        {"int zero", QStringLiteral("zero"), 0, false, 0, 0, QStringLiteral("0")},
        {"negative", QStringLiteral("neg"), -5, true, -5, -5, QStringLiteral("-5")},
        {"int64 beyond double precision", QStringLiteral("big"), qint64(9007199254740993LL), true,
         9007199254740993LL, 9007199254740992.0, QStringLiteral("9007199254740993")},
        {"double", QStringLiteral("height"), 172.5, true, 172, 172.5, QStringLiteral("172.5")},
        {"small double", QStringLiteral("tenth"), 0.1, true, 0, 0.1, QStringLiteral("0.1")},
        {"text with ini syntax", QStringLiteral("awkward"), awkward, false, -1, -1, awkward},
        {"text true", QStringLiteral("textTrue"), QStringLiteral("YES"), true, 1, 1, QStringLiteral("YES")},
        {"text digits", QStringLiteral("com.tessaly.korvane.account"), QStringLiteral("13800138000"), true,
         13800138000LL, 13800138000.0, QStringLiteral("13800138000")},
        {"time text", QStringLiteral("NOTIFICATION_REMOTE_BEGIN_TIME"), QStringLiteral("00:00"), false, -1, -1, QStringLiteral("00:00")},
        {"empty text", QStringLiteral("empty"), QString(), false, -1, -1, QString()},
        {"at sign", QStringLiteral("at"), QStringLiteral("@Variant(x)"), false, -1, -1, QStringLiteral("@Variant(x)")},
        {"key with slash", QStringLiteral("a/b"), 7, true, 7, 7, QStringLiteral("7")},
        {"key with backslash and percent", QStringLiteral("a\\b%2F"), 8, true, 8, 8, QStringLiteral("8")},
        {"chinese key with spaces", QStringLiteral("今日 步数 key"), 9, true, 9, 9, QStringLiteral("9")},
    };
}

/// Sets every row's value and syncs; 0 when the sync went well.
int setInThisProcess(Settings &settings)
{
    for (const Row &row : rows())
        settings.setValue(row.key, row.value);
    // In a child this becomes the exit code, so a parent that sees 0 knows the sync succeeded.
    return settings.sync() ? 0 : 1;
}

/// One change for writesWhatQSettingsWrites: a value set, or the key removed (no value).
struct SettingsChange {
    QString key;
    QVariant value;
};

// The rows' keys and two more: date, which typedValuesSurviveANewProcess sets by itself, and
// missing, which stays unset so that the defaults can be checked.
QStringList allKeys()
{
    QStringList keys;
    for (const Row &row : rows())
        keys << row.key;
    keys << QStringLiteral("date") << QStringLiteral("missing");
    return keys;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls init() and cleanup() around each test and each data row, so no row sees files
    // left by the one before. The environment must be in place before a test first asks for
    // Settings or DataPaths.
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void typedValuesSurviveANewProcess()
    {
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1781000000123, Qt::UTC);
        Settings &settings = Settings::standard();
        for (const Row &row : rows())
            settings.setValue(row.key, row.value);
        settings.setDate(QStringLiteral("date"), moment);
        QVERIFY(settings.sync());
        // In QFile's permission flags 0x0070 covers the group and 0x0007 everyone else, so neither
        // may read, write or execute the file.
        QCOMPARE(QFile::permissions(settings.filePath()) & 0x0077, QFile::Permissions());

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(kReadArg), settings.filePath()});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QJsonObject other = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
        // These reads come from the object that was given the typed values, the child's from text
        // parsed out of the file. Both must satisfy the same table.
        const QJsonObject same = typedReads(settings, allKeys());

        for (int process = 0; process < 2; ++process) {
            const QJsonObject &reads = process == 0 ? same : other;
            for (const Row &row : rows()) {
                const QJsonObject r = reads.value(row.key).toObject();
                const QByteArray where = QByteArray(row.name) + (process == 0 ? " (same process)" : " (new process)");
                QVERIFY2(r.value(QStringLiteral("contains")).toBool(), where);
                QVERIFY2(r.value(QStringLiteral("string")).toString() == row.asString, where);
                if (row.asInt != -1) {
                    QVERIFY2(r.value(QStringLiteral("bool")).toBool() == row.asBool, where);
                    QVERIFY2(r.value(QStringLiteral("int64")).toString() == QString::number(row.asInt), where);
                    QVERIFY2(r.value(QStringLiteral("double")).toDouble() == row.asDouble, where);
                } else {
                    // Text that is no number gives the caller's default; known yes/no words convert.
                    QVERIFY2(r.value(QStringLiteral("int")).toInt() == -1, where);
                    QVERIFY2(r.value(QStringLiteral("double")).toDouble() == -1, where);
                    if (row.asBool)
                        QVERIFY2(r.value(QStringLiteral("boolOrTrue")).toBool(), where);
                }
            }
            const QJsonObject date = reads.value(QStringLiteral("date")).toObject();
            QCOMPARE(date.value(QStringLiteral("date")).toString(), QString::number(moment.toMSecsSinceEpoch()));
            // A key that was not set gives each caller's own default, and an invalid date, which
            // typedReads() reports as -1.
            const QJsonObject missing = reads.value(QStringLiteral("missing")).toObject();
            QVERIFY(!missing.value(QStringLiteral("contains")).toBool());
            QCOMPARE(missing.value(QStringLiteral("int")).toInt(), -1);
            QVERIFY(missing.value(QStringLiteral("boolOrTrue")).toBool());
            QCOMPARE(missing.value(QStringLiteral("string")).toString(), QStringLiteral("<none>"));
            QCOMPARE(missing.value(QStringLiteral("date")).toString(), QStringLiteral("-1"));
        }
    }

    void settingWhatIsStoredLeavesTheFileAlone()
    {
        Settings &settings = Settings::standard();
        const QString file = settings.filePath();
        QCOMPARE(setInThisProcess(settings), 0);
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
        {
            // With the file dated a day back, a later write shows as a changed time however soon
            // it comes, so no waiting is needed between the steps.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        const auto written = [&file, &old] { return QFileInfo(file).lastModified() != old; };

        // The next start, where every value reads back as text, sets them all again.
        QProcess child;
        // The child holds text such as "true" where it then sets the bool true. The two have to
        // count as equal, or each start would rewrite the file.
        child.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(kSetArg), file});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(!written());
        // So does this one.
        QCOMPARE(setInThisProcess(settings), 0);
        QVERIFY(!written());

        // A real change, from 4321 to 4322, must still be written. It also shows that the file's
        // time does reveal a write.
        settings.setInt(QStringLiteral("todaySteps"), 4322);
        QVERIFY(settings.sync());
        QVERIFY(written());
    }

    // Without a runtime folder of the session's (a terminal, a remote login) the copies go
    // under the data folder, never into a folder every account may write: another account
    // that fills it, or plants names there by the thousand, neither slows the start (each
    // start sweeps what lies beside its folder) nor keeps the settings from being kept.
    void withoutARuntimeFolderNothingGoesWhereEveryoneWrites()
    {
        QTemporaryDir shared;
        // Mode 01777 is that of a shared temporary folder: everyone may create entries, and the
        // sticky bit keeps users from removing each other's. QFile's permissions have no sticky
        // bit, hence chmod.
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QDir planted(shared.path());
        // The number is padded to six digits, so the names run from the prefix with 000000 to the
        // prefix with 001999.
        for (int i = 0; i < 2000; ++i)
            QVERIFY(planted.mkdir(QStringLiteral("%1%2").arg(QLatin1String(ScratchFolder::kPrefix)).arg(i, 6, 10, QLatin1Char('0'))));
        if (OtherUser::available())
            QVERIFY(OtherUser::own(planted.filePath(QLatin1String(ScratchFolder::kPrefix) + QStringLiteral("000000"))));
        // Compared again at the end: an entry added to the shared folder, or a planted one swept
        // out of it, would change the list.
        const QStringList before = planted.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
        // Qt takes its temporary path from TMPDIR, so a copy that fell back to that path would
        // land among the planted names and show in the final listing.
        const ScopedEnv tmp("TMPDIR", QFile::encodeName(shared.path()));

        Settings settings(m_env->root() + QStringLiteral("/widget.ini"));
        settings.setInt(QStringLiteral("MyNumberKey"), 41);
        QVERIFY(settings.sync());
        // Read with a plain QSettings, so the value is known to have reached the file and not just
        // the memory of settings.
        QCOMPARE(QSettings(settings.filePath(), QSettings::IniFormat).value(QStringLiteral("MyNumberKey")).toInt(), 41);
        const std::shared_ptr<ScratchFolder> folder = ScratchFolder::acquire();
        QVERIFY(folder);
        QCOMPARE(QFileInfo(folder->path()).path(), DataPaths::root() + QStringLiteral("/scratch"));
        QVERIFY2(DataPaths::isPrivateDir(folder->path()), qPrintable(folder->path()));
        QCOMPARE(planted.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    // The private copy, and the lock QSettings takes beside it, lie in a folder of the
    // process's own: another account that could make "<copy>.lock" in a shared folder would
    // hold every write (and the start) for ever.
    void copiesLiveInAFolderOfTheirOwn_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("private runtime folder") << "private";
        QTest::newRow("no runtime folder") << QString();
        QTest::newRow("runtime folder everyone may write") << "shared";
        QTest::newRow("another user's runtime folder") << "theirs";
    }
    void copiesLiveInAFolderOfTheirOwn()
    {
        QFETCH(QString, runtime);
        // Handing a folder to another account needs rights an ordinary run lacks, so this row is
        // skipped there while the others still run.
        if (runtime == QLatin1String("theirs") && !OtherUser::available())
            QSKIP(OtherUser::kNeedsRoot);
        QTemporaryDir session;
        // Open to its owner only, which is how the private row keeps it. The shared and theirs
        // rows change that below, before the variable points at the folder.
        QVERIFY(QFile::setPermissions(session.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (runtime == QLatin1String("shared"))
            QVERIFY(::chmod(QFile::encodeName(session.path()).constData(), 01777) == 0);
        if (runtime == QLatin1String("theirs"))
            QVERIFY(OtherUser::own(session.path()));
        // A row with an empty text leaves the variable unset, which differs from setting it to an
        // empty value.
        const ScopedEnv env("XDG_RUNTIME_DIR", runtime.isEmpty() ? std::nullopt : std::optional(QFile::encodeName(session.path())));

        Settings settings(m_env->root() + QStringLiteral("/widget.ini"));
        settings.setInt(QStringLiteral("MyNumberKey"), 41);
        settings.setValue(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(settings.sync());
        // Taken while settings is still alive, and expected to be the very folder its copy lies
        // in: the count of settings-*.ini files below finds that one copy.
        const std::shared_ptr<ScratchFolder> folder = ScratchFolder::acquire();
        QVERIFY(folder);
        const QFileInfo info(folder->path());
        // Only the private runtime folder is used. In the three other rows the copies go to
        // scratch under the data folder.
        QCOMPARE(info.path(), runtime == QLatin1String("private") ? session.path() : DataPaths::root() + QStringLiteral("/scratch"));
        QVERIFY2(DataPaths::isPrivateDir(info.filePath()), qPrintable(info.filePath()));
        QCOMPARE(QDir(info.filePath()).entryList({QStringLiteral("settings-*.ini")}, QDir::Files).size(), 1);
        // A runtime folder that was turned down must stay empty: nothing may be tried out in it
        // and left behind.
        if (runtime != QLatin1String("private"))
            QCOMPARE(QDir(session.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // The copies hold the member's settings: they go with the program, and what a killed
    // one left is removed by the next start.
    void copiesGoWithTheProgram_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("program ends") << false;
        QTest::newRow("program killed") << true;
    }
    void copiesGoWithTheProgram()
    {
        QFETCH(bool, killed);
        QTemporaryDir session;
        QVERIFY(QFile::setPermissions(session.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), session.path());
        const QString file = m_env->root() + QStringLiteral("/widget.ini");
        // Lists only the top of the runtime folder, where one running program accounts for one
        // entry, its scratch folder.
        const auto left = [&session] {
            return QDir(session.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };

        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHoldArg), file});
        // The child prints "written" after its sync succeeded. Waiting for that makes sure its
        // copy exists before the entries are counted.
        QVERIFY(child.waitForReadyRead(30000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("written"));
        QCOMPARE(left().size(), 1);
        // Closing the channel ends the child's input, so it leaves its read loop and returns from
        // main() with its destructors run. A kill gives it no chance to clean up, which is why one
        // entry remains.
        killed ? child.kill() : child.closeWriteChannel();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(left().size(), killed ? 1 : 0);
        if (!killed)
            return;

        // A second program with the same runtime folder must remove the dead one's entry at its
        // start and its own at its end, so nothing is left.
        QProcess next;
        next.setProcessEnvironment(env);
        next.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kSetArg), file});
        QVERIFY(next.waitForFinished(30000));
        QCOMPARE(next.exitCode(), 0);
        QCOMPARE(left(), QStringList());
    }

    // A figure set lazily reads back at once; a plain set or a removal of the key takes its
    // place, written or not.
    void aFigureSetLazilyGivesWayToAPlainSetOrRemoval()
    {
        const QString key = QStringLiteral("MyNumberKey");
        Settings &settings = Settings::group();
        settings.setIntLazily(key, 7);
        QVERIFY(settings.contains(key));
        QCOMPARE(settings.intValue(key), 7);
        QCOMPARE(settings.stringValue(key), QStringLiteral("7"));
        settings.setInt(key, 8);
        QVERIFY(settings.sync());
        // A new Settings on the same path shows what the file holds, apart from what the first
        // object remembers.
        QCOMPARE(Settings(settings.filePath()).intValue(key), 8);
        settings.setIntLazily(key, 9);
        // Two values must go here: the 9 that was set lazily and not yet written, and the 8
        // already in the file. The check after the sync shows that neither comes back.
        settings.remove(key);
        QVERIFY(!settings.contains(key));
        QVERIFY(settings.sync());
        QVERIFY(!Settings(settings.filePath()).contains(key));
    }

    void removeAndGroupSettings()
    {
        Settings::standard().setInt(QStringLiteral("getTodayDate"), 1);
        Settings::standard().remove(QStringLiteral("getTodayDate"));
        QVERIFY(!Settings::standard().contains(QStringLiteral("getTodayDate")));

        Settings::group().setInt(QStringLiteral("deviceType"), 4);
        QVERIFY(Settings::group().sync());
        // The two sets of settings live in different files, so a key set in the group must not
        // show up in the standard one.
        QVERIFY(Settings::group().filePath() != Settings::standard().filePath());
        QCOMPARE(Settings::group().filePath(), DataPaths::groupSettingsFile(QStringLiteral("group.com.tessaly.korvane")));
        QVERIFY(!Settings::standard().contains(QStringLiteral("deviceType")));
    }

    void hostileFileStartsWithDefaults_data()
    {
        HostileFile::addRows();
    }
    void hostileFileStartsWithDefaults()
    {
        QFETCH(HostileFile::Kind, kind);
        // The file is planted before Settings::standard() is first asked for in this test, so it
        // is what the settings find when they start.
        const QString path = DataPaths::root() + QStringLiteral("/settings.ini");
        const QString target = m_env->root() + QStringLiteral("/elsewhere.ini");
        QVERIFY(HostileFile::plant(kind, path, target));

        // A large file is removed rather than kept aside.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(kind == HostileFile::Kind::Sparse
                                                                  ? QStringLiteral("^removed .*settings.ini")
                                                                  : QStringLiteral("^moved .*settings.ini aside")));
        Settings &settings = Settings::standard();
        QCOMPARE(settings.intValue(QStringLiteral("deviceType"), -1), -1);
        settings.setInt(QStringLiteral("deviceType"), 6);
        QVERIFY(settings.sync());
        // isFile() follows links and would be true for a link to a file as well, so the link is
        // ruled out separately.
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        QCOMPARE(Settings(path).intValue(QStringLiteral("deviceType")), 6);
        // The write must replace the link rather than go through it, so the file it points to
        // keeps its bytes.
        if (kind == HostileFile::Kind::LinkToFile)
            QCOMPARE(*Documents::readFile(target), HostileFile::targetBytes());
    }

    // QSettings parses a file on the UI thread, at start and again at a write: a file big
    // enough to hold the UI for seconds (a megabyte of sections or of commas) is no file of
    // ours and starts with the defaults; the largest the app writes is read as usual.
    void aFileTooLargeToParseStartsWithDefaults_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("200 KiB, far above any file the app writes") << 200 * 1024 << true;
        QTest::newRow("1 MiB of sections, a second of the UI's at 4 MiB") << 1024 * 1024 << false;
    }
    void aFileTooLargeToParseStartsWithDefaults()
    {
        QFETCH(int, size);
        QFETCH(bool, read);
        const QString path = DataPaths::root() + QStringLiteral("/settings.ini");
        // deviceType stands first, so if the file were parsed at all the value 6 would be found.
        // Reading -1 therefore shows that the whole file was refused.
        QByteArray text = "[General]\ndeviceType=6\n";
        // Pads with small sections. One takes 8 bytes plus the digits of i, at most 13 here, and
        // the loop stops within 16 bytes of the target, so the text ends just below the given
        // size.
        for (int i = 0; text.size() < size - 16; ++i)
            text += "[g" + QByteArray::number(i) + "]\nk=1\n";
        QVERIFY(Documents::writeFileAtomic(path, text));
        if (!read)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^moved .*settings.ini aside.*larger than its cap")));
        QCOMPARE(Settings::standard().intValue(QStringLiteral("deviceType"), -1), read ? 6 : -1);
        // A refused file is kept next to the original name, with .refused added; a file that was
        // read leaves no such copy.
        QCOMPARE(QFileInfo::exists(path + QStringLiteral(".refused")), !read);
    }

    // A link planted while the app runs: the next write, explicit or the one QSettings
    // makes on its own from the event loop, replaces it and keeps every value.
    void writeReplacesAPlantedLink_data()
    {
        QTest::addColumn<bool>("explicitSync");
        QTest::newRow("sync()") << true;
        QTest::newRow("from the event loop") << false;
    }
    void writeReplacesAPlantedLink()
    {
        QFETCH(bool, explicitSync);
        Settings &settings = Settings::standard();
        settings.setInt(QStringLiteral("getTodayDate"), 20160513);
        QVERIFY(settings.sync());
        const QString path = settings.filePath();
        const QString target = m_env->root() + QStringLiteral("/elsewhere.ini");
        // From here on the value set above exists only in the memory of settings. The reread at
        // the end finds it only if the next write carries every value, not just the changed one.
        QVERIFY(QFile::remove(path));
        QVERIFY(HostileFile::plant(HostileFile::Kind::LinkToFile, path, target));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^moved .*settings.ini aside")));
        settings.setInt(QStringLiteral("deviceType"), 6);
        if (explicitSync)
            QVERIFY(settings.sync());
        // Without the explicit sync the write comes from the event loop, which this wait keeps
        // running. After a sync the condition should hold at the first look.
        QTRY_VERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        QCOMPARE(*Documents::readFile(target), HostileFile::targetBytes());
        Settings reread(path);
        QCOMPARE(reread.intValue(QStringLiteral("getTodayDate")), 20160513);
        QCOMPARE(reread.intValue(QStringLiteral("deviceType")), 6);
    }

    // Each sync writes the bytes QSettings itself writes for the same changes, whichever
    // way the file is made (the widget reads it with a parser of its own).
    void writesWhatQSettingsWrites_data()
    {
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<QList<SettingsChange>>("changes");
        const auto set = [](const char *key, const QVariant &value) { return SettingsChange{QString::fromUtf8(key), value}; };
        // An invalid QVariant marks a removal, and writesWhatQSettingsWrites calls remove() for
        // it, so a row cannot ask for an invalid value to be set.
        const auto drop = [](const char *key) { return SettingsChange{QString::fromUtf8(key), QVariant()}; };
        QTest::newRow("the widget's count at each step")
            << QByteArray() << QList<SettingsChange>{set("deviceType", 0), set("MyNumberKey", 10), set("MyNumberKey", 11),
                                                      set("MyNumberKey", 9999), drop("MyNumberKey"), set("MyNumberKey", 1)};
        // A comment, a section ahead of [General] and spaces around the equals sign: the first
        // write must give the layout QSettings gives, and the later counts must fit into that.
        QTest::newRow("a file written by hand")
            << QByteArray("; note\n[other]\nx = 1\n\n[General]\nzeta = 1\nMyNumberKey=5\n")
            << QList<SettingsChange>{set("MyNumberKey", 6), set("MyNumberKey", 7), set("zeta", 2), set("MyNumberKey", 8)};
        // The second name contains a line break followed by MyNumberKey=9. Inside a value that is
        // plain text, so the next change of the count must not take it for the count's own line.
        // The key also goes from number to text and back.
        QTest::newRow("texts and integers in turn")
            << QByteArray() << QList<SettingsChange>{set("name", QStringLiteral("a b")), set("MyNumberKey", 1),
                                                      set("name", QStringLiteral("c, \"d\"\nMyNumberKey=9")), set("MyNumberKey", 2),
                                                      set("MyNumberKey", QStringLiteral("3")), set("MyNumberKey", 4),
                                                      set("flag", true), set("MyNumberKey", 5)};
        // Passes from the largest to the smallest signed 64-bit number, on to an unsigned one
        // beyond both, then to -1, so the digits grow and shrink and the sign comes and goes.
        QTest::newRow("integers of every width")
            << QByteArray() << QList<SettingsChange>{set("big", std::numeric_limits<qint64>::max()),
                                                      set("big", std::numeric_limits<qint64>::min()),
                                                      set("big", std::numeric_limits<quint64>::max()), set("big", -1),
                                                      set("big", std::numeric_limits<uint>::max())};
        // Key is the start of KeyLonger and differs from key only in case, so a match on part of a
        // name or one that ignores case would change the wrong line. QSettings writes the space in
        // "my key" as %20.
        QTest::newRow("keys of one stem and keys QSettings escapes")
            << QByteArray() << QList<SettingsChange>{set("KeyLonger", 1), set("Key", 2), set("Key", 3), set("KeyLonger", 4),
                                                      set("key", 5), set("my key", 6), set("a.b", 7), set("my key", 8),
                                                      set("a.b", 9), set("General", 10), set("General", 11)};
    }
    void writesWhatQSettingsWrites()
    {
        QFETCH(QByteArray, initial);
        QFETCH(QList<SettingsChange>, changes);
        const QString path = m_env->root() + QStringLiteral("/widget.ini");
        const QString reference = m_env->root() + QStringLiteral("/reference.ini");
        // Both files start from the same bytes. In the rows with no initial text neither file
        // exists yet.
        if (!initial.isEmpty()) {
            QVERIFY(Documents::writeFileAtomic(path, initial));
            QVERIFY(Documents::writeFileAtomic(reference, initial));
        }
        Settings settings(path);
        for (int i = 0; i < changes.size(); ++i) {
            const SettingsChange &change = changes.at(i);
            // The plain QSettings is made anew for each change, while settings lives through all
            // of them and so has its earlier writes to build on.
            QSettings plain(reference, QSettings::IniFormat);
            if (change.value.isValid()) {
                settings.setValue(change.key, change.value);
                plain.setValue(change.key, change.value);
            } else {
                settings.remove(change.key);
                plain.remove(change.key);
            }
            plain.sync();
            QVERIFY(settings.sync());
            // Compared after each change, not just at the end, since a later write could cover up
            // a difference. The message is the index of the change that failed.
            QVERIFY2(*Documents::readFile(path) == *Documents::readFile(reference), QByteArray::number(i));
        }
    }

    // A write that changed only the count leaves QSettings with changes it thinks unwritten:
    // what is changed next, without a sync, still reaches the file from the event loop.
    void laterChangesReachTheFileByThemselves()
    {
        const QString path = m_env->root() + QStringLiteral("/widget.ini");
        Settings settings(path);
        settings.setInt(QStringLiteral("MyNumberKey"), 1);
        QVERIFY(settings.sync());
        settings.setInt(QStringLiteral("MyNumberKey"), 2);
        QVERIFY(settings.sync());
        // Lets write requests already posted run out, so that the changes below reach the file
        // only if they ask for a write of their own.
        QCoreApplication::processEvents();

        // A text, then a count, then a removal, with no sync() after any of them. Each wait runs
        // the event loop and reads the file through a new Settings.
        settings.setString(QStringLiteral("name"), QStringLiteral("walker"));
        QTRY_COMPARE(Settings(path).stringValue(QStringLiteral("name")), QStringLiteral("walker"));
        settings.setInt(QStringLiteral("MyNumberKey"), 3);
        QTRY_COMPARE(Settings(path).intValue(QStringLiteral("MyNumberKey")), 3);
        settings.remove(QStringLiteral("name"));
        QTRY_VERIFY(!Settings(path).contains(QStringLiteral("name")));
    }

    void aWriteGapGathersTheChangesOfAGap_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("lazily");
        QTest::newRow("written by the caller") << false << false;
        QTest::newRow("written on the writing thread") << true << false;
        QTest::newRow("set lazily, written by the caller") << false << true;
        QTest::newRow("set lazily, written on the writing thread") << true << true;
    }

    // With a write gap, what changes within the gap after a write waits for its end (readable
    // here meanwhile), unless synced outright or written as the app rests, and is written
    // when the settings close. Queued, the UI thread never writes the file but for a sync().
    // A figure set lazily goes the same way.
    void aWriteGapGathersTheChangesOfAGap()
    {
        QFETCH(bool, queued);
        QFETCH(bool, lazily);
        // Stands before the inner block, so the manual clock outlives the settings, whose closing
        // write is part of the test.
        ScopedManualClock clock;
        const QString path = m_env->root() + QStringLiteral("/widget.ini");
        // Waits for writes on the background thread, then reads through a new Settings. The queued
        // rows and the direct ones can so share the same checks, and a value held only in memory
        // does not count.
        const auto onDisk = [&path] {
            BackgroundWork::waitForDone();
            return Settings(path).intValue(QStringLiteral("MyNumberKey"));
        };
        int queuedWrites = 0;
        BackgroundWork::setProbe([&queuedWrites](QLatin1StringView label) {
            if (label == BackgroundWork::kWriteLabel)
                ++queuedWrites;
        });
        // The probe holds a reference to queuedWrites. The guard is declared after the counter and
        // so clears the probe first, also when a check fails and the test returns early.
        const auto noProbe = qScopeGuard([] { BackgroundWork::setProbe({}); });
        {
            Settings settings(path);
            settings.setWriteGap(1000ms);
            settings.setQueuedWrites(queued);
            const auto setCount = [&settings, lazily](qint64 count) {
                if (lazily)
                    settings.setIntLazily(QStringLiteral("MyNumberKey"), count);
                else
                    settings.setInt(QStringLiteral("MyNumberKey"), count);
            };
            setCount(1);
            // No write came before this one, so no gap is open and 1 goes out at once; that write
            // opens the gap.
            QVERIFY(settings.syncSoon());
            QCOMPARE(onDisk(), 1);
            setCount(2);
            QVERIFY(settings.syncSoon());
            setCount(3);
            // At 999 ms the file still holds 1 while settings already answers 3. One more
            // millisecond ends the gap, and a single write carries 3; the 2 is never seen on disk.
            clock->advance(999ms); // the change's own write request waits too
            QCOMPARE(settings.intValue(QStringLiteral("MyNumberKey")), 3);
            QCOMPARE(onDisk(), 1);
            clock->advance(1ms);
            QCOMPARE(onDisk(), 3);
            // Two queued writes so far: the 1 that went at once and the 3 at the gap's end. The
            // counter is read after onDisk(), which has waited for them to finish.
            QCOMPARE(queuedWrites, queued ? 2 : 0);

            setCount(4);
            // sync() does not wait for the gap and writes on the calling thread even with queued
            // writes on, so the count of queued writes stays at 2 further down.
            QVERIFY(settings.sync());
            QCOMPARE(onDisk(), 4);
            setCount(5);
            QVERIFY(settings.syncSoon());
            QCOMPARE(onDisk(), 4);
            // Writes the waiting 5 with the clock standing still, and on the calling thread as
            // well.
            Settings::writeWaiting();
            QCOMPARE(onDisk(), 5);
            QCOMPARE(queuedWrites, queued ? 2 : 0);
            setCount(6);
            QVERIFY(settings.syncSoon());
            // The 6 is still waiting when the block ends, so it can reach the file only through
            // the closing of settings, which the check after the block confirms.
            QCOMPARE(onDisk(), 5);
        }
        QCOMPARE(onDisk(), 6);
    }

    // The changes of a walk within a gap wake the event loop for nothing: the gap's end
    // writes them, in the text last written.
    void changesWithinAGapPostNoWrite()
    {
        ScopedManualClock clock;
        const QString path = m_env->root() + QStringLiteral("/widget.ini");
        Settings settings(path);
        settings.setWriteGap(1000ms);
        settings.setInt(QStringLiteral("MyNumberKey"), 1);
        QVERIFY(settings.sync());
        // Written as a change of the text last written, as a walk's count is; the next
        // change opens a gap.
        settings.setInt(QStringLiteral("MyNumberKey"), 2);
        QVERIFY(settings.sync());
        settings.setInt(QStringLiteral("MyNumberKey"), 3);
        // Clears what the changes up to here may have posted, so the counter starts with nothing
        // pending.
        QCoreApplication::processEvents();

        // Installed on the application, this filter sees the events of all objects on the main
        // thread. QSettings asks itself for a write with an UpdateRequest event, so these are the
        // ones counted. Returning false lets every event go on to its receiver.
        struct Counter final : QObject {
            int updates = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                updates += event->type() == QEvent::UpdateRequest ? 1 : 0;
                return false;
            }
        } counter;
        QCoreApplication::instance()->installEventFilter(&counter);
        // 37 changes, each followed by a turn of the event loop, so a request posted for any of
        // them would be delivered and counted.
        for (int steps = 4; steps <= 40; ++steps) {
            settings.setInt(QStringLiteral("MyNumberKey"), steps);
            QCoreApplication::processEvents();
        }
        QCoreApplication::instance()->removeEventFilter(&counter);
        QCOMPARE(counter.updates, 0);
        // The file still holds the 2 written before the gap. The gap's end then writes 40 and
        // skips the values between.
        QCOMPARE(Settings(path).intValue(QStringLiteral("MyNumberKey")), 2);
        clock->advance(1000ms);
        QCOMPARE(Settings(path).intValue(QStringLiteral("MyNumberKey")), 40);
    }

    // On the system clock the gap's write may wait for a wake the app has anyway; with none
    // coming, it still writes what the gap gathered.
    void aGapWritesWithNoOtherWakeOnTheSystemClock()
    {
        const QString path = m_env->root() + QStringLiteral("/widget.ini");
        Settings settings(path);
        // No manual clock here, so the 20 ms pass in real time. The wait at the end runs the event
        // loop but sets or syncs nothing more.
        settings.setWriteGap(20ms);
        settings.setInt(QStringLiteral("MyNumberKey"), 1);
        QVERIFY(settings.syncSoon());
        settings.setInt(QStringLiteral("MyNumberKey"), 2);
        QVERIFY(settings.syncSoon());
        QTRY_COMPARE(Settings(path).intValue(QStringLiteral("MyNumberKey")), 2);
    }

    // The gap is a duration: a wall clock set back or forward neither ends it nor stretches it.
    void aWriteGapIsKeptWhateverTheWallClock_data() { addWallClockStepRows(); }
    void aWriteGapIsKeptWhateverTheWallClock()
    {
        QFETCH(int, stepSeconds);
        ScopedManualClock clock;
        const QString path = m_env->root() + QStringLiteral("/widget.ini");
        Settings settings(path);
        settings.setWriteGap(1000ms);
        settings.setInt(QStringLiteral("MyNumberKey"), 1);
        QVERIFY(settings.syncSoon());
        // The step comes after the write that opened the gap and before the next request. If the
        // gap were measured by the wall clock, a step forward could end it early and a step back
        // could stretch it.
        clock->stepWallClock(std::chrono::seconds(stepSeconds));
        settings.setInt(QStringLiteral("MyNumberKey"), 2);
        QVERIFY(settings.syncSoon());
        QCOMPARE(Settings(path).intValue(QStringLiteral("MyNumberKey")), 1);
        // The gap's exact length, counted on the manual clock, must be enough whichever way the
        // wall clock went.
        clock->advance(1000ms);
        QCOMPARE(Settings(path).intValue(QStringLiteral("MyNumberKey")), 2);
    }

private:
    std::unique_ptr<TestEnv> m_env;
};

// Written out in place of the macro the other tests use, since a mode argument has to be caught
// before QTest reads the command line. Each mode creates its QCoreApplication before the Settings.
int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], kReadArg) == 0) {
        QCoreApplication app(argc, argv);
        return readInChildProcess(QString::fromLocal8Bit(argv[2]), allKeys());
    }
    if (argc == 3 && std::strcmp(argv[1], kSetArg) == 0) {
        QCoreApplication app(argc, argv);
        Settings settings(QString::fromLocal8Bit(argv[2]));
        return setInThisProcess(settings);
    }
    if (argc == 3 && std::strcmp(argv[1], kHoldArg) == 0) {
        QCoreApplication app(argc, argv);
        Settings settings(QString::fromLocal8Bit(argv[2]));
        settings.setValue(QStringLiteral("list"), QStringList{QStringLiteral("a")});
        // A failed sync ends the child without the word "written", so the parent stops at its own
        // check instead of counting copies that may not exist.
        if (!settings.sync())
            return 1;
        std::printf("written\n");
        // Output to a pipe is buffered, so without the flush the word would stay in the child
        // while it waits for input, and the parent would run into its 30-second limit.
        std::fflush(stdout);
        // Ends when its input does (or is killed meanwhile).
        while (std::getchar() != EOF) {
        }
        // Returning from here destroys settings and app in the ordinary way, which
        // copiesGoWithTheProgram relies on when it expects no copy to remain.
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
