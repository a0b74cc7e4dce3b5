/*
 * Runs the document store and the checks of the app's data folders against real files, then judges
 * them by what lies on the disk afterwards: bytes, modes, links, the names left in a folder, and
 * in some tests the lines logged. A test gets a fresh environment from init() and loses it in
 * cleanup(); where it moves the data root itself, it names a folder inside that environment or
 * relies on environment variables it puts back. The sweep tests plant leftovers first, move the
 * app's clock on where age matters, and only then sweep and look at what is left. Logged replaces
 * the process-wide message handler, so one instance may live at a time.
 */
#include "platform/datapaths.h"
#include "platform/documents.h"
#include "support/manualclock.h"
#include "support/filesizelimit.h"
#include "support/hostilefile.h"
#include "support/otheruser.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <stop_token>

namespace {

// A process number no process can have: above the system's largest.
qint64 deadPid()
{
    // A limit of 32768 gives 32769. Where the file cannot be opened the answer is 4194305. Names
    // built with this number look like the work of a process that is gone, which the sweep may
    // take.
    QFile limit(QStringLiteral("/proc/sys/kernel/pid_max"));
    return (limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toLongLong() : 4194304) + 1;
}

// The lines the files' category logs while a Logged lives; a stop asked for at the first removal.
struct Logged
{
    // In the order logged. There is no lock around it: the tests that use a Logged call the sweep
    // directly on their own thread, not through sweepLeftoversLater().
    QStringList lines;
    // Not owned; null means record only. The source has to outlive the last message, which is why
    // the test declares it before its Logged.
    std::stop_source *stopAtFirstRemoval = nullptr;

    // Qt's message handler is a plain function that carries no object, so record() finds the
    // living instance here. It returns a reference so that the constructor and destructor can set
    // and clear the pointer.
    static Logged *&current()
    {
        static Logged *logged = nullptr;
        return logged;
    }
    // Passes nothing on to the handler it replaced. While a Logged lives, messages of other
    // categories vanish and a QTest::ignoreMessage() expectation would stay unmet, since QTest's
    // own handler is not called.
    static void record(QtMsgType, const QMessageLogContext &context, const QString &line)
    {
        Logged *logged = current();
        if (qstrcmp(context.category, "korvane.files") != 0)
            return;
        logged->lines.append(line);
        // This runs inside the sweep's own logging call, so the stop is already asked for when the
        // sweep next looks at its token. That makes the number of removals predictable. Later
        // matches ask again, which has no effect.
        if (logged->stopAtFirstRemoval && line.startsWith(QLatin1String("removed ")))
            logged->stopAtFirstRemoval->request_stop();
    }

