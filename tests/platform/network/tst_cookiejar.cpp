/*
 * Checks a cookie jar that limits how much services can store, first by itself and then behind
 * HttpAccessManager. The direct tests fill a BoundedCookieJar with setCookiesFromUrl and look at
 * it through count, cookies and cookiesForUrl. A lookup with cookiesForUrl is not neutral: it
 * counts as use of the cookies it returns and so changes which are dropped later. Each test makes
 * its ScopedManualClock before the jar, and expiry comes only when the test moves that clock. The
 * last test has a local server set cookies and reads what the next requests send back.
 */
#include "support/manualclock.h"
#include "platform/network/cookiejar.h"
#include "platform/network/httpaccess.h"

#include "support/httpdate.h"
#include "support/loopbackserver.h"
#include "support/testmain.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// One reply's worth of new cookies: "<prefix><i>=v" for i in [0, count).
QList<QNetworkCookie> flood(const QByteArray &prefix, int count)
{
    // These cookies have no domain, path or expiry. The jar fills in the first two from the URL
    // they are set by, and without a date they don't run out when the clock moves.
    QList<QNetworkCookie> cookies;
    cookies.reserve(count);
    for (int i = 0; i < count; ++i)
        cookies.append(QNetworkCookie(prefix + QByteArray::number(i), "v"));
    return cookies;
}

QByteArrayList names(const QList<QNetworkCookie> &cookies)
{
    // Keeps the jar's order, which floodStaysBounded relies on when it looks at the first and last
    // names.
    QByteArrayList all;
    for (const QNetworkCookie &cookie : cookies)
        all.append(cookie.name());
    return all;
}

// The default is the root path over plain http, so a Secure cookie is not returned for such a URL
// unless https is passed.
QUrl at(const QString &host, const QString &path = QStringLiteral("/"), const QString &scheme = QStringLiteral("http"))
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPath(path);
    return url;
}

} // namespace

