/*
 * Feeds addresses to OpenUrlRouter and checks where each one ends: at the share kit, at the Misfit
 * kit, in an alert or nowhere. The host and both kits are replaced for the whole run, and init()
 * clears what they recorded before every row. The UrlEntry tests cover the way to the router:
 * addresses picked from the command line, held until the launch is done, or handed by a second
 * start to the running one.
 */
#include "shell/services/openurlrouter.h"
#include "shell/services/urlentry.h"

#include "recordinghost.h"

#include "platform/kits/misfitcloudkit.h"
#include "platform/kits/sharekit.h"
#include "support/testmain.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Kits that claim the return URLs of their own schemes.
class ClaimingShareKit final : public ShareKit
{
public:
    bool handleOpenURL(const QUrl &url) override { return url.scheme() == QLatin1String("wxshare"); }
};

class ClaimingMisfitKit final : public MisfitCloudKit
{
public:
    bool canHandleOpenUrl(const QUrl &url) override { return url.scheme() == QLatin1String("mfcloud"); }
    bool handleOpenUrl(const QUrl &url) override
    {
        // Recorded before the answer is given, so an address this kit refuses still counts as
        // routed to it.
        handled << url;
        return url.host() != QLatin1String("refused");
    }
    QList<QUrl> handled;
};

class TestOpenUrlRouter : public QObject
{
    Q_OBJECT
private:
    RecordingHost m_host;
    QTemporaryDir m_names; // the URL entry's socket and lock file, gone with the run
    ClaimingShareKit m_share;
    ClaimingMisfitKit m_misfit;

private Q_SLOTS:
    void initTestCase()
    {
        AppHost::setInstance(&m_host);
        ShareKit::setInstance(&m_share);
        MisfitCloudKit::setInstance(&m_misfit);
    }
    void cleanupTestCase()
    {
        // The replacements are members of this object, so the global pointers are taken back
        // before it is destroyed.
        AppHost::setInstance(nullptr);
        ShareKit::setInstance(nullptr);
        MisfitCloudKit::setInstance(nullptr);
    }
    void init()
    {
        m_host.clear();
        m_misfit.handled.clear();
    }