    Logged()
    {
        // Set before the handler is installed: record() uses the pointer without a null check.
        current() = this;
        // An info line that the category filters out would never reach record(), and the tests
        // count lines.
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.files.info=true"));
        m_previous = qInstallMessageHandler(record);
    }
    ~Logged()
    {
        // The reverse of the constructor's order: the handler goes first, so no message can reach
        // record() once the pointer is null.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        current() = nullptr;
    }
    // A copy would put the handler back a second time and clear the pointer while the other object
    // still relied on it.
    Q_DISABLE_COPY_MOVE(Logged)

private:
    QtMessageHandler m_previous = nullptr;
};

// Drops the owner's bits, so an empty result stands for owner-only: mode 0750 gives ReadGroup and
// ExeGroup, mode 0600 gives nothing. A path that does not exist gives nothing too, so an empty
// result alone does not prove the file is there.
QFile::Permissions othersAndGroup(const QString &path)
{
    return QFile::permissions(path)
        & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

} // namespace

// QTest finds these slots by name: one ending in _data fills the rows for the slot named without
// it, and init() and cleanup() run around each row. Renaming only one of a pair still compiles but
// leaves the test without its rows.
class TestDocuments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnv>(); }
    // Runs even after a failed QVERIFY, which returns from the test at once and skips whatever
    // stands at that test's end.
    void cleanup() { m_env.reset(); }

    void folderAndFilesAreOwnerOnly()
    {
        // Checked before anything is written, so a wrong root ends the test here instead of
        // leaving files in the real data folder.
        QVERIFY(Documents::dir().startsWith(m_env->root()));
        QCOMPARE(othersAndGroup(Documents::dir()), QFile::Permissions());
        QCOMPARE(othersAndGroup(DataPaths::root()), QFile::Permissions());
        QVERIFY(Documents::write(QStringLiteral("a.json"), "[1]"));
        QCOMPARE(othersAndGroup(Documents::path(QStringLiteral("a.json"))), QFile::Permissions());
    }

    // A link in place of the data folder is refused, and whatever it points at keeps its
    // mode: the app never makes another folder owner-only or writes into it.
    void dataFolderMustBeItsOwn()
    {
        QTemporaryDir elsewhere;
        // QTemporaryDir makes its folder owner-only. Without the group bits added here, a wrongful
        // tightening through the link would change nothing and go unnoticed.
        QVERIFY(QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ReadGroup | QFile::ExeGroup));
        const QFile::Permissions before = QFile::permissions(elsewhere.path());
        const QString link = m_env->root() + QStringLiteral("/linked");
        QVERIFY(QFile::link(elsewhere.path(), link));
        DataPaths::setRoot(link);
        QString error;
        QVERIFY(!DataPaths::checkRoot(&error));
        // The message has to name the link itself, the entry a person must put right, and not the
        // folder behind it.
        QVERIFY2(error.contains(link) && error.contains(QStringLiteral("symbolic link")), qPrintable(error));
        QVERIFY(!DataPaths::ensurePrivateDir(link));
        QCOMPARE(QFile::permissions(elsewhere.path()), before);

        const QString file = m_env->root() + QStringLiteral("/plain");
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        DataPaths::setRoot(file);
        QVERIFY(!DataPaths::checkRoot(&error));
        QVERIFY2(error.contains(QStringLiteral("not a folder")), qPrintable(error));

        // Neither "new" nor "data" exists yet: a missing root is no error, and checkRoot() has to
        // make the whole path.
        DataPaths::setRoot(m_env->root() + QStringLiteral("/new/data"));
        QVERIFY(DataPaths::checkRoot(&error));
        QCOMPARE(othersAndGroup(DataPaths::root()), QFile::Permissions());
        DataPaths::setRoot(m_env->root());
    }

    // Documents and the widget's group folder are checked as the root is: a link in place
    // of one would have every file written into its target.
    void appFoldersMustBeTheirOwn_data()
    {
        // "folder" is the entry below the root that gets replaced, "kind" picks what is planted
        // there, and "why" is a piece of text the error must contain.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("Documents a link") << "Documents" << "link" << "symbolic link";
        QTest::newRow("group folder a link") << "groups" << "link" << "symbolic link";
        QTest::newRow("shared pictures' folder a link") << "shared" << "link" << "symbolic link";
        QTest::newRow("Documents a file") << "Documents" << "file" << "not a folder";
        QTest::newRow("group folder a file") << "groups" << "file" << "not a folder";
        QTest::newRow("Documents of another user") << "Documents" << "theirs" << "another user";
        QTest::newRow("group folder of another user") << "groups" << "theirs" << "another user";
    }
    void appFoldersMustBeTheirOwn()
    {
        QFETCH(QString, folder);
        QFETCH(QString, kind);
        QFETCH(QString, why);
        if (kind == QLatin1String("theirs") && !OtherUser::available())
            QSKIP(OtherUser::kNeedsRoot);
        // A root that has not been used yet, so none of the app's folders exists at the path where
        // the link, file or foreign folder is planted. DataPaths hears of it only after the
        // planting.
        const QString root = m_env->root() + QStringLiteral("/data");
        const QString path = root + QLatin1Char('/') + folder;
        QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(root));
        // Mode 0750: the group bits make any tightening visible, both in the link's target and in
        // the other user's folder.
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
        QVERIFY(QFile::setPermissions(elsewhere.path(), open));
        const QFile::Permissions before = QFile::permissions(elsewhere.path());
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere.path(), path));
        if (kind == QLatin1String("file"))
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        if (kind == QLatin1String("theirs"))
            QVERIFY(QDir().mkdir(path) && OtherUser::own(path) && QFile::setPermissions(path, open));
        DataPaths::setRoot(root);
        QString error;
        QVERIFY(!DataPaths::checkRoot(&error));
        // The space after the path pins the exact folder: a message about something below it, such
        // as a file in "groups", would not match.
        QVERIFY2(error.contains(path + QLatin1Char(' ')) && error.contains(why), qPrintable(error));
        // Nothing changed there or behind it.
        QCOMPARE(QFile::permissions(elsewhere.path()), before);
        // The folder behind the link must still be empty, hidden entries included; a check that
        // went through the link could have made subfolders there.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // These rows run as root, which could change the mode of another user's folder without an
        // error, so the mode itself is compared.
        if (kind == QLatin1String("theirs"))
            QCOMPARE(othersAndGroup(path), QFile::ReadGroup | QFile::ExeGroup);

        // Put right, the start goes on, and the folders are the owner's only.
        QVERIFY(QFile::remove(path) || QDir(path).removeRecursively());
        // The planted entry is gone by now, so this call also shows that a refusal is not
        // remembered and that missing folders are made anew.
        QVERIFY2(DataPaths::checkRoot(&error), qPrintable(error));
        QCOMPARE(othersAndGroup(Documents::dir()), QFile::Permissions());
        QCOMPARE(othersAndGroup(DataPaths::groupSettingsDir()), QFile::Permissions());
        DataPaths::setRoot(m_env->root());
    }

    void rewriteTightensAnOpenFile()
    {
        const QString path = Documents::path(QStringLiteral("old.plist"));
        {
            // The block closes the file, so "old" is on the disk before the mode is loosened and
            // the rewrite begins.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        QVERIFY(Documents::write(QStringLiteral("old.plist"), "new"));
        QCOMPARE(*Documents::read(QStringLiteral("old.plist")), QByteArray("new"));
        QCOMPARE(othersAndGroup(path), QFile::Permissions());
    }

    void failedWriteLeavesTheOldFile()
    {
        QVERIFY(Documents::write(QStringLiteral("keep.json"), "old"));
        // The folder refuses new files: the temporary file cannot be made, the old one stays whole.
        QFile::setPermissions(Documents::dir(), QFile::ReadOwner | QFile::ExeOwner);
        // Kept in a variable rather than checked here, so that the folder gets its write
        // permission back whatever the outcome. A QVERIFY that failed at this point would leave a
        // folder nothing can be deleted from.
        const bool written = Documents::write(QStringLiteral("keep.json"), "new");
        QFile::setPermissions(Documents::dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (written)
            QSKIP("running with the right to write anywhere (root): the refusal cannot be staged");
        QCOMPARE(*Documents::read(QStringLiteral("keep.json")), QByteArray("old"));
        // Only the old file may be listed: a failed write leaves no temporary file behind.
        QCOMPARE(QDir(Documents::dir()).entryList(QDir::Files), QStringList{QStringLiteral("keep.json")});
    }

    // A disk that takes only part of the bytes (a quota, a file-size limit): the write
    // fails and the old file stays whole, even for root.
    void aShortWriteIsAFailure_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("size");
        // Both columns are in bytes. Here 10000 of 70000 fit, so the disk gives out partway
        // through the data.
        QTest::newRow("a large file") << 10000 << 70000;
        // A buffered file can accept all 600 bytes and fail only when it is flushed, which a check
        // of the write call's result alone would miss.
        QTest::newRow("a file smaller than the write buffer") << 200 << 600;
    }
    void aShortWriteIsAFailure()
    {
        QFETCH(int, limit);
        QFETCH(int, size);
        QVERIFY(Documents::write(QStringLiteral("keep.json"), "old"));
        bool written = true;
        {
            // A file-size limit counts for the whole process, the test's own output included, so
            // the block holds just the one write. The result is judged after it, and `written`
            // starts as true so that only a reported failure passes.
            const FileSizeLimit sizeLimit{rlim_t(limit)};
            QVERIFY(sizeLimit.isSet());
            written = Documents::write(QStringLiteral("keep.json"), QByteArray(size, 'n'));
        }
        QVERIFY(!written);
        QCOMPARE(*Documents::read(QStringLiteral("keep.json")), QByteArray("old"));
        QCOMPARE(QDir(Documents::dir()).entryList(QDir::Files), QStringList{QStringLiteral("keep.json")});
    }

    void writeOverAFolderFails()
    {
        QVERIFY(QDir().mkpath(Documents::path(QStringLiteral("taken.plist"))));
        QVERIFY(!Documents::write(QStringLiteral("taken.plist"), "x"));
        // Looked at before the read below, because a read may move what it refuses out of the way,
        // as readsAreCapped() shows.
        QVERIFY(QFileInfo(Documents::path(QStringLiteral("taken.plist"))).isDir());
        QVERIFY(!Documents::read(QStringLiteral("taken.plist")).has_value());
    }

    void readsAreCapped()
    {
        QVERIFY(Documents::write(QStringLiteral("big.json"), QByteArray(1000, 'x')));
        // The cap is inclusive: 1000 bytes pass a cap of 1000 and are refused at 999. It belongs
        // to the single read, so the same file can pass one caller and be refused for the next.
        QCOMPARE(Documents::read(QStringLiteral("big.json"), 1000)->size(), 1000);
        // Over the cap it is no file of ours: moved aside, and absent from then on.
        QVERIFY(!Documents::read(QStringLiteral("big.json"), 999).has_value());
        QVERIFY(!Documents::exists(QStringLiteral("big.json")));
        QCOMPARE(QFileInfo(Documents::path(QStringLiteral("big.json.refused"))).size(), 1000);
        QVERIFY(!Documents::read(QStringLiteral("absent.json")).has_value());
        QVERIFY(Documents::write(QStringLiteral("empty.json"), QByteArray()));
        // An empty file is a value without bytes, not an absent one; callers tell the two apart by
        // has_value().
        QCOMPARE(Documents::read(QStringLiteral("empty.json")), std::optional<QByteArray>(QByteArray()));
    }

    void hostileFileReadsAsAbsent_data()
    {
        // The rows are shared, so the column they declare must bear the name "kind" and the type
        // fetched below.
        HostileFile::addRows();
    }
    void hostileFileReadsAsAbsent()
    {
        QFETCH(HostileFile::Kind, kind);
        const QString target = m_env->root() + QStringLiteral("/elsewhere.txt");
        const QString path = Documents::path(QStringLiteral("threeDays.plist"));
        QVERIFY(HostileFile::plant(kind, path, target));

        // A large file is removed rather than kept aside.
        const bool large = kind == HostileFile::Kind::Sparse;
        // Has to come before the read. QTest swallows the matching warning and fails the test if
        // it never appears, so this also asserts which of the two outcomes was logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(large ? QStringLiteral("^removed .*threeDays.plist")
                                                                    : QStringLiteral("^moved .*threeDays.plist aside")));
        QVERIFY(!Documents::read(QStringLiteral("threeDays.plist")).has_value());
        // exists() follows a link and is false for one whose target is missing, so isSymLink() is
        // needed to show that the entry itself has gone. The check of the copy set aside pairs
        // them for the same reason.
        QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
        const QFileInfo aside(path + QStringLiteral(".refused"));
        QCOMPARE(aside.exists() || aside.isSymLink(), !large);
        // The place is free again for the app's own file.
        QVERIFY(Documents::write(QStringLiteral("threeDays.plist"), "ours"));
        QCOMPARE(*Documents::read(QStringLiteral("threeDays.plist")), QByteArray("ours"));
        // The write just above reused the link's old place; the file the link pointed at must
        // still hold its own bytes.
        if (kind == HostileFile::Kind::LinkToFile)
            QCOMPARE(*Documents::readFile(target), HostileFile::targetBytes());
    }

    // A refused file is kept only while small, a large one removed at once; a second refusal
    // of the same name never replaces the first copy.
    void aRefusedFileIsKeptOnlyWhenSmallAndNeverReplaced()
    {
        const QString big = Documents::path(QStringLiteral("feed.json"));
        // One byte above what is kept. Two limits are at work: the cap of 1000 given to the read
        // decides that the file is refused, and kMaxRefusedKept decides whether it is then kept or
        // deleted.
        QVERIFY(Documents::write(QStringLiteral("feed.json"), QByteArray(Documents::kMaxRefusedKept + 1, 'x')));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^removed .*feed.json and read it as absent")));
        QVERIFY(!Documents::read(QStringLiteral("feed.json"), 1000).has_value());
        QVERIFY(!QFileInfo::exists(big) && !QFileInfo::exists(big + QStringLiteral(".refused")));

        // Both sizes are over the cap of 1000 and small enough to be kept. They differ so that the
        // sizes checked below tell which copy got which name.
        for (const QByteArray &bytes : {QByteArray(2000, 'a'), QByteArray(3000, 'b')}) {
            QVERIFY(Documents::write(QStringLiteral("feed.json"), bytes));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^moved .*feed.json aside")));
            QVERIFY(!Documents::read(QStringLiteral("feed.json"), 1000).has_value());
        }
        // The list comes sorted by name, "2" before "r". The first refusal takes the plain
        // ".refused" name and the second gets a number.
        QCOMPARE(QDir(Documents::dir()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("feed.json.2.refused"), QStringLiteral("feed.json.refused")}));
        QCOMPARE(QFileInfo(big + QStringLiteral(".refused")).size(), 2000);
        QCOMPARE(QFileInfo(big + QStringLiteral(".2.refused")).size(), 3000);
    }

    // Without a root of its own the app's folders lie in the system's data folder, which the
    // environment names: a change there moves them, however often they were asked for before.
    void theDefaultFoldersFollowTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("variable");
        // The way from the folder the variable names to the data folder: nothing for
        // XDG_DATA_HOME, "/.local/share" for HOME, as the XDG convention has it.
        QTest::addColumn<QString>("dataBelow");
        QTest::newRow("XDG_DATA_HOME") << QByteArray("XDG_DATA_HOME") << QString();
        QTest::newRow("HOME, without XDG_DATA_HOME") << QByteArray("HOME") << QStringLiteral("/.local/share");
    }
    void theDefaultFoldersFollowTheEnvironment()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, dataBelow);
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // Kept apart from the value, so that a variable that was not set is unset again afterwards
        // rather than left as an empty one.
        const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        const QByteArray home = qgetenv("HOME");
        // A guard, since a failed check returns early and the changed environment would then reach
        // the tests that follow.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", home);
            if (hadDataHome)
                qputenv("XDG_DATA_HOME", dataHome);
            else
                qunsetenv("XDG_DATA_HOME");
        });
        // XDG_DATA_HOME takes precedence over HOME; left in place, it would hide the change this
        // row makes.
        if (variable != "XDG_DATA_HOME")
            qunsetenv("XDG_DATA_HOME");
        DataPaths::setRoot({});
        const auto folderIn = [](const QString &data) { return data + QStringLiteral("/korvane/Documents/a.json"); };
        const auto groupIn = [](const QString &data) { return data + QStringLiteral("/korvane-groups"); };
        // Two places within one process: an answer remembered from the first pass would fail the
        // second. In the HOME row the first file asked about is
        // "/first/.local/share/korvane/Documents/a.json" below the environment's root.
        for (const QString &place : {QStringLiteral("/first"), QStringLiteral("/second")}) {
            qputenv(variable.constData(), QFile::encodeName(m_env->root() + place));
            const QString data = m_env->root() + place + dataBelow;
            QVERIFY(DataPaths::holds(folderIn(data)));
            QCOMPARE(DataPaths::groupSettingsDir(), groupIn(data));
        }
        // The first place must also be given up, or its files would still count as the app's own.
        QVERIFY(!DataPaths::holds(folderIn(m_env->root() + QStringLiteral("/first") + dataBelow)));
    }

    // A file of the member's outside the app's folders (a replay file, a configuration) is
    // refused where it stands: never moved, renamed or written.
    void aFileOutsideTheAppsFoldersIsLeftAsItIs()
    {
        QTemporaryDir outside;
        const QString big = outside.filePath(QStringLiteral("walk.csv"));
        QFile file(big);
        // resize() sets the length without writing the bytes, which puts the file one byte over
        // the cap at little cost.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(Documents::kMaxFileSize + 1));
        file.close();
        const QString link = outside.filePath(QStringLiteral("link.csv"));
        QVERIFY(QFile::link(big, link));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^refused .*walk.csv \\(larger than its cap\\): "
                                                                             "read as absent and left as it is")));
        QVERIFY(!Documents::readFile(big).has_value());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^refused .*link.csv \\(a symbolic link\\)")));
        QVERIFY(!Documents::readFile(link).has_value());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^refused .*walk.csv")));
        // The same rule with a cap chosen by the caller: the file is over 100 bytes as well, and
        // checkFile() must leave it in place too.
        QVERIFY(!Documents::checkFile(big, 100));
        // QDir::System lists broken links as well, so the link would show up even if its target
        // had been moved.
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::System), (QStringList{QStringLiteral("link.csv"), QStringLiteral("walk.csv")}));
        QCOMPARE(QFileInfo(big).size(), Documents::kMaxFileSize + 1);
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // What an earlier run refused a week ago or left half written goes at a later launch, off
    // the UI thread; a write under way (this process's or another live one's), and every
    // other file, stay.
    void leftoversOfAnEarlierRunAreSweptOffTheUiThread()
    {
        const QString gone = QString::number(deadPid());
        const QString own = QString::number(QCoreApplication::applicationPid());
        const QString docs = Documents::dir();
        const QString groups = DataPaths::groupSettingsDir();
        // A half-written file carries its writer's process number and six more characters after
        // ".tmp-". The four entries spread both sorts of leftover over Documents, the root and the
        // group folder.
        const QStringList left{docs + QStringLiteral("/feed.json.tmp-%1-a1B2c3").arg(gone),
                               docs + QStringLiteral("/threeDays.plist.refused"),
                               m_env->root() + QStringLiteral("/settings.ini.tmp-%1-zzzzzz").arg(gone),
                               groups + QStringLiteral("/group.ini.refused")};
        // The last temporary name ends in three characters where the others have six: it does not
        // follow the app's pattern and must stay whether or not a process 12 is running.
        const QStringList kept{docs + QStringLiteral("/feed.json"),
                               docs + QStringLiteral("/feed.json.tmp-%1-a1B2c3").arg(own),
                               docs + QStringLiteral("/rank.json.tmp-1-d4E5f6"), // the first process always runs
                               docs + QStringLiteral("/notes.tmp-12-abc"),
                               groups + QStringLiteral("/group.ini")};
        for (const QString &path : left + kept)
            QVERIFY(Documents::writeFileAtomic(path, "x"));
        // A refused folder that still has something in it, so removing it has to go below the top
        // level.
        QVERIFY(QDir().mkpath(docs + QStringLiteral("/taken.plist.refused/inner")));
        // The target does not exist. The check after the sweep therefore asks isSymLink(), as
        // exists() would be false even if the link were still there.
        QVERIFY(QFile::link(m_env->root() + QStringLiteral("/elsewhere"), docs + QStringLiteral("/link.plist.refused")));

        // Only the app's clock moves; the files keep the real present as their time and so look
        // eight days old, past the week they are kept.
        ScopedManualClock clock(QDateTime::currentDateTime().addDays(8));
        WorkProbe probe;
        Documents::sweepLeftoversLater();
        // The sweep runs on another thread, so neither the counts nor the folders may be looked at
        // before this returns.
        BackgroundWork::waitForDone();
        QCOMPARE(probe.offMain(Documents::kSweepLabel), 1);
        QCOMPARE(probe.onMain(Documents::kSweepLabel), 0);
        for (const QString &path : left)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        QVERIFY(!QFileInfo::exists(docs + QStringLiteral("/taken.plist.refused")));
        QVERIFY(!QFileInfo(docs + QStringLiteral("/link.plist.refused")).isSymLink());
        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }

    // A refused file is kept a week from the moment it was set aside, whatever the age of
    // what it holds: the launch that set it aside never sweeps it away.
    void aRefusedFileIsKeptAWeek_data()
    {
        // The age of the bytes when the file is set aside, against the days from then to the
        // sweep; only the second may decide.
        QTest::addColumn<int>("contentAgeDays");
        QTest::addColumn<int>("sweptAfterDays");
        QTest::addColumn<bool>("kept");
        QTest::newRow("swept by the launch that set it aside") << 0 << 0 << true;
        QTest::newRow("a month-old file set aside at this launch") << 30 << 0 << true;
        // This row and the next hold content of the same age, 30 days, and differ only in the time
        // since the file was set aside: six days keep it, eight do not.
        QTest::newRow("six days on") << 30 << 6 << true;
        QTest::newRow("eight days on") << 30 << 8 << false;
    }
    void aRefusedFileIsKeptAWeek()
    {
        QFETCH(int, contentAgeDays);
        QFETCH(int, sweptAfterDays);
        QFETCH(bool, kept);
        QVERIFY(Documents::write(QStringLiteral("pedometer.json"), "{broken"));
        const QString path = Documents::path(QStringLiteral("pedometer.json"));
        QFile file(path);
        // setFileTime() works on an open file only.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-contentAgeDays), QFileDevice::FileModificationTime));
        file.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^moved .*pedometer.json aside")));
        Documents::setAside(QStringLiteral("pedometer.json"), QStringLiteral("it does not parse"));
        // Made after setAside(), so the file is set aside at the real present and the sweep alone
        // sees the later date.
        ScopedManualClock clock(QDateTime::currentDateTime().addDays(sweptAfterDays));
        // The sweep returns how many entries it removed, and the single leftover here makes that 0
        // or 1.
        QCOMPARE(Documents::sweepLeftovers(), kept ? 0 : 1);
        QCOMPARE(QFileInfo::exists(path + QStringLiteral(".refused")), kept);
    }

    // The app's close waits for no sweep, however many leftovers there are: the sweep looks
    // at its stop between entries (the application asks for it as it ends, before it waits
    // for the work under way), and what it has not reached waits for the next launch.
    void theSweepStopsWhenAsked_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("asked before it begins") << true;
        QTest::newRow("asked at its first removal") << false;
    }
    void theSweepStopsWhenAsked()
    {
        QFETCH(bool, stopFirst);
        const QString gone = QString::number(deadPid());
        QStringList left;
        // All 200 bear the number of a dead process, so they can go at once without a change of
        // clock.
        for (int i = 0; i < 200; ++i) {
            left.append(Documents::path(QStringLiteral("feed%1.json.tmp-%2-a1B2c3").arg(i).arg(gone)));
            QVERIFY(Documents::writeFileAtomic(left.last(), "x"));
        }
        std::stop_source stop;
        if (stopFirst)
            stop.request_stop();
        Logged logged;
        logged.stopAtFirstRemoval = &stop;
        const int removed = Documents::sweepLeftovers(stop.get_token());
        // With the stop asked for beforehand nothing goes. Otherwise the first "removed" line
        // triggers it from within record(), and the sweep ends with 1 removed and 199 left.
        QCOMPARE(removed, stopFirst ? 0 : 1);
        // Counts the files on the disk, so the returned number is not simply believed.
        QCOMPARE(std::count_if(left.cbegin(), left.cend(), [](const QString &path) { return QFileInfo::exists(path); }),
                 200 - removed);
    }

    // A leftover's name is the member's or anybody's who could write in the folder: a line
    // break or another control character in it is escaped in the log, never a line of its own.
    void aNameForgesNoLogLine()
    {
        // The name holds a line feed, a carriage return and an escape sequence that clears a
        // terminal's line, yet still ends the way the sweep expects of a dead process's temporary
        // file.
        const QString name = QStringLiteral("feed.json\nkorvane.files: removed nothing\r\x1b[2K.tmp-%1-a1B2c3").arg(deadPid());
        QVERIFY(Documents::writeFileAtomic(Documents::path(name), "x"));
        Logged logged;
        QCOMPARE(Documents::sweepLeftovers(), 1);
        QCOMPARE(logged.lines.size(), 1);
        const QString line = logged.lines.first();
        // The doubled backslashes match the escaped text: a backslash and an "n" in the log, where
        // the name had a real line break.
        QVERIFY2(line.startsWith(QLatin1String("removed ")) && line.contains(QLatin1String("feed.json\\nkorvane.files: removed nothing\\r\\x1b[2K")),
                 qPrintable(line));
        QVERIFY2(std::none_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x20; }), qPrintable(line));
    }

    // The sweep looks into the app's own folders only: a link in place of one of them, or
    // inside one, is never followed, and what it points at keeps every entry.
    void theSweepNeverFollowsALink_data()
    {
        QTest::addColumn<QString>("link");
        // A link in place of an app folder is reported and left standing; a link found within a
        // swept folder is a leftover itself and goes, without its target.
        QTest::addColumn<bool>("linkStays");
        QTest::newRow("shared pictures' folder a link") << "shared" << true;
        QTest::newRow("Documents a link") << "Documents" << true;
        QTest::newRow("a refused link to a folder, in Documents") << "Documents/album.refused" << false;
        QTest::newRow("a link inside a refused folder") << "Documents/cache.refused/inner" << false;
    }
    void theSweepNeverFollowsALink()
    {
        QFETCH(QString, link);
        QFETCH(bool, linkStays);
        // A folder of the member's holding names the sweep takes in the app's folders.
        QTemporaryDir theirs;
        const QStringList names{QStringLiteral("notes.refused"), QStringLiteral("draft.txt.tmp-%1-a1B2c3").arg(deadPid()),
                                QStringLiteral("photos.refused"), QStringLiteral("photos.refused/holiday.jpg")};
        // Made first, since writeFileAtomic() makes no folders and holiday.jpg goes inside it.
        QVERIFY(QDir(theirs.path()).mkdir(QStringLiteral("photos.refused")));
        // Leaves out the third name, which is the folder just made.
        for (const QString &name : names.mid(0, 2) + names.mid(3))
            QVERIFY(Documents::writeFileAtomic(theirs.filePath(name), "theirs"));
        const QString at = m_env->root() + QLatin1Char('/') + link;
        QVERIFY(QDir().mkpath(QFileInfo(at).path()));
        // The app may already have a real folder here, and a link cannot be made over an existing
        // entry. This has to come before the link is planted, so that only the app's own folder is
        // emptied.
        QDir(at).removeRecursively();
        QVERIFY(QFile::link(theirs.path(), at));

        ScopedManualClock clock(QDateTime::currentDateTime().addDays(8));
        // The rows in which the link is removed expect no such warning.
        if (linkStays)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^the app.s folder .*%1 is a symbolic link").arg(link)));
        Documents::sweepLeftovers();
        for (const QString &name : names)
            QVERIFY2(QFileInfo::exists(theirs.filePath(name)), qPrintable(name));
        QCOMPARE(QFileInfo(at).isSymLink(), linkStays);
    }

    void writeReplacesAPlantedLink()
    {
        const QString target = m_env->root() + QStringLiteral("/elsewhere.txt");
        const QString path = Documents::path(QStringLiteral("user_info.plist"));
        QVERIFY(HostileFile::plant(HostileFile::Kind::LinkToFile, path, target));
        QVERIFY(Documents::write(QStringLiteral("user_info.plist"), "member"));
        // The write has to replace the link with a file of its own; writing through it would have
        // changed the target, whose bytes are compared below.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(othersAndGroup(path), QFile::Permissions());
        QCOMPARE(*Documents::read(QStringLiteral("user_info.plist")), QByteArray("member"));
        QCOMPARE(*Documents::readFile(target), HostileFile::targetBytes());
    }

    void removal()
    {
        // Removing what was never there counts as success: the file is absent afterwards either
        // way.
        QVERIFY(Documents::remove(QStringLiteral("never.json")));
        QVERIFY(Documents::write(QStringLiteral("x.json"), "1"));
        QVERIFY(Documents::exists(QStringLiteral("x.json")));
        QVERIFY(Documents::remove(QStringLiteral("x.json")));
        QVERIFY(!Documents::exists(QStringLiteral("x.json")));
    }

    void writeFileAtomicMakesNoFolders()
    {
        const QString path = m_env->root() + QStringLiteral("/no/such/folder/f.json");
        // Callers must make the folder first, as the tests above do before they plant files.
        QVERIFY(!Documents::writeFileAtomic(path, "1"));
        QVERIFY(!QFileInfo::exists(path));
    }

private:
    // Null outside init() and cleanup(), so only code running within a test may use it.
    std::unique_ptr<TestEnv> m_env;
};

// The class is defined in a source file rather than a header, so the code moc generates for it has
// to be included at the end of that same file.
KORVANE_TEST_GUILESS_MAIN(TestDocuments)
#include "tst_documents.moc"