/// The manager's cookie jar: bounded against a flood, the least recently used out first,
/// and the usual cookie a service relies on set, sent back, replaced and expired.
class TestCookieJar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Replies of 1,700 new cookies each: one host keeps its newest 50, many hosts 3,000 in all.
    void floodStaysBounded()
    {
        ScopedManualClock clock;
        BoundedCookieJar jar;
        for (int reply = 0; reply < 5; ++reply)
            jar.setCookiesFromUrl(flood("r" + QByteArray::number(reply) + "c", 1700), at(QStringLiteral("api.example.com")));
        QCOMPARE(jar.count(), BoundedCookieJar::kPerDomain);
        const QByteArrayList kept = names(jar.cookies());
        // The last reply numbers its cookies 0 to 1699, so the newest 50 are 1650 to 1699.
        // Checking both ends also shows that cookies() lists the oldest first.
        QCOMPARE(kept.first(), QByteArray("r4c1650"));
        QCOMPARE(kept.last(), QByteArray("r4c1699"));

        // Each host keeps 50 of its 200, so 80 hosts bring 4,000. With the 50 already there, 1,050
        // must go to come back to 3,000.
        for (int host = 0; host < 80; ++host)
            jar.setCookiesFromUrl(flood("h", 200), at(QStringLiteral("p%1.example.com").arg(host)));
        QCOMPARE(jar.count(), BoundedCookieJar::kInAll);
        // The oldest went: the first hosts' cookies, the service's among them.
        QVERIFY(jar.cookiesForUrl(at(QStringLiteral("api.example.com"))).isEmpty());
        QVERIFY(jar.cookiesForUrl(at(QStringLiteral("p0.example.com"))).isEmpty());
        // The host set last is untouched: the overall bound takes from the oldest and not evenly
        // from every host.
        QCOMPARE(jar.cookiesForUrl(at(QStringLiteral("p79.example.com"))).size(), BoundedCookieJar::kPerDomain);
    }

    // A cookie that is sent is in use: a full domain lets go of one not sent for longest.
    void theLeastRecentlyUsedGoesFirst()
    {
        ScopedManualClock clock;
        BoundedCookieJar jar;
        // c0, the first set, is the one sent (the session); the others are not.
        QList<QNetworkCookie> cookies = flood("c", BoundedCookieJar::kPerDomain);
        // Separate paths let one request pick out c0 alone and leave the other 49 unused.
        for (QNetworkCookie &cookie : cookies)
            cookie.setPath(cookie.name() == "c0" ? QStringLiteral("/session") : QStringLiteral("/other"));
        // This fills the domain exactly to its limit, so nothing has been dropped yet.
        jar.setCookiesFromUrl(cookies, at(QStringLiteral("example.com")));
        // This lookup is the use being tested. It moves c0, otherwise the oldest, behind c1 in the
        // order of dropping.
        QCOMPARE(names(jar.cookiesForUrl(at(QStringLiteral("example.com"), QStringLiteral("/session")))),
                 QByteArrayList{"c0"});
        // One cookie too many for the domain, so one has to go. By time of setting it would be c0;
        // by last use it is c1.
        jar.setCookiesFromUrl(flood("n", 1), at(QStringLiteral("example.com")));
        QCOMPARE(jar.count(), BoundedCookieJar::kPerDomain);
        const QByteArrayList kept = names(jar.cookies());
        QVERIFY(kept.contains("n0"));
        QVERIFY(kept.contains("c0"));
        QVERIFY(!kept.contains("c1"));
        // An expired cookie goes before any live one.
        BoundedCookieJar other;
        QList<QNetworkCookie> dated = flood("d", BoundedCookieJar::kPerDomain);
        // Only d49 gets a date. It is also the newest, so dropping by last use alone would take d0
        // and keep it.
        dated.last().setExpirationDate(clock->now().addSecs(60));
        other.setCookiesFromUrl(dated, at(QStringLiteral("example.com")));
        // One second past the expiry of d49, while the undated cookies stay live.
        clock->setNow(clock->now().addSecs(61));
        other.setCookiesFromUrl(flood("n", 1), at(QStringLiteral("example.com")));
        // Removing the expired cookie makes all the room n0 needs, so even the oldest live one
        // stays.
        QVERIFY(names(other.cookies()).contains("d0"));
        QVERIFY(!names(other.cookies()).contains("d49"));
    }

    void sizeBound_data()
    {
        QTest::addColumn<int>("valueBytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("large, under the bound") << 4000 << true;
        // The value alone is a byte over the bound, so the row holds however the name is counted.
        QTest::newRow("over the bound") << int(BoundedCookieJar::kMaxCookieBytes) + 1 << false;
    }

    void sizeBound()
    {
        QFETCH(int, valueBytes);
        QFETCH(bool, kept);
        ScopedManualClock clock;
        BoundedCookieJar jar;
        jar.setCookiesFromUrl({QNetworkCookie("n", QByteArray(valueBytes, 'v'))}, at(QStringLiteral("example.com")));
        // A cookie that is too large is left out entirely, not shortened.
        QCOMPARE(jar.count(), kept ? 1 : 0);
    }

    // Which cookies go with a request: QNetworkCookieJar's rules, found by domain.
    void whatIsSent_data()
    {
        // The columns are the host that sets the cookie, its Set-Cookie text, the address asked
        // for later, and whether the cookie goes along.
        QTest::addColumn<QString>("setBy");
        QTest::addColumn<QByteArray>("setCookie");
        QTest::addColumn<QUrl>("request");
        QTest::addColumn<bool>("sent");
        const QString host = QStringLiteral("api.example.com");
        QTest::newRow("to its host") << host << QByteArray("a=1") << at(host) << true;
        // Without a Domain attribute the cookie belongs to the exact host, and subdomains don't
        // get it.
        QTest::newRow("a host's own, not below it") << host << QByteArray("a=1") << at(QStringLiteral("x.api.example.com"))
                                                    << false;
        QTest::newRow("a domain's, below it") << host << QByteArray("a=1; Domain=example.com")
                                              << at(QStringLiteral("img.example.com")) << true;
        QTest::newRow("not to another domain") << host << QByteArray("a=1; Domain=example.com")
                                               << at(QStringLiteral("example.org")) << false;
        // The match has to fall on a dot: badexample.com ends in example.com as text but is not
        // below it.
        QTest::newRow("not to a name that merely ends alike") << host << QByteArray("a=1; Domain=example.com")
                                                              << at(QStringLiteral("badexample.com")) << false;
        // The host that sets it lies outside example.org, so the cookie is refused when set, and
        // even a request to example.org finds nothing.
        QTest::newRow("never set for another domain") << host << QByteArray("a=1; Domain=example.org")
                                                      << at(QStringLiteral("example.org")) << false;
        // Accepting com as a domain would send the cookie to every site under it.
        QTest::newRow("never set for a public suffix") << host << QByteArray("a=1; Domain=com")
                                                       << at(QStringLiteral("other.com")) << false;
        QTest::newRow("under its path") << host << QByteArray("a=1; Path=/api") << at(host, QStringLiteral("/api/x"))
                                        << true;
        // Paths match on whole segments: /api covers /api/x, but /apix only shares its first
        // letters.
        QTest::newRow("not beside its path") << host << QByteArray("a=1; Path=/api")
                                             << at(host, QStringLiteral("/apix")) << false;
        QTest::newRow("secure, over https") << host << QByteArray("a=1; Secure")
                                            << at(host, QStringLiteral("/"), QStringLiteral("https")) << true;
        QTest::newRow("secure, not over http") << host << QByteArray("a=1; Secure") << at(host) << false;
    }

    void whatIsSent()
    {
        QFETCH(QString, setBy);
        QFETCH(QByteArray, setCookie);
        QFETCH(QUrl, request);
        QFETCH(bool, sent);
        ScopedManualClock clock;
        BoundedCookieJar jar;
        // Setting is done over https in every row, so that the Secure rows differ only in the
        // request. The root path makes cookies without a Path fit any request path.
        jar.setCookiesFromUrl(QNetworkCookie::parseCookies(setCookie), at(setBy, QStringLiteral("/"), QStringLiteral("https")));
        QCOMPARE(jar.cookiesForUrl(request).size(), sent ? 1 : 0);
    }

    // Through the manager: a session cookie goes back, a new value replaces it, an expiry ends it.
    void sessionCookieThroughTheManager()
    {
        ScopedManualClock clock;
        // Both dates are reckoned from the manual clock, since that is the time the jar judges
        // expiry by.
        const QByteArray gone = httpDate(clock->now().addSecs(-60));
        const QByteArray soon = httpDate(clock->now().addSecs(60));
        // One entry for each of the seven requests below, an empty one meaning no Set-Cookie. A
        // cookie set by one reply can first show in the request after it.
        QList<QByteArray> setCookies{"session=abc; Path=/", "session=def; Path=/", "", "short=1; Expires=" + soon,
                                     "", "session=x; Path=/; Expires=" + gone, ""};
        LoopbackServer server([&setCookies](QTcpSocket *socket, const QByteArray &, int) {
            const QByteArray set = setCookies.isEmpty() ? QByteArray() : setCookies.takeFirst();
            socket->write("HTTP/1.1 200 OK\r\n" + (set.isEmpty() ? QByteArray() : "Set-Cookie: " + set + "\r\n")
                          + "Content-Length: 0\r\n\r\n");
        });
        HttpAccessManager manager;
        // The manager must come with the bounded jar already in place, as nothing here installs
        // it.
        QVERIFY(qobject_cast<BoundedCookieJar *>(manager.cookieJar()));
        const auto get = [&] {
            std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url(QStringLiteral("/api")))));
            // The spy is made before the event loop runs again, so the end of the reply can't be
            // missed.
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            return finished.wait(int(TestWait::kTimeout.count())) && reply->error() == QNetworkReply::NoError;
        };
        const auto sentCookie = [&server] {
            // Looks at the newest request only, so at least one must have arrived. The 7 is the
            // length of the field name with its colon.
            for (const QByteArray &line : server.heads().constLast().split('\n'))
                if (line.startsWith("Cookie:"))
                    return line.mid(7).trimmed();
            return QByteArray();
        };
        QVERIFY(get());
        QCOMPARE(sentCookie(), QByteArray());
        QVERIFY(get());
        QCOMPARE(sentCookie(), QByteArray("session=abc"));
        QVERIFY(get());
        // Name, domain and path are the same as before, so def takes the place of abc and is not
        // sent beside it.
        QCOMPARE(sentCookie(), QByteArray("session=def"));
        // The reply to this request sets the short cookie, so it takes one more request to see it
        // sent.
        QVERIFY(get());
        QVERIFY(get());
        QCOMPARE(sentCookie(), QByteArray("session=def; short=1"));
        // Goes a second past the 60 the short cookie was given.
        clock->setNow(clock->now().addSecs(61));
        // This request still carries session; its reply then sets the same cookie with a date in
        // the past, which removes it.
        QVERIFY(get());
        QCOMPARE(sentCookie(), QByteArray("session=def"));
        QVERIFY(get());
        QCOMPARE(sentCookie(), QByteArray());
        // Expired cookies must be gone from the jar itself, not merely held back from requests.
        QCOMPARE(qobject_cast<BoundedCookieJar *>(manager.cookieJar())->count(), 0);
    }
};

KORVANE_TEST_GUILESS_MAIN(TestCookieJar)
#include "tst_cookiejar.moc"