    void routing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("route"); // share, misfit, alert or none
        QTest::addColumn<QString>("alertText");
        // The share kit keeps no record. Its route shows only as a true answer with no Misfit call
        // and no alert.
        QTest::newRow("share kit return") << "wxshare://oauth?code=1" << true << "share" << "";
        QTest::newRow("misfit return") << "mfcloud://auth?token=x" << true << "misfit" << "";
        // The refusal is the final answer: no alert follows, and the router returns false.
        QTest::newRow("misfit return it refuses") << "mfcloud://refused" << false << "misfit" << "";
        QTest::newRow("widget home page") << "iOSWidgetApp://action=GotoHomePage" << false << "none" << "";
        QTest::newRow("widget other page") << "iOSWidgetApp://action=GotoOtherPage" << false << "none" << "";
        QTest::newRow("widget unknown action") << "iOSWidgetApp://action=Format" << false << "none" << "";
        // The alert's text is the decoded host of the address.
        QTest::newRow("app scheme, plain host") << "zrt605768292://hello" << true << "alert" << "hello";
        QTest::newRow("app scheme, Chinese host")
            << "zrt605768292://%E6%96%B0%E6%B6%88%E6%81%AF" << true << "alert" << "新消息";
        QTest::newRow("app scheme, path and query dropped")
            << "zrt605768292://%E4%BD%A0%E5%A5%BD/path?x=1#f" << true << "alert" << "你好";
        QTest::newRow("app scheme, markup stays text")
            << "zrt605768292://%3Cb%3Ehi%3C%2Fb%3E" << true << "alert" << "<b>hi</b>";
        QTest::newRow("app scheme, no host") << "zrt605768292:" << true << "alert" << "";
        // %E6%96 is the start of a three-byte UTF-8 character whose last byte is missing. One
        // replacement character is expected for each of the two bytes.
        QTest::newRow("app scheme, bad escapes") << "zrt605768292://%E6%96" << true << "alert" << QString(2, QChar(0xFFFD));
        // 300 characters are cut to 199 plus an ellipsis, which makes 200 in all.
        QTest::newRow("app scheme, long host cut")
            << QStringLiteral("zrt605768292://") + QString(300, QLatin1Char('x')) << true << "alert"
            << QString(199, QLatin1Char('x')) + QChar(0x2026);
        QTest::newRow("another app's URL") << "https://example.com/" << false << "none" << "";
        QTest::newRow("not a URL") << "no scheme here" << false << "none" << "";
        QTest::newRow("empty") << "" << false << "none" << "";
        // An address of this size is turned away whole, while the one with 300 characters above is
        // only shortened.
        QTest::newRow("huge") << QStringLiteral("zrt605768292://") + QString(20000, QLatin1Char('a')) << false << "none" << "";
    }
    void routing()
    {
        QFETCH(QString, url);
        QFETCH(bool, answer);
        QFETCH(QString, route);
        QFETCH(QString, alertText);
        QCOMPARE(OpenUrlRouter::openURL(url), answer);
        QCOMPARE(m_misfit.handled.size(), route == QLatin1String("misfit") ? 1 : 0);
        QCOMPARE(m_host.alerts.size(), route == QLatin1String("alert") ? 1 : 0);
        if (route == QLatin1String("alert")) {
            QCOMPARE(m_host.alerts.constFirst().title, QStringLiteral("新消息"));
            QCOMPARE(m_host.alerts.constFirst().message, alertText);
            QCOMPARE(m_host.alerts.constFirst().button, QStringLiteral("知道了"));
        }
        // No address may open the message centre, whatever its route.
        QVERIFY(m_host.openedJumpTypes.isEmpty());
    }

    void everyUrlBringsTheAppForward()
    {
        OpenUrlRouter::openURL(QStringLiteral("iOSWidgetApp://action=GotoHomePage"));
        // The router answers false to this address and shows nothing for it, so the count proves
        // that the app comes forward even when no route takes the address.
        QCOMPARE(m_host.broughtToFront, 1);
    }

    void urlsFromTheCommandLine()
    {
        // The program name, the option and the plain word are dropped; the two with a scheme are
        // kept in the order given.
        QCOMPARE(UrlEntry::urlsFromArguments({QStringLiteral("korvane"), QStringLiteral("--verbose"),
                                              QStringLiteral("zrt605768292://a"), QStringLiteral("plain"),
                                              QStringLiteral("iOSWidgetApp://action=GotoHomePage")}),
                 (QStringList{QStringLiteral("zrt605768292://a"), QStringLiteral("iOSWidgetApp://action=GotoHomePage")}));
    }

    void secondStartRoutesItsUrlInTheFirst()
    {
        // Both entries use this name, so they find each other and not an app that happens to run
        // on the same machine.
        const QString name = m_names.filePath(QStringLiteral("urlentry"));
        UrlEntry running;
        QCOMPARE(running.start({QStringLiteral("korvane"), QStringLiteral("zrt605768292://first")}, name),
                 UrlEntry::Start::Run);
        QVERIFY(m_host.alerts.isEmpty()); // launch URLs wait for the launch
        running.deliverLaunchUrls();
        // The second call must deliver nothing, as launch addresses are handed out once; the count
        // below stays at 1.
        running.deliverLaunchUrls();
        QCOMPARE(m_host.alerts.size(), 1);
        QCOMPARE(m_host.alerts.constFirst().message, QStringLiteral("first"));

        UrlEntry second;
        QCOMPARE(second.start({QStringLiteral("korvane"), QStringLiteral("zrt605768292://%E7%AC%AC%E4%BA%8C")}, name),
                 UrlEntry::Start::HandedOver);
        // The address travels from the second entry to the running one through the event loop, so
        // the alert has to be waited for.
        QTRY_COMPARE(m_host.alerts.size(), 2);
        QCOMPARE(m_host.alerts.constLast().message, QStringLiteral("第二"));
    }

    void olderEntryAsksOnlyMisfit()
    {
        QVERIFY(OpenUrlRouter::handleOpenURL(QStringLiteral("mfcloud://auth")));
        // openURL() answers true to this scheme and to the app's own one below. This entry refuses
        // both and shows no alert.
        QVERIFY(!OpenUrlRouter::handleOpenURL(QStringLiteral("wxshare://oauth")));
        QVERIFY(!OpenUrlRouter::handleOpenURL(QStringLiteral("zrt605768292://hello")));
        QVERIFY(m_host.alerts.isEmpty());
    }
};

} // namespace

KORVANE_TEST_MAIN(TestOpenUrlRouter)
#include "tst_openurlrouter.moc"
