#include <QDir>
#include <QFile>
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

    QProcessEnvironment environment(bool withConfig) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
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
    // to hand the URL to the app that runs.
    void aStartWithoutConfigurationHandsItsUrlOver()
    {
        QProcess first;
        first.setProcessEnvironment(environment(true));
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(KORVANE_BIN), {});
        QVERIFY(first.waitForStarted());
        const QDir run(m_home.filePath(QStringLiteral("run")));
        QTRY_VERIFY_WITH_TIMEOUT(!run.entryList({QStringLiteral("korvane-*")}, QDir::System).isEmpty(), 20000);

        QProcess second;
        second.setProcessEnvironment(environment(false));
        second.start(QStringLiteral(KORVANE_BIN), {QStringLiteral("iOSWidgetApp://action=GotoHomePage")});
        QVERIFY(second.waitForFinished(20000));
        const QByteArray said = second.readAllStandardError();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, said.constData());
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        if (!first.waitForFinished(10000))
            first.kill();
    }
};

QTEST_GUILESS_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
