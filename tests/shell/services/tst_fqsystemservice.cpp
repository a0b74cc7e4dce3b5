/*
 * Drives the shared FQSystemService with the system and the presenters replaced by recorders, and
 * checks which addresses it opens, what it tells the user and how its composers end.
 * initTestCase() connects the recorders once for the whole run: opened addresses land in m_system,
 * notices in m_notices, alert titles in m_alerts, and composers open below m_root. init() empties
 * the records and restores the system's abilities before every row, so a test may change them
 * freely.
 */
#include "shell/services/fqsystemservice.h"

#include "support/fingertap.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "platform/documents.h"
#include "platform/system/composers.h"
#include "platform/system/systemservices.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

class TestFQSystemService : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    RecordingSystemServices m_system;
    QWidget *m_root = nullptr;
    QStringList m_notices;
    QStringList m_alerts;

    // Gives null when no composer is below m_root, which is how a test sees that none was opened.
    // Of several it takes the last one found.
    template<typename Composer>
    Composer *composer() const
    {
        const auto found = m_root->findChildren<Composer *>();
        return found.isEmpty() ? nullptr : found.last();
    }

private Q_SLOTS:
    void initTestCase()
    {
        SystemServices::setInstance(&m_system);
        m_root = new QWidget;
        m_root->resize(375, 667);
        m_root->show();
        FQSystemService &service = FQSystemService::sharedService();
        service.setAnchorProvider([this] { return m_root; });
        service.setNoticePresenter([this](const QString &text) { m_notices << text; });
        service.setAlertPresenter([this](const QString &title) { m_alerts << title; });
    }
    void cleanupTestCase()
    {
        // m_system is a member of this object, so the global pointer is taken back before the
        // object goes.
        SystemServices::setInstance(nullptr);
        delete m_root;
    }
    void init()
    {
        m_system.clear();
        m_system.setCanSendMail(true);
        m_system.setOpenSucceeds(true);
        // mailto is handled here, so the openURL row that refuses it shows the service's own
        // choice of schemes and not the lack of a program.
        m_system.setHandledSchemes({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("telprompt"),
                                    QStringLiteral("mailto"), QStringLiteral("sms")});
        m_notices.clear();
        m_alerts.clear();
    }

    void openURL_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened"); // "" = nothing opened
        QTest::newRow("update address over https") << "https://example.com/app?v=2" << "https://example.com/app?v=2";
        QTest::newRow("http") << "http://example.com/" << "http://example.com/";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("not an address") << "update page" << "";
        // This parses as an address with an empty host, so checking the scheme alone would let it
        // through.
        QTest::newRow("http without host") << "http:///x" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("another app's scheme") << "someapp://open" << "";
        QTest::newRow("mailto is the composer's, not openURL's") << "mailto:a@example.com" << "";
    }
    void openURL()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        FQSystemService::sharedService().openURL(address);
        // Nothing opened has to be an empty list; a list holding an empty QUrl would mean that an
        // open was tried.
        QCOMPARE(m_system.opened(), opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    }

    void openURLNeedsATaker()
    {
        // With http alone left, both the https address and the telprompt call find no taker.
        m_system.setHandledSchemes({QStringLiteral("http")});
        FQSystemService::sharedService().openURL(QStringLiteral("https://example.com/"));
        FQSystemService::sharedService().callTelephone(QStringLiteral("4008201234"));
        QVERIFY(m_system.opened().isEmpty());
        // A web address nothing opens stays silent; a call nothing places gives the number.
        QCOMPARE(m_notices, QStringList{QStringLiteral("本机无法拨打电话，请拨打 4008201234")});
    }

    void callTelephone_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("dialled"); // "" = nothing opened
        // As a URL's host these were read as IPv4 numbers ("4008201234" as 238.232.76.18).
        QTest::newRow("hotline") << "4008201234" << "4008201234";
        // Dashes, blanks and brackets are handed on as written, not stripped.
        QTest::newRow("hotline written in groups") << "400-820-1234" << "400-820-1234";
        QTest::newRow("short bank number") << "95588" << "95588";
        QTest::newRow("short carrier number") << "10086" << "10086";
        QTest::newRow("landline with leading 0") << "01062345678" << "01062345678";
        QTest::newRow("landline with area code dash") << "021-61234567" << "021-61234567";
        QTest::newRow("with blanks") << "+86 10 8888 8888" << "+86 10 8888 8888";
        QTest::newRow("area code in brackets") << "(010) 8888-8888" << "(010) 8888-8888";
        QTest::newRow("mobile") << "13812345678" << "13812345678";
        QTest::newRow("mobile with country code") << "+8613812345678" << "+8613812345678";
        // A bare # would start the URL's fragment and be missing from the path, so this row holds
        // only if the sign is encoded.
        QTest::newRow("service code") << "*100#" << "*100#";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("a letter inside") << "12a" << "";
        QTest::newRow("letters") << "call me" << "";
        QTest::newRow("an address") << "example.com" << "";
        // Each of these signs is accepted in a row above, but a number also needs at least one
        // digit.
        QTest::newRow("no digit") << "+-#" << "";
    }
    void callTelephone()
    {
        QFETCH(QString, number);
        QFETCH(QString, dialled);
        FQSystemService::sharedService().callTelephone(number);
        if (dialled.isEmpty()) {
            QVERIFY(m_system.opened().isEmpty());
            return;
        }
        QCOMPARE(m_system.opened().size(), 1);
        const QUrl url = m_system.opened().first();
        QCOMPARE(url.scheme(), QStringLiteral("telprompt"));
        // 4008201234 is 238 * 16777216 + 232 * 65536 + 76 * 256 + 18, which is why a host parser
        // reads it as an address. In the path the digits stay as typed.
        QVERIFY(url.host().isEmpty());
        // path() returns the decoded form, so blanks and # compare as typed although the URL
        // carries them encoded.
        QCOMPARE(url.path(), dialled);
    }

    void mailWithoutAccountShowsAlert()
    {
        m_system.setCanSendMail(false);
        FQSystemService::sharedService().sendEmailTo({QStringLiteral("a@example.com")}, QStringLiteral("s"), QStringLiteral("b"));
        QCOMPARE(m_alerts, QStringList{QStringLiteral("您的设备没有配置邮箱帐号")});
        // The alert takes the composer's place; the user must not write a mail that cannot be
        // sent.
        QVERIFY(!composer<MailComposer>());
    }

    void mailComposerButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("openSucceeds");
        QTest::addColumn<QString>("notice");
        QTest::newRow("cancel") << "cancelButton" << true << "邮件已取消";
        QTest::newRow("save for later") << "saveButton" << true << "邮件已保存";
        QTest::newRow("send") << "sendButton" << true << "邮件发送成功";
        // The tap is the same as in the row above; only the system's refusal to open the address
        // changes the notice.
        QTest::newRow("no mail program takes it") << "sendButton" << false << "邮件发送失败";
    }
    void mailComposerButtons()
    {
        QFETCH(QString, button);
        QFETCH(bool, openSucceeds);
        QFETCH(QString, notice);
        m_system.setOpenSucceeds(openSucceeds);
        // The & and the line break are there to break a query that is put together without
        // encoding.
        FQSystemService::sharedService().sendEmailTo({QStringLiteral("help@example.com"), QStringLiteral("b@example.com")},
                                                     QStringLiteral("反馈 & more"), QStringLiteral("正文\nbody=1&x"));
        // A QPointer turns null when its object is deleted, so the test can wait for the dismissal
        // without touching a dead composer.
        QPointer<MailComposer> mail = composer<MailComposer>();
        QVERIFY(mail);
        QVERIFY(mail->isVisible());
        QCOMPARE(mail->findChild<QLineEdit *>(QStringLiteral("subjectField"))->text(), QStringLiteral("反馈 & more"));
        QCOMPARE(mail->findChild<QPlainTextEdit *>(QStringLiteral("bodyField"))->toPlainText(), QStringLiteral("正文\nbody=1&x"));
        FINGER_TAP(mail->findChild<QPushButton *>(button));
        // The notice is expected right after the tap, while the deletion of the composer is waited
        // for.
        QCOMPARE(m_notices, QStringList{notice});
        QTRY_VERIFY(!mail); // dismissed
        if (button == QLatin1String("sendButton")) {
            // This holds for the refused row too: the attempt is recorded even when opening fails.
            QCOMPARE(m_system.opened().size(), 1);
            const QUrl url = m_system.opened().constFirst();
            QCOMPARE(url.scheme(), QStringLiteral("mailto"));
            // Both recipients share one path, joined by a comma.
            QCOMPARE(url.path(), QStringLiteral("help@example.com,b@example.com"));
            const QUrlQuery query(url);
            QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("反馈 & more"));
            QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), QStringLiteral("正文\nbody=1&x"));
            // An unencoded & in subject or body would show up here as additional items.
            QCOMPARE(query.queryItems().size(), 2);
        }
        // The draft keeps the subject as readable text, with neither the percent encoding of the
        // mailto address nor an encoded mail header.
        if (button == QLatin1String("saveButton"))
            QVERIFY(Documents::read(QStringLiteral("mailDraft.eml"))->contains("Subject: 反馈 & more"));
    }

    void resultNotices_data()
    {
        QTest::addColumn<bool>("mail");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("notice");
        // The same number means different things for the two composers: 1 is saved for a mail but
        // sent for a message, and 2 is sent for a mail but failed for a message.
        QTest::newRow("mail cancelled") << true << 0 << "邮件已取消";
        QTest::newRow("mail saved") << true << 1 << "邮件已保存";
        QTest::newRow("mail sent") << true << 2 << "邮件发送成功";
        QTest::newRow("mail failed") << true << 3 << "邮件发送失败";
        // A result outside the known range gives no notice, yet the composer still has to close.
        QTest::newRow("mail unknown result") << true << 9 << "";
        QTest::newRow("message cancelled") << false << 0 << "短消息已取消";
        QTest::newRow("message sent") << false << 1 << "短消息已发送";
        QTest::newRow("message failed") << false << 2 << "短消息发送失败";
        QTest::newRow("message unknown result") << false << -1 << "";
    }
    void resultNotices()
    {
        QFETCH(bool, mail);
        QFETCH(int, result);
        QFETCH(QString, notice);
        if (mail) {
            // Made directly and not through sendEmailTo(), so that the callback can be given
            // results no button produces.
            QPointer<MailComposer> composer = new MailComposer(m_root);
            FQSystemService::sharedService().mailComposeController(composer, result);
            QTRY_VERIFY(!composer); // dismissed whatever the result
        } else {
            QPointer<MessageComposer> composer = new MessageComposer(m_root);
            FQSystemService::sharedService().messageComposeViewController(composer, result);
            QTRY_VERIFY(!composer);
        }
        // An empty expectation means no notice at all, not a notice with empty text.
        QCOMPARE(m_notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
    }

    void messageComposer()
    {
        // A message without recipients still opens the composer, with the list left for the user
        // to fill.
        FQSystemService::sharedService().sendMessageTo({}, QStringLiteral("只有正文"));
        QPointer<MessageComposer> sms = composer<MessageComposer>();
        QVERIFY(sms);
        QVERIFY(sms->recipients().isEmpty());
        QCOMPARE(sms->body(), QStringLiteral("只有正文"));
        sms->setRecipients({QStringLiteral("13800000000")});
        FINGER_TAP(sms->findChild<QPushButton *>(QStringLiteral("sendButton")));
        QCOMPARE(m_notices, QStringList{QStringLiteral("短消息已发送")});
        // The number forms the path and the text the body item. The comparison is on the decoded
        // form, as the Chinese text is percent-encoded in the URL itself.
        QCOMPARE(m_system.opened().constFirst().toString(QUrl::FullyDecoded), QStringLiteral("sms:13800000000?body=只有正文"));
        QTRY_VERIFY(!sms);
    }
};

KORVANE_TEST_MAIN(TestFQSystemService)
#include "tst_fqsystemservice.moc"
