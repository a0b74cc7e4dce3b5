#include "platform/datapaths.h"
#include "platform/instance/singleinstance.h"
#include "support/manualclock.h"
#include "support/testmain.h"
#include "support/otheruser.h"
#include "support/scopedenv.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QMetaEnum>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    // The sockets and lock files of this run's names, gone with the run.
    QTemporaryDir m_names;

    // A name of this run's own: another run of the suite may be listening at the same time.
    QString testName(const char *what) const { return m_names.filePath(QLatin1String(what)); }

    // Sends raw bytes as a second start would, without the hand-over's limits.
    static void sendRaw(const QString &name, const QByteArray &bytes)
    {
        QLocalSocket peer;
        peer.connectToServer(name);
        QVERIFY(peer.waitForConnected(int(TestWait::kTimeout.count())));
        peer.write(bytes);
        QVERIFY(peer.waitForBytesWritten(int(TestWait::kTimeout.count())));
        peer.disconnectFromServer();
    }

    // A folder of this test's where everyone may make files, as in the shared temp folder.
    static std::unique_ptr<QTemporaryDir> sharedFolder()
    {
        auto dir = std::make_unique<QTemporaryDir>();
        ::chmod(QFile::encodeName(dir->path()).constData(), 01777);
        return dir;
    }

