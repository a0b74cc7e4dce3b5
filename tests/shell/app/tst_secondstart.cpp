#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

/// The real program started twice on one data folder, as the desktop and the widget start it.
class TestSecondStart : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

    QProcessEnvironment environment(bool withConfig, bool runtimeFolder = true) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        if (runtimeFolder)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        else
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.remove(QStringLiteral("KORVANE_CONFIG"));
        if (withConfig)
            env.insert(QStringLiteral("KORVANE_CONFIG"), m_home.filePath(QStringLiteral("korvane.ini")));
        return env;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("run")));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile config(m_home.filePath(QStringLiteral("korvane.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Port 9 on loopback: requests fail at once, nothing leaves the machine.
        config.write("[service]\nwebHost=http://127.0.0.1:9\nsecondHost=http://127.0.0.1:9\n"
                     "[cipher]\nfieldKey=TEST0000TEST0000TEST0000TEST0000\n");
    }

    // The widget starts the app with its URL and nothing else: no configuration is needed
    // to hand the URL to the app that runs. The two meet in the data folder's own run folder,
    // whatever their session's runtime folders: a start from a terminal beside a desktop
    // start hands over too.
    void aStartWithoutConfigurationHandsItsUrlOver_data()
    {
        QTest::addColumn<bool>("firstRuntimeFolder");
        QTest::addColumn<bool>("secondRuntimeFolder");
        QTest::newRow("one session") << true << true;
        QTest::newRow("no runtime folder") << false << false;
        QTest::newRow("a desktop start, then a terminal without its runtime folder") << true << false;
        QTest::newRow("a terminal without a runtime folder, then a desktop start") << false << true;
    }
    void aStartWithoutConfigurationHandsItsUrlOver()
    {
        QFETCH(bool, firstRuntimeFolder);
        QFETCH(bool, secondRuntimeFolder);
        const QDir run(m_home.filePath(QStringLiteral("data/korvane/run")));
        QFile::remove(run.filePath(QStringLiteral("korvane"))); // the last row's, should it have stayed
        QProcess first;
        first.setProcessEnvironment(environment(true, firstRuntimeFolder));
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(KORVANE_BIN), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!run.entryList({QStringLiteral("korvane")}, QDir::System).isEmpty(), 20000);

        QProcess second;
        second.setProcessEnvironment(environment(false, secondRuntimeFolder));
        second.start(QStringLiteral(KORVANE_BIN), {QStringLiteral("iOSWidgetApp://action=GotoHomePage")});
        QVERIFY(second.waitForFinished(20000));
        const QByteArray said = second.readAllStandardError();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, said.constData());
        QCOMPARE(first.state(), QProcess::Running);

        // Ended by the session, it ends in order, with status 0.
        first.terminate();
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }

    // A link in place of the data folder, its Documents, shared or run folder or the widget's
    // group folder ends the start before anything is written through it (or swept out of it).
    void aLinkInPlaceOfAnAppFolderEndsTheStart_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("data folder") << "data/korvane";
        QTest::newRow("Documents") << "data/korvane/Documents";
        QTest::newRow("shared pictures' folder") << "data/korvane/shared";
        QTest::newRow("run folder") << "data/korvane/run";
        QTest::newRow("group folder") << "data/korvane-groups";
    }
    void aLinkInPlaceOfAnAppFolderEndsTheStart()
    {
        QFETCH(QString, folder);
        QDir(m_home.filePath(QStringLiteral("data"))).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(m_home.filePath(folder)).absolutePath()));
        QTemporaryDir target;
        QVERIFY(QFile::link(target.path(), m_home.filePath(folder)));

        QProcess start;
        start.setProcessEnvironment(environment(true));
        start.start(QStringLiteral(KORVANE_BIN), {});
        QVERIFY(start.waitForFinished(20000));
        const QByteArray said = start.readAllStandardError();
        QCOMPARE(start.exitCode(), 73);
        QVERIFY2(said.contains("symbolic link"), said.constData());
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QDir(m_home.filePath(QStringLiteral("data"))).removeRecursively();
    }
};

KORVANE_TEST_GUILESS_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
