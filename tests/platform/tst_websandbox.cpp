#include "platform/webengine/websandbox.h"
#include "support/testmain.h"

#include <QLoggingCategory>
#include <QTest>

namespace {
QStringList s_logged;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    s_logged << text;
}
} // namespace

/// Whether the app turns the web engine's sandbox off: only as root, where the engine dies with it on.
class TestWebSandbox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { qunsetenv("QTWEBENGINE_DISABLE_SANDBOX"); }
    void cleanup() { qunsetenv("QTWEBENGINE_DISABLE_SANDBOX"); }

    void sandboxIsOffOnlyForRoot_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QByteArray>("outside"); // the variable as the user left it
        QTest::addColumn<bool>("off");
        QTest::addColumn<bool>("logged");
        QTest::newRow("root") << true << QByteArray() << true << true;
        QTest::newRow("another user") << false << QByteArray() << false << false;
        QTest::newRow("another user who turned it off") << false << QByteArray("1") << true << false;
        QTest::newRow("root who turned it off already") << true << QByteArray("1") << true << false;
        QTest::newRow("another user, variable says 0") << false << QByteArray("0") << false << false;
    }
    void sandboxIsOffOnlyForRoot()
    {
        QFETCH(bool, root);
        QFETCH(QByteArray, outside);
        QFETCH(bool, off);
        QFETCH(bool, logged);
        if (!outside.isNull())
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", outside);
        s_logged.clear();
        // The category is off unless asked for; asked, it says why the sandbox is off.
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.webengine.info=true"));
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        const bool result = WebSandbox::configure(root);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(result, off);
        QCOMPARE(s_logged, logged ? QStringList{QStringLiteral("running as root: the web engine's sandbox is off")}
                                  : QStringList{});
        QCOMPARE(qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0, off);
    }
};

KORVANE_TEST_APPLESS_MAIN(TestWebSandbox)
#include "tst_websandbox.moc"