private Q_SLOTS:
    void secondStartHandsOverItsUrls_data()
    {
        QTest::addColumn<bool>("runtimeFolder");
        QTest::addColumn<int>("rootLength");
        QTest::newRow("session runtime folder") << true << 0;
        QTest::newRow("no runtime folder") << false << 0;
        // Its run/ folder's socket file would not fit a socket address (about 100 bytes).
        QTest::newRow("no runtime folder, a data folder of 150 characters") << false << 150;
    }
    void secondStartHandsOverItsUrls()
    {
        QFETCH(bool, runtimeFolder);
        QFETCH(int, rootLength);
        QTemporaryDir run;
        QFile::setPermissions(run.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const ScopedEnv session("XDG_RUNTIME_DIR", runtimeFolder ? std::optional(QFile::encodeName(run.path())) : std::nullopt);
        const auto restoreRoot = qScopeGuard([this] { DataPaths::setRoot(m_env.root()); });
        if (rootLength > 0) {
            const QString root = run.filePath(QString(rootLength - run.path().size() - 1, u'd'));
            QCOMPARE(root.size(), rootLength);
            DataPaths::setRoot(root);
        }
        const QString name = SingleInstance::defaultName();
        SingleInstance first(name);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QVERIFY(first.isListening());
        // A socket file where it fits; else an abstract socket, which no other account can
        // have taken first: its name is new at each start.
        QCOMPARE(first.serverName() == name, rootLength == 0);
        QSignalSpy received(&first, &SingleInstance::urlReceived);

        SingleInstance second(name);
        const QStringList urls{QStringLiteral("zrt605768292://%E6%96%B0"), QStringLiteral("iOSWidgetApp://action=GotoHomePage")};
        QCOMPARE(second.claim(urls), SingleInstance::Claim::HandedOver);
        QVERIFY(!second.isListening());
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received.at(0).at(0).toString(), urls.at(0));
        QCOMPARE(received.at(1).at(0).toString(), urls.at(1));

        // A second start without a URL only wakes the first.
        QCOMPARE(SingleInstance(name).claim(), SingleInstance::Claim::HandedOver);
    }

    // The lock and the socket belong to the data folder: a start from a terminal beside a
    // desktop start, or from another session, hands over to the one running on the folder
    // whatever its own runtime folder, and nothing is put in the shared temp folder, where
    // another account could take the name first.
    void aStartOnTheSameDataFolderHandsOverWhateverItsRuntimeFolder_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("two sessions' runtime folders") << "session" << "other session";
        QTest::newRow("a desktop start, then a terminal without one") << "session" << QString();
        QTest::newRow("a terminal without one, then a desktop start") << QString() << "session";
        QTest::newRow("a runtime folder others may read") << "open" << "session";
        QTest::newRow("a link to a private folder") << "link" << "session";
    }
    void aStartOnTheSameDataFolderHandsOverWhateverItsRuntimeFolder()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QTemporaryDir dir;
        const auto runtimeFolder = [&dir](const QString &kind) -> std::optional<QByteArray> {
            if (kind.isEmpty())
                return std::nullopt;
            const QString folder = dir.filePath(kind == QLatin1String("link") ? QStringLiteral("linked") : kind);
            QDir().mkdir(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                              | (kind == QLatin1String("open") ? QFile::ReadOther | QFile::ExeOther
                                                                               : QFile::Permissions()));
            if (kind != QLatin1String("link"))
                return QFile::encodeName(folder);
            QFile::link(folder, dir.filePath(kind));
            return QFile::encodeName(dir.filePath(kind));
        };
        std::optional<ScopedEnv> session;
        session.emplace("XDG_RUNTIME_DIR", runtimeFolder(first));
        const QString name = SingleInstance::defaultName();
        QCOMPARE(QFileInfo(name).path(), DataPaths::root() + QStringLiteral("/run"));
        QVERIFY(DataPaths::isPrivateDir(QFileInfo(name).path()));
        SingleInstance running(name);
        QCOMPARE(running.claim(), SingleInstance::Claim::First);
        QSignalSpy received(&running, &SingleInstance::urlReceived);

        session.reset();
        session.emplace("XDG_RUNTIME_DIR", runtimeFolder(second));
        SingleInstance next(SingleInstance::defaultName());
        QCOMPARE(next.claim({QStringLiteral("zrt605768292://second")}), SingleInstance::Claim::HandedOver);
        QVERIFY(!next.isListening());
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), QStringLiteral("zrt605768292://second"));
    }

    // One data folder reached by two paths, one of them too long for a socket file (which
    // has the start listen on an abstract socket): the two meet through the lock file they
    // both open, by the folder's identity rather than the spelling of its path.
    void twoSpellingsOfOneFolderHandOver_data()
    {
        QTest::addColumn<bool>("longFirst");
        QTest::addColumn<bool>("throughALink");
        QTest::newRow("a long path, then a short one") << true << false;
        QTest::newRow("a short path, then a long one") << false << false;
        QTest::newRow("a long path through a link, then a short one") << true << true;
        QTest::newRow("a short path, then a long one through a link") << false << true;
    }
    void twoSpellingsOfOneFolderHandOver()
    {
        QFETCH(bool, longFirst);
        QFETCH(bool, throughALink);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("run")));
        const QString shortName = dir.filePath(QStringLiteral("run/korvane"));
        QString longName = dir.path() + QStringLiteral("/.").repeated(60) + QStringLiteral("/run/korvane");
        if (throughALink) {
            const QString link = dir.filePath(QString(110, u'l'));
            QVERIFY(QFile::link(dir.path(), link));
            longName = link + QStringLiteral("/run/korvane");
        }
        QVERIFY(longName.size() > 110);

        SingleInstance first(longFirst ? longName : shortName);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QVERIFY(first.isListening());
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        SingleInstance second(longFirst ? shortName : longName);
        QCOMPARE(second.claim({QStringLiteral("zrt605768292://second")}), SingleInstance::Claim::HandedOver);
        QVERIFY(!second.isListening());
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), QStringLiteral("zrt605768292://second"));
    }

    // A link in place of the data folder's run folder (which the start refuses, as it refuses
    // one in place of Documents) has neither the lock nor the socket made in its target.
    void nothingIsMadeThroughALinkedRunFolder()
    {
        QTemporaryDir elsewhere;
        const QString run = DataPaths::root() + QStringLiteral("/run");
        QDir(run).removeRecursively();
        QVERIFY(QFile::link(elsewhere.path(), run));
        QVERIFY(!DataPaths::checkRoot());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^single instance: .*/run is no folder")));
        SingleInstance start(SingleInstance::defaultName());
        QCOMPARE(start.claim(), SingleInstance::Claim::First);
        QVERIFY(!start.isListening());
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(QFile::remove(run));
    }

    // Another account that holds the lock and listens under the member's name (in a shared
    // folder, as a name without a private folder once was) neither stops the member's start
    // nor receives its URLs, which carry sign-in tokens.
    void anotherUsersListenerGetsNothing()
    {
        if (!OtherUser::available())
            QSKIP(OtherUser::kNeedsRoot);
        const auto shared = sharedFolder();
        const QString name = shared->filePath(QStringLiteral("korvane-squatted"));
        OtherUser::Squatter squatter(name, name + QStringLiteral(".lock"));
        QVERIFY(squatter.ready());

        SingleInstance mine(name);
        QCOMPARE(mine.claim({QStringLiteral("zrt605768292://open?token=secret")}), SingleInstance::Claim::First);
        // It was asked who it is and hung up on: one connection, not one byte.
        QTRY_VERIFY(squatter.received().endsWith('\0'));
        QCOMPARE(squatter.received(), QByteArray(1, '\0'));
    }

    // The socket is the owner's only; where another account can reach it all the same, what
    // it sends is dropped, and the member's own second start still gets through.
    void anotherUsersUrlsAreRefused()
    {
        if (!OtherUser::available())
            QSKIP(OtherUser::kNeedsRoot);
        const auto shared = sharedFolder();
        const QString name = shared->filePath(QStringLiteral("korvane-open"));
        SingleInstance first(name);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        QVERIFY(QFile::setPermissions(name, QFile::Permissions(0x7777)));
        QTest::ignoreMessage(QtWarningMsg, "single instance: refused a connection from another user");
        QVERIFY(OtherUser::send(name, "zrt605768292://open?token=theirs\n"));

        QCOMPARE(SingleInstance(name).claim({QStringLiteral("zrt605768292://mine")}), SingleInstance::Claim::HandedOver);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), QStringLiteral("zrt605768292://mine"));
    }

    // A data folder too long for a socket file has an abstract socket, which any account can
    // reach, and see named once it listens. The name is new at each start, so another account
    // that listens on the last run's name gets nothing of this one's: a start that finds the
    // lock held before the holder has named its socket asks who is there and hangs up, and
    // the running one drops what another account sends it.
    void abstractSocketIsTheMembersAlone()
    {
        if (!OtherUser::available())
            QSKIP(OtherUser::kNeedsRoot);
        QTemporaryDir dir;
        const QString name = dir.filePath(QString(120, u's'));
        QString previous;
        {
            SingleInstance last(name);
            QCOMPARE(last.claim(), SingleInstance::Claim::First);
            previous = last.serverName();
        }
        QVERIFY(!previous.isEmpty());
        const auto shared = sharedFolder();
        OtherUser::Squatter squatter(u'@' + previous, shared->filePath(QStringLiteral("squatter.lock")));
        QVERIFY(squatter.ready());
        {
            const int starting = ::open(QFile::encodeName(name + QStringLiteral(".lock")).constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(starting >= 0 && ::flock(starting, LOCK_EX) == 0);
            const auto unlock = qScopeGuard([starting] { ::close(starting); });
            QCOMPARE(SingleInstance(name).claim({QStringLiteral("zrt605768292://open?token=secret")}),
                     SingleInstance::Claim::Busy);
        }
        QTRY_VERIFY(!squatter.received().isEmpty());
        QCOMPARE(squatter.received(), QByteArray(squatter.received().size(), '\0'));

        SingleInstance first(name);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QVERIFY(first.isListening());
        QVERIFY(first.serverName() != previous);
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        QTest::ignoreMessage(QtWarningMsg, "single instance: refused a connection from another user");
        QVERIFY(OtherUser::send(u'@' + first.serverName(), "zrt605768292://open?token=theirs\n"));
        QCOMPARE(SingleInstance(name).claim({QStringLiteral("zrt605768292://mine")}), SingleInstance::Claim::HandedOver);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), QStringLiteral("zrt605768292://mine"));
        QVERIFY(!squatter.received().contains("zrt605768292"));
    }

    // Another account connecting in a loop is refused each time, yet logged at a bounded
    // rate: the first refusal at once, the rest as one count at the end of the minute, and
    // after a quiet minute the next one at once again.
    void refusalsAreLoggedAtABoundedRate()
    {
        using namespace std::chrono_literals;
        if (!OtherUser::available())
            QSKIP(OtherUser::kNeedsRoot);
        ScopedManualClock clock;
        const auto shared = sharedFolder();
        const QString name = shared->filePath(QStringLiteral("korvane-loop"));
        SingleInstance first(name);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        QVERIFY(QFile::setPermissions(name, QFile::Permissions(0x7777)));
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
            if (line.startsWith(QLatin1String("single instance:")))
                logged << line;
        });
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        // Connections are taken in the order they come: once the member's own has been
        // read, every refusal before it has been counted.
        const auto connectInALoop = [&](int times) {
            for (int i = 0; i < times; ++i) {
                QVERIFY(OtherUser::send(name, "zrt605768292://open?token=theirs\n"));
                QCoreApplication::processEvents();
            }
            const qsizetype before = received.size();
            QLocalSocket own;
            own.connectToServer(name);
            QTRY_COMPARE(own.state(), QLocalSocket::ConnectedState);
            own.write("zrt605768292://mine\n");
            own.disconnectFromServer();
            QTRY_COMPARE(received.size(), before + 1);
        };
        const QString refusal = QStringLiteral("single instance: refused a connection from another user");

        connectInALoop(40);
        QCOMPARE(logged, QStringList{refusal});
        clock->advance(50s);
        connectInALoop(10);
        QCOMPARE(logged.size(), 1);
        clock->advance(10s);
        QCOMPARE(logged, (QStringList{refusal, QStringLiteral("single instance: refused 49 more connections from another user in the last 60 s")}));
        clock->advance(60s); // a minute without one
        QCOMPARE(logged.size(), 2);
        connectInALoop(1);
        QCOMPARE(logged.size(), 3);
        QCOMPARE(logged.last(), refusal);
        QCOMPARE(received.size(), 3);
    }

    // The socket file is the owner's alone from the moment it is there, even in a folder
    // anyone may enter, nothing made on the way stays beside it, and it goes with its holder
    // (the lock file stays for the next start). A path near the socket address's limit
    // leaves no room for a folder to make it in first.
    void socketFileIsTheOwnersAlone_data()
    {
        QTest::addColumn<int>("pathLength");
        QTest::newRow("a short path") << 0;
        QTest::newRow("a path of 104 bytes") << 104;
    }
    void socketFileIsTheOwnersAlone()
    {
        QFETCH(int, pathLength);
        const auto shared = sharedFolder();
        const QString file = pathLength == 0 ? QStringLiteral("korvane") : QString(pathLength - shared->path().size() - 1, u'k');
        const QString name = shared->filePath(file);
        QVERIFY(pathLength == 0 || name.size() == pathLength);
        const auto entries = [&shared] {
            return QDir(shared->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        {
            SingleInstance first(name);
            QCOMPARE(first.claim(), SingleInstance::Claim::First);
            QCOMPARE(first.serverName(), name);
            struct stat st{};
            QCOMPARE(::lstat(QFile::encodeName(name).constData(), &st), 0);
            QVERIFY(S_ISSOCK(st.st_mode));
            QCOMPARE(st.st_uid, ::geteuid());
            QCOMPARE(st.st_mode & 07777, mode_t(S_IRWXU));
            QCOMPARE(entries(), (QStringList{file, file + QStringLiteral(".lock")}));
            QSignalSpy received(&first, &SingleInstance::urlReceived);
            QCOMPARE(SingleInstance(name).claim({QStringLiteral("zrt605768292://second")}), SingleInstance::Claim::HandedOver);
            QTRY_COMPARE(received.size(), 1);
        }
        QCOMPARE(entries(), QStringList{file + QStringLiteral(".lock")});
    }

    void staleSocketIsTakenOver()
    {
        const QString name = testName("stale");
        {
            SingleInstance crashed(name);
            QCOMPARE(crashed.claim(), SingleInstance::Claim::First);
        } // the server goes; a socket file may stay behind
        SingleInstance next(name);
        QCOMPARE(next.claim(), SingleInstance::Claim::First);
        QVERIFY(next.isListening());
    }

    void floodedSocketIsNotTakenOver()
    {
        const QString name = testName("flood");
        SingleInstance first(name);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        // More connections than the first, busy elsewhere, lets queue up.
        std::vector<std::unique_ptr<QLocalSocket>> flood;
        for (int i = 0; i < 200; ++i) {
            flood.push_back(std::make_unique<QLocalSocket>());
            flood.back()->connectToServer(name);
        }
        SingleInstance second(name);
        QCOMPARE(second.claim({QStringLiteral("zrt605768292://second")}), SingleInstance::Claim::Busy);
        QVERIFY(!second.isListening());
        flood.clear();

        // The first still holds the name: a start after the flood reaches it.
        QLocalSocket late;
        late.connectToServer(name);
        QTRY_COMPARE(late.state(), QLocalSocket::ConnectedState);
        late.write("zrt605768292://late\n");
        late.disconnectFromServer();
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), QStringLiteral("zrt605768292://late"));
    }

    // The running one's socket file removed (or otherwise looking gone): its lock still
    // says it runs, so a second start neither runs beside it nor takes its name.
    void socketThatLooksGoneIsNotTakenOver()
    {
        const QString name = testName("gone");
        SingleInstance first(name);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QVERIFY(QLocalServer::removeServer(name));
        SingleInstance second(name);
        QCOMPARE(second.claim({QStringLiteral("zrt605768292://second")}), SingleInstance::Claim::Busy);
        QVERIFY(!second.isListening());
    }

    // Two processes started at the same instant: exactly one runs, the other hands over.
    void simultaneousStartsRunOnce()
    {
        const QString name = testName("race");
        for (int round = 0; round < 10; ++round) {
            std::vector<std::unique_ptr<QProcess>> starts;
            for (int i = 0; i < 2; ++i) {
                starts.push_back(std::make_unique<QProcess>());
                starts.back()->setProgram(QCoreApplication::applicationFilePath());
                starts.back()->setArguments({QStringLiteral("--claim"), name});
            }
            for (const auto &start : starts)
                start->start();
            // The one that runs stays until it is ended; the other ends by itself.
            QStringList answers;
            for (const auto &start : starts)
                QVERIFY(start->waitForReadyRead(int(TestWait::kTimeout.count())));
            for (const auto &start : starts)
                answers << QString::fromLatin1(start->readLine()).trimmed();
            answers.sort();
            QCOMPARE(answers, (QStringList{QStringLiteral("First"), QStringLiteral("HandedOver")}));
            for (const auto &start : starts) {
                start->kill();
                start->waitForFinished(5000);
            }
        }
    }

    // Connections that never hang up would pile up in the running app, one descriptor each.
    void idlePeersAreLetGo()
    {
        ScopedManualClock clock;
        const QString name = testName("idle");
        SingleInstance first(name);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        const int armed = clock->armedCount();
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < 20; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(name);
            QVERIFY(idle.back()->waitForConnected(int(TestWait::kTimeout.count())));
        }
        // The first takes them in, each with its time to live on the test clock.
        QTRY_COMPARE(clock->armedCount(), armed + 20);
        clock->advanceSeconds(2);
        QVERIFY(std::all_of(idle.cbegin(), idle.cend(),
                            [](const auto &s) { return s->state() == QLocalSocket::ConnectedState; }));
        clock->advanceSeconds(2);
        for (const auto &socket : idle)
            QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);
    }

    void hostilePeerIsCutOff_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("delivered");
        QTest::newRow("line too long") << QByteArray(SingleInstance::kMaxLineLength + 10, 'a') + '\n' << 0;
        QByteArray many;
        for (int i = 0; i < 40; ++i)
            many += "zrt605768292://x" + QByteArray::number(i) + '\n';
        QTest::newRow("too many lines") << many << SingleInstance::kMaxUrls;
        QTest::newRow("blank lines skipped") << QByteArray("\n\n  \nzrt605768292://a\n") << 1;
        QTest::newRow("no final line break") << QByteArray("zrt605768292://a") << 0;
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe://x\n") << 1;
    }
    void hostilePeerIsCutOff()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, delivered);
        const QString name = testName("hostile");
        SingleInstance first(name);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        sendRaw(name, bytes);
        // A well-formed hand-over afterwards still arrives: the server survived.
        QCOMPARE(SingleInstance(name).claim({QStringLiteral("zrt605768292://after")}), SingleInstance::Claim::HandedOver);
        QTRY_VERIFY(!received.isEmpty() && received.constLast().at(0).toString() == QLatin1String("zrt605768292://after"));
        QCOMPARE(received.size(), delivered + 1);
    }
};

// `--claim NAME`: a start of its own for simultaneousStartsRunOnce(). It prints its claim;
// the one that runs keeps running (and holding the name) until it is ended.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--claim") == 0) {
        SingleInstance instance(QString::fromLocal8Bit(argv[2]));
        const SingleInstance::Claim claim = instance.claim();
        std::printf("%s\n", QMetaEnum::fromType<SingleInstance::Claim>().valueToKey(int(claim)));
        std::fflush(stdout);
        return claim == SingleInstance::Claim::First ? app.exec() : 0;
    }
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_singleinstance.moc"
