/*
 * Checks which URLs SystemServices says it can open and whether mail can be sent. The answers for
 * tel, sms and mailto come from a mimeapps.list in a temporary folder, which the XDG variables
 * point to before the first call. The mail test appends to that same list, so its two checks
 * depend on their order.
 */
#include "platform/system/systemservices.h"
#include "support/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The desktop's side: which schemes have a taker, read from a mimeapps.list we write.
class TestSystemServices : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_config;
    QTemporaryDir m_data;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // The "none" subfolders are not created, which keeps handlers installed on the machine
        // from changing the results.
        qputenv("XDG_CONFIG_DIRS", m_config.path().toUtf8() + "/none");
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        qputenv("XDG_DATA_DIRS", m_data.path().toUtf8() + "/none");
        QFile list(m_config.path() + QStringLiteral("/mimeapps.list"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\nx-scheme-handler/tel=dialer.desktop\nx-scheme-handler/sms=\n");
    }

    void canOpenUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("can");
        QTest::newRow("https") << "https://example.com/" << true;
        QTest::newRow("http without host") << "http:///x" << false;
        // The list has no entry for telprompt, so this passes through the one for tel.
        QTest::newRow("a call asks the tel handler") << "telprompt://4008201234" << true;
        QTest::newRow("tel") << "tel:4008201234" << true;
        QTest::newRow("an empty handler is none") << "sms:123" << false;
        QTest::newRow("no handler") << "ftp://example.com/" << false;
        QTest::newRow("no scheme") << "example.com" << false;
    }
    void canOpenUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, can);
        QCOMPARE(SystemServices::instance().canOpenUrl(QUrl(url)), can);
    }

    void mailNeedsAMailProgram()
    {
        QVERIFY(!SystemServices::instance().canSendMail());
        QFile list(m_config.path() + QStringLiteral("/mimeapps.list"));
        QVERIFY(list.open(QIODevice::Append));
        list.write("x-scheme-handler/mailto=mail.desktop\n");
        // QFile buffers its writes, so the new line must be flushed by closing before the list is
        // read again. The second answer has to reflect it, although the first was already given
        // from the old content.
        list.close();
        QVERIFY(SystemServices::instance().canSendMail());
    }
};

KORVANE_TEST_GUILESS_MAIN(TestSystemServices)
#include "tst_systemservices.moc"
