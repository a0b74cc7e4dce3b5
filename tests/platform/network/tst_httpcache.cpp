/*
 * Checks an HTTP cache at two levels. The value tests hand header lines and explicit times to the
 * HttpCache functions and compare the answers, with no socket involved. The end-to-end tests
 * script raw replies per path, send requests through an access manager to a loopback server, and
 * judge the outcome by body, by the from-cache flag and by the request heads the server recorded.
 * A stored reply is aged by advancing the clock that init() sets up, so a test moves it between
 * two fetches. Server, script, cache directory and manager are built anew for each data row.
 */
#include "support/manualclock.h"
#include "platform/network/httpaccess.h"
#include "platform/network/httpcache.h"

#include "support/compression.h"
#include "support/httpdate.h"
#include "support/loopbackserver.h"
#include "support/testmain.h"

#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using HttpCache::Headers;
using HttpCache::Use;

// QTest can hold the enum in a column and QFETCH can read it back only once it is a known
// metatype. The macro has to stand at global scope, hence before the unnamed namespace.
Q_DECLARE_METATYPE(HttpCache::Use)

namespace {

// Names the stored reply in the value tests and is never connected to; the .invalid top-level
// domain is reserved and does not resolve. End-to-end tests take their addresses from the loopback
// server.
const QUrl kUrl(QStringLiteral("http://pictures.example.invalid/a.png"));

// "Name: value" lines.
Headers headersOf(const QByteArray &lines)
{
    // Keeps the order and any duplicates of the lines, because callers compare whole lists. Lines
    // without a name before a colon are skipped, so empty text gives an empty list. The split is
    // at the first colon: "Date: Sun, 06 Nov 1994 08:49:37 GMT" keeps its time whole.
    Headers headers;
    for (const QByteArray &line : lines.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

QNetworkRequest request(QNetworkRequest::CacheLoadControl control = QNetworkRequest::PreferCache,
                        qint64 defaultLifetime = -1)
{
    QNetworkRequest r(kUrl);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, control);
    // A negative lifetime leaves the attribute unset, which is not the same as a lifetime of 0
    // stated by the caller.
    if (defaultLifetime >= 0)
        r.setAttribute(HttpCache::DefaultLifetimeAttribute, defaultLifetime);
    return r;
}

// A reply head with a body and its validators, answered as the test's script says.
QByteArray reply(const QByteArray &fields, const QByteArray &body, int status = 200)
{
    // Fields come joined by CRLF but without a closing one, which is added here. With no fields
    // nothing is added, since an empty line would end the head early and push Content-Length into
    // the body. So reply({}, "two") sends the status line, "Content-Length: 3", an empty line and
    // "two".
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 304 ? " Not Modified" : " OK") + "\r\n" + fields
        + (fields.isEmpty() ? "" : "\r\n") + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray field(const QByteArray &head, const QByteArray &name)
{
    // Splitting at '\n' leaves a '\r' on each line, which trimmed() takes off together with the
    // space after the colon. Names match in any case and the first match wins. A missing field and
    // an empty one both come back empty, so callers cannot tell them apart.
    for (const QByteArray &line : head.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

// A disk cache that shows what it is given while a reply still arrives.
class WatchedCache final : public QNetworkDiskCache
{
public:
    using QNetworkDiskCache::QNetworkDiskCache;

    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override
    {
        // The base class makes the device and goes on owning it; it is only noted here. Should the
        // base class return null, written() stays at -1.
        QIODevice *device = QNetworkDiskCache::prepare(metaData);
        m_preparing = device;
        return device;
    }

    /// Bytes written to the entry being made, -1 when none is.
    qint64 written() const { return m_preparing ? m_preparing->pos() : -1; }

private:
    // Clears itself when the base class deletes the device, on storing the entry or on dropping
    // it. That is how written() returns to -1 without insert() or remove() being overridden.
    QPointer<QIODevice> m_preparing;
};

} // namespace

/// The cache's decisions as values (freshness, what is stored, what is asked, a 304's merge),
/// then the manager serving, revalidating and refetching through a disk cache in virtual time.
class TestHttpCache : public QObject
{
    Q_OBJECT
private:
    // Plain values copied out of a reply, so that they outlive it. A fetch that never finishes is
    // reported as TimeoutError with an empty body, which fails the caller's comparison of body or
    // error.
    struct Fetched {
        QNetworkReply::NetworkError error;
        QByteArray body;
        bool fromCache;
    };

    // Built by init() in this order and freed by cleanup() in the reverse one.
    std::unique_ptr<ScopedManualClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<HttpAccessManager> m_manager;
    // What the server answers for each path, in turn (the last one again when they run out).
    QHash<QByteArray, QList<QByteArray>> m_script;

    Fetched fetch(const QString &path, QNetworkRequest::CacheLoadControl control = QNetworkRequest::PreferCache)
    {
        // Sends a GET and runs the event loop until it ends; the loopback server answers from that
        // same loop. The spy is attached after get() returns, so this counts on finished() being
        // emitted later from the loop and not from inside get(), also for replies served from the
        // cache or refused without a request.
        QNetworkRequest r(m_server->url(path));
        r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, control);
        std::unique_ptr<QNetworkReply> got(m_manager->get(r));
        QSignalSpy finished(got.get(), &QNetworkReply::finished);
        if (!finished.wait(int(TestWait::kTimeout.count())))
            return {QNetworkReply::TimeoutError, {}, false};
        // Everything is read here because the reply is deleted as the function returns. The body
        // can be read once only.
        return {got->error(), got->readAll(), got->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool()};
    }

    QList<QByteArray> headsTo(const QByteArray &path) const
    {
        // Keeps the order in which the server lists its heads, so that callers can speak of the
        // first and the last request to a path.
        QList<QByteArray> heads;
        for (const QByteArray &head : m_server->heads())
            if (LoopbackServer::path(head) == path)
                heads.append(head);
        return heads;
    }

private Q_SLOTS:
    void init()
    {
        // QTest calls this before each data row, not just once per function. The new directory
        // keeps a reply stored by one row from being served to the next.
        m_clock = std::make_unique<ScopedManualClock>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_script.clear();
        m_server = std::make_unique<LoopbackServer>([this](QTcpSocket *socket, const QByteArray &head, int) {
            // operator[] adds an empty list for a path not in the script, so an unscripted path
            // and an empty script both end in the 404 below. The reference matters: takeFirst()
            // has to consume the entry in m_script itself.
            QList<QByteArray> &replies = m_script[LoopbackServer::path(head)];
            if (replies.isEmpty()) {
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                return;
            }
            // With two replies A and B scripted, three requests get A, B and B. A surplus request
            // therefore still succeeds, and tests that must rule one out count the heads.
            QByteArray answer = replies.size() > 1 ? replies.takeFirst() : replies.first();
            // A 304 is only for a request that asked whether its copy holds.
            if (answer.startsWith("HTTP/1.1 304") && field(head, "If-None-Match").isEmpty()
                && field(head, "If-Modified-Since").isEmpty())
                answer = reply({}, "not asked", 400);
            // A 304 swapped for the 400 above makes a request that lost its validators show up as
            // an error, instead of a 304 that has no copy to refer to.
            socket->write(answer);
        });
        m_manager = std::make_unique<HttpAccessManager>();
        // The manager is the parent, so the cache goes when the manager does and needs no member
        // of its own.
        auto *disk = new QNetworkDiskCache(m_manager.get());
        disk->setCacheDirectory(m_dir->path());
        m_manager->setCache(disk);
    }

    void cleanup()
    {
        // The manager goes first, as its connections lead to the server and its cache works in the
        // directory. The directory is deleted from disk with m_dir, and the clock goes last
        // because the manager's idea of freshness depends on it.
        m_manager.reset();
        m_server.reset();
        m_dir.reset();
        m_clock.reset();
    }

    void parseDate_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDateTime>("date");
        const QDateTime sunday(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
        // The three spellings that HTTP allows for a date, all naming the same instant. The middle
        // one has a two-digit year, so 94 must be read as 1994 while 26 in the row after them must
        // become 2026.
        QTest::newRow("IMF-fixdate") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << sunday;
        QTest::newRow("RFC 850") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << sunday;
        QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:37 1994") << sunday;
        QTest::newRow("two-digit year after 1999") << QByteArray("Monday, 14-Dec-26 01:00:00 GMT")
                                                   << QDateTime(QDate(2026, 12, 14), QTime(1, 0), Qt::UTC);
        // From here on the expected value is a null date, meaning the text is refused. The rows
        // cover a bare number, a day the month lacks, a time missing or given twice, and a spare
        // number that could pass for a second year.
        QTest::newRow("zero") << QByteArray("0") << QDateTime();
        QTest::newRow("no such day") << QByteArray("Thu, 31 Feb 1994 08:49:37 GMT") << QDateTime();
        QTest::newRow("no time") << QByteArray("Sun, 06 Nov 1994 GMT") << QDateTime();
        QTest::newRow("two times") << QByteArray("Sun, 06 Nov 1994 08:49:37 08:49:37 GMT") << QDateTime();
        QTest::newRow("three numbers") << QByteArray("Sun, 06 Nov 1994 2000 08:49:37 GMT") << QDateTime();
        QTest::newRow("empty") << QByteArray() << QDateTime();
    }

    void parseDate()
    {
        QFETCH(QByteArray, text);
        QFETCH(QDateTime, date);
        QCOMPARE(HttpCache::parseDate(text), date);
    }

    // A reply stored now is fresh for a while, counted as its fields say.
    void freshness_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<qint64>("defaultLifetime"); // -1: none
        QTest::addColumn<qint64>("freshFor");        // seconds; 0: never fresh

        // Replies dated by a server whose clock is an hour ahead of the phone's.
        const QDateTime now = ManualClock().now();
        const QByteArray ahead = "Date: " + httpDate(now.addSecs(3600)) + "\n";
        QTest::newRow("max-age") << QByteArray("Cache-Control: max-age=60") << qint64(-1) << qint64(60);
        QTest::newRow("max-age over Expires")
            << QByteArray("Cache-Control: public, max-age=60\nExpires: " + httpDate(now.addDays(1))) << qint64(-1)
            << qint64(60);
        // The reply has already spent 50 of its 60 seconds on the way, so 10 are left.
        QTest::newRow("the age it came with counts") << QByteArray("Cache-Control: max-age=60\nAge: 50") << qint64(-1)
                                                     << qint64(10);
        // Both dates come from the server, so their difference is free of clock error: 3720 - 3600
        // = 120 seconds. Measured against the local clock, the same Expires would give 3720.
        QTest::newRow("Expires less Date, whatever the server's clock")
            << QByteArray(ahead + "Expires: " + httpDate(now.addSecs(3600 + 120))) << qint64(-1) << qint64(120);
        // An Expires that cannot be parsed counts as already past, not as absent.
        QTest::newRow("Expires that is no date") << QByteArray("Expires: 0") << qint64(-1) << qint64(0);
        QTest::newRow("nothing said") << QByteArray("Content-Type: image/png") << qint64(-1) << qint64(0);
        // The caller's default fills in only where the reply is silent. The next row gives the
        // same week as default, yet max-age=60 decides.
        QTest::newRow("nothing said, the caller's default") << QByteArray("Content-Type: image/png")
                                                            << qint64(7 * 24 * 3600) << qint64(7 * 24 * 3600);
        QTest::newRow("max-age over the caller's default") << QByteArray("Cache-Control: max-age=60")
                                                           << qint64(7 * 24 * 3600) << qint64(60);
        // The guess without a stated lifetime: unchanged for 5 hours, or 18000 seconds, gives a
        // tenth of that, 1800. In the next row 400 days would give 40 days, and the limit cuts it
        // to 86400 seconds.
        QTest::newRow("a tenth since last modified")
            << QByteArray("Last-Modified: " + httpDate(now.addSecs(-5 * 3600))) << qint64(-1) << qint64(1800);
        QTest::newRow("a guess holds a day at most")
            << QByteArray("Last-Modified: " + httpDate(now.addDays(-400))) << qint64(-1) << qint64(24 * 3600);
        // no-cache outweighs both the max-age beside it and the caller's default of a week. Such a
        // reply is still stored, as freshness() demands, so that it can be asked after.
        QTest::newRow("no-cache") << QByteArray("Cache-Control: no-cache, max-age=600") << qint64(7 * 24 * 3600)
                                  << qint64(0);
        QTest::newRow("must-revalidate") << QByteArray("Cache-Control: max-age=600, must-revalidate") << qint64(-1)
                                         << qint64(0);
        QTest::newRow("old no-cache") << QByteArray("Pragma: no-cache") << qint64(7 * 24 * 3600) << qint64(0);
        QTest::newRow("max-age that is no number") << QByteArray("Cache-Control: max-age=soon") << qint64(-1)
                                                   << qint64(0);
    }

    void freshness()
    {
        QFETCH(QByteArray, fields);
        QFETCH(qint64, defaultLifetime);
        QFETCH(qint64, freshFor);
        // The rows carry dates computed from a ManualClock made in freshness_data(). This second
        // one has to start at the same instant, or the Last-Modified rows would come out with
        // other lifetimes.
        const QDateTime now = ManualClock().now();
        const auto meta = HttpCache::toStore(request(QNetworkRequest::PreferCache, defaultLifetime), kUrl, 200, "OK",
                                             headersOf(fields), now);
        // Each row must be storable, even those that are never fresh: whether to keep a reply and
        // how long to serve it unasked are separate decisions. It also guards the dereferences
        // below.
        QVERIFY(meta);
        QCOMPARE(HttpCache::isFresh(*meta, now), freshFor > 0);
        // Pins the exact end of the lifetime, which is not part of it: with max-age=60 the reply
        // is fresh at 59 seconds and stale at 60.
        if (freshFor > 0) {
            QVERIFY(HttpCache::isFresh(*meta, now.addSecs(freshFor - 1)));
            QVERIFY(!HttpCache::isFresh(*meta, now.addSecs(freshFor)));
        }
    }

    void whatIsStored_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QByteArray>("requestCacheControl");
        QTest::addColumn<bool>("stored");
        // A 200 is kept although nothing says how long it is fresh.
        QTest::newRow("a picture") << 200 << QByteArray("Content-Type: image/png") << QByteArray() << true;
        QTest::newRow("no-store") << 200 << QByteArray("Cache-Control: no-store") << QByteArray() << false;
        QTest::newRow("the request's no-store") << 200 << QByteArray() << QByteArray("no-store") << false;
        QTest::newRow("varies on everything") << 200 << QByteArray("Vary: *") << QByteArray() << false;
        // A stated lifetime does not make an error or a partial body storable.
        QTest::newRow("not found") << 404 << QByteArray("Cache-Control: max-age=60") << QByteArray() << false;
        QTest::newRow("partial") << 206 << QByteArray("Cache-Control: max-age=60") << QByteArray() << false;
        // A permanent redirect is kept without a stated lifetime, whereas a 302 needs one, as the
        // two rows after this show.
        QTest::newRow("moved for good") << 301 << QByteArray("Location: /b.png") << QByteArray() << true;
        QTest::newRow("moved for now") << 302 << QByteArray("Location: /b.png") << QByteArray() << false;
        QTest::newRow("moved for now, for a minute") << 302 << QByteArray("Location: /b.png\nCache-Control: max-age=60")
                                                     << QByteArray() << true;
        // Without a Location there is nothing to follow, so neither the 301 nor its max-age gets
        // it stored.
        QTest::newRow("a redirect to nowhere") << 301 << QByteArray("Cache-Control: max-age=60") << QByteArray()
                                               << false;
    }

    void whatIsStored()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, fields);
        QFETCH(QByteArray, requestCacheControl);
        QFETCH(bool, stored);
        QNetworkRequest r = request();
        if (!requestCacheControl.isEmpty())
            r.setRawHeader("Cache-Control", requestCacheControl);
        // Adds three fields that must not survive storing to whatever the row gives. When the row
        // gives none, the text starts with an empty line, which headersOf() skips.
        const Headers given = headersOf(fields + "\nConnection: keep-alive\nSet-Cookie: s=1\nContent-Length: 5");
        const auto meta = HttpCache::toStore(r, kUrl, status, "R", given, ManualClock().now());
        QCOMPARE(bool(meta), stored);
        if (!meta)
            return;
        QCOMPARE(meta->attributes().value(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        // Holds because the rows that are stored have status 200, 301 or 302. A row storing any
        // other status would need a different check here.
        QCOMPARE(HttpCache::isRedirect(*meta), status != 200);
        // What is about one connection, or about the member, is never kept.
        QCOMPARE(meta->rawHeaders(), headersOf(fields));
    }

    void lookup_data()
    {
        QTest::addColumn<int>("control");
        QTest::addColumn<QByteArray>("storedFields"); // "none": nothing stored
        QTest::addColumn<QByteArray>("requestFields");
        QTest::addColumn<Use>("use");
        QTest::addColumn<QByteArray>("validators");

        // A column of type int accepts only int, so the enum values are converted before they are
        // streamed in.
        const int preferCache = QNetworkRequest::PreferCache;
        // The lookup happens one second after storing, so max-age=60 is still fresh and max-age=0
        // is not. Both carry an ETag, so a row that expects no validators shows that they were
        // held back, not that there were none.
        const QByteArray fresh = "Cache-Control: max-age=60\nETag: \"v1\"";
        const QByteArray stale = "Cache-Control: max-age=0\nETag: \"v1\"\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT";
        const QByteArray bothAsked = "If-None-Match: \"v1\"\nIf-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT";
        QTest::newRow("fresh") << preferCache << fresh << QByteArray() << Use::Stored << QByteArray();
        QTest::newRow("fresh, preferring the network") << int(QNetworkRequest::PreferNetwork) << fresh << QByteArray()
                                                       << Use::Stored << QByteArray();
        QTest::newRow("stale, with validators") << preferCache << stale << QByteArray() << Use::Revalidate << bothAsked;
        // With neither ETag nor Last-Modified there is nothing to ask with, so the reply has to be
        // fetched in full.
        QTest::newRow("stale, without validators") << preferCache << QByteArray("Cache-Control: max-age=0")
                                                   << QByteArray() << Use::Network << QByteArray();
        QTest::newRow("nothing stored") << preferCache << QByteArray("none") << QByteArray() << Use::Network
                                        << QByteArray();
        // AlwaysNetwork passes by a fresh copy and does not even send its validators.
        QTest::newRow("the network only") << int(QNetworkRequest::AlwaysNetwork) << fresh << QByteArray()
                                           << Use::Network << QByteArray();
        // AlwaysCache ignores staleness. With nothing stored, the next row expects Missing instead
        // of Network, so that the caller gets a failure and no request goes out.
        QTest::newRow("the cache only, stale") << int(QNetworkRequest::AlwaysCache) << stale << QByteArray()
                                               << Use::Stored << QByteArray();
        QTest::newRow("the cache only, nothing") << int(QNetworkRequest::AlwaysCache) << QByteArray("none")
                                                 << QByteArray() << Use::Missing << QByteArray();
        // The request's no-cache turns a fresh copy into one to ask after, so its ETag is sent
        // although its minute is not over.
        QTest::newRow("the request's no-cache") << preferCache << fresh << QByteArray("Cache-Control: no-cache")
                                                << Use::Revalidate << QByteArray("If-None-Match: \"v1\"");
        // A 304 to the caller's own condition speaks of the caller's copy, not of the stored one.
        // The cache therefore stays out and adds no validators.
        QTest::newRow("the caller's own condition") << preferCache << stale << QByteArray("If-None-Match: \"mine\"")
                                                    << Use::Network << QByteArray();
    }

    void lookup()
    {
        QFETCH(int, control);
        QFETCH(QByteArray, storedFields);
        QFETCH(QByteArray, requestFields);
        QFETCH(Use, use);
        QFETCH(QByteArray, validators);
        const QDateTime now = ManualClock().now();
        QNetworkRequest r = request(QNetworkRequest::CacheLoadControl(control));
        for (const auto &[name, value] : headersOf(requestFields))
            r.setRawHeader(name, value);
        // Left default-constructed, this stands for a cache with no entry for the address.
        QNetworkCacheMetaData stored;
        // The result is dereferenced unchecked, so a row's stored fields must be ones that
        // toStore() accepts.
        if (storedFields != "none")
            stored = *HttpCache::toStore(request(), kUrl, 200, "OK", headersOf(storedFields), now);
        const HttpCache::Lookup found = HttpCache::lookup(r, stored, now.addSecs(1));
        QCOMPARE(found.use, use);
        QCOMPARE(found.validators, headersOf(validators));
    }

    // A 304's fields replace the stored ones, except the body's length and encoding (the body
    // may be stored decoded); its freshness counts anew.
    void notModifiedMerges()
    {
        const QDateTime then = ManualClock().now();
        const QNetworkCacheMetaData stored = *HttpCache::toStore(
            request(), kUrl, 200, "OK",
            headersOf("Date: " + httpDate(then) + "\nCache-Control: max-age=60\nETag: \"v1\"\nContent-Type: image/png"),
            then);
        const QDateTime later = then.addSecs(3600);
        const QNetworkCacheMetaData merged = HttpCache::merge(
            stored, request(),
            headersOf("Cache-Control: max-age=120\nETag: \"v2\"\nContent-Length: 0\nContent-Encoding: gzip"), later);
        // The order counts too: stored fields that survive come first, then those of the 304. ETag
        // and Cache-Control appear once, with their new values, while the 304's length of 0 and
        // its gzip are left out.
        QCOMPARE(merged.rawHeaders(),
                 headersOf("Content-Type: image/png\nCache-Control: max-age=120\nETag: \"v2\""));
        // The old Date went with the old reply: the answer, undated, counts from when it came.
        QVERIFY(HttpCache::isFresh(merged, later.addSecs(119)));
        // Were the old Date kept, the reply would already be 3600 seconds old on arrival and its
        // 120 seconds long gone.
        QVERIFY(!HttpCache::isFresh(merged, later.addSecs(120)));
        // The merged entry still describes the full reply, so its status stays 200 and does not
        // become 304.
        QCOMPARE(merged.attributes().value(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }

    // End to end: a fresh reply is served without a request, a stale one asked after or fetched again.
    void freshServedStaleAskedAfter_data()
    {
        // These fields go into a raw reply and are joined by CRLF, unlike the '\n' lines that
        // headersOf() takes.
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<qint64>("later"); // seconds before the second fetch
        QTest::addColumn<QByteArray>("second"); // what the server answers then; empty: not asked
        QTest::addColumn<QByteArray>("asked");  // the validator field of the second request
        QTest::addColumn<QByteArray>("body");   // served the second time
        QTest::addColumn<bool>("fromCache");

        const QByteArray renewed = reply("Cache-Control: max-age=60", {}, 304);
        QTest::newRow("fresh") << QByteArray("Cache-Control: max-age=60") << qint64(59) << QByteArray()
                               << QByteArray() << QByteArray("one") << true;
        QTest::newRow("expired, fetched again") << QByteArray("Cache-Control: max-age=60") << qint64(61)
                                                << reply({}, "two") << QByteArray() << QByteArray("two") << false;
        // The server is asked, yet the caller sees the stored body and the from-cache flag, since
        // a 304 brings no body of its own.
        QTest::newRow("expired, still the same") << QByteArray("Cache-Control: max-age=60\r\nETag: \"v1\"")
                                                 << qint64(61) << renewed << QByteArray("If-None-Match: \"v1\"")
                                                 << QByteArray("one") << true;
        // A full reply to the conditional request means the copy no longer holds, so the new body
        // is served and not marked as cached.
        QTest::newRow("expired, changed") << QByteArray("Cache-Control: max-age=60\r\nETag: \"v1\"") << qint64(61)
                                          << reply("ETag: \"v2\"", "two") << QByteArray("If-None-Match: \"v1\"")
                                          << QByteArray("two") << false;
        QTest::newRow("dated by its last change")
            << QByteArray("Cache-Control: max-age=60\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT") << qint64(61)
            << renewed << QByteArray("If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT") << QByteArray("one") << true;
        // No time passes here: no-cache makes the stored copy due for asking at once.
        QTest::newRow("no-cache, at once") << QByteArray("Cache-Control: no-cache\r\nETag: \"n\"") << qint64(0)
                                           << reply("Cache-Control: no-cache", {}, 304)
                                           << QByteArray("If-None-Match: \"n\"") << QByteArray("one") << true;
        // no-store wins over max-age. As nothing was kept, the second request carries no validator
        // either, despite the ETag.
        QTest::newRow("no-store") << QByteArray("Cache-Control: no-store, max-age=60\r\nETag: \"s\"") << qint64(0)
                                  << reply({}, "two") << QByteArray() << QByteArray("two") << false;
    }

    void freshServedStaleAskedAfter()
    {
        QFETCH(QByteArray, fields);
        QFETCH(qint64, later);
        QFETCH(QByteArray, second);
        QFETCH(QByteArray, asked);
        QFETCH(QByteArray, body);
        QFETCH(bool, fromCache);
        // When no second request is expected, only the first reply is scripted. The server would
        // repeat it if asked, so the body alone would not reveal a needless request; the flag and
        // the head count do.
        m_script["/p"] = {reply(fields, "one")};
        if (!second.isEmpty())
            m_script["/p"].append(second);
        const Fetched first = fetch(QStringLiteral("/p"));
        QCOMPARE(first.error, QNetworkReply::NoError);
        QCOMPARE(first.body, QByteArray("one"));
        QVERIFY(!first.fromCache);

        m_clock->clock().setNow(m_clock->clock().now().addSecs(later));
        const Fetched again = fetch(QStringLiteral("/p"));
        QCOMPARE(again.error, QNetworkReply::NoError);
        QCOMPARE(again.body, body);
        QCOMPARE(again.fromCache, fromCache);
        const QList<QByteArray> heads = headsTo("/p");
        QCOMPARE(heads.size(), second.isEmpty() ? 1 : 2);
        if (second.isEmpty())
            return;
        QCOMPARE(field(heads.at(0), "If-None-Match"), QByteArray());
        // Both names are checked on each row, so a validator the reply never gave would be
        // noticed. For the asked text If-None-Match: "v1" the name is 13 characters long, and
        // mid(14) trimmed leaves "v1" with its quotes.
        for (const char *name : {"If-None-Match", "If-Modified-Since"}) {
            const bool expected = asked.startsWith(name);
            QCOMPARE(field(heads.at(1), name), expected ? asked.mid(qstrlen(name) + 1).trimmed() : QByteArray());
        }
    }

    // A 304 renews what is stored: the next fetch is served without a request.
    void revalidatedIsFreshAgain()
    {
        m_script["/p"] = {reply("Cache-Control: max-age=60\r\nETag: \"v1\"", "one"),
                          reply("Cache-Control: max-age=600", {}, 304)};
        QCOMPARE(fetch(QStringLiteral("/p")).body, QByteArray("one"));
        m_clock->clock().setNow(m_clock->clock().now().addSecs(61));
        QCOMPARE(fetch(QStringLiteral("/p")).body, QByteArray("one"));
        // Now 561 seconds after the first fetch but 500 after the 304, which granted 600. Only a
        // lifetime counted anew from the 304 covers this moment.
        m_clock->clock().setNow(m_clock->clock().now().addSecs(500));
        const Fetched third = fetch(QStringLiteral("/p"));
        QCOMPARE(third.body, QByteArray("one"));
        QVERIFY(third.fromCache);
        // The deciding check: had the renewal not been stored, the script would repeat its 304 and
        // the body would still be "one", but with a third head.
        QCOMPARE(headsTo("/p").size(), 2);
    }

    // An address that redirects is found in the cache: a redirect that may be kept is not
    // asked again, and one that may not is, its target still served from the cache.
    void redirectedAddressFromTheCache_data()
    {
        QTest::addColumn<QByteArray>("redirect");
        QTest::addColumn<int>("redirectsAsked");
        QTest::addColumn<bool>("afterItsTime"); // the redirect asked once it is stale
        const QByteArray to = "Location: /new.png";
        QTest::newRow("moved for good") << reply(to, {}, 301) << 1 << false;
        QTest::newRow("moved for now, for a minute") << reply(to + "\r\nCache-Control: max-age=60", {}, 302) << 1
                                                     << false;
        QTest::newRow("moved for a minute, a minute on") << reply(to + "\r\nCache-Control: max-age=60", {}, 302) << 2
                                                         << true;
        QTest::newRow("moved for now") << reply(to, {}, 302) << 2 << false;
    }

    void redirectedAddressFromTheCache()
    {
        QFETCH(QByteArray, redirect);
        QFETCH(int, redirectsAsked);
        QFETCH(bool, afterItsTime);
        m_script["/old.png"] = {redirect};
        // An hour of lifetime keeps the target fresh even in the row that lets 61 seconds pass, so
        // only the redirect can be due for asking.
        m_script["/new.png"] = {reply("Cache-Control: max-age=3600", "picture")};
        QCOMPARE(fetch(QStringLiteral("/old.png")).body, QByteArray("picture"));
        if (afterItsTime)
            m_clock->clock().setNow(m_clock->clock().now().addSecs(61));
        const Fetched again = fetch(QStringLiteral("/old.png"));
        QCOMPARE(again.error, QNetworkReply::NoError);
        QCOMPARE(again.body, QByteArray("picture"));
        // The flag belongs to the reply at the end of the redirect, so it is true even where the
        // redirect itself was asked again.
        QVERIFY(again.fromCache);
        QCOMPARE(headsTo("/old.png").size(), redirectsAsked);
        QCOMPARE(headsTo("/new.png").size(), 1);
    }

    // A stale reply's validators are asked of its own address only, not of where it now redirects.
    void validatorsStayWithTheirAddress()
    {
        // With max-age=0 the copy is stale at once, so the second fetch asks without the clock
        // being moved.
        m_script["/a"] = {reply("Cache-Control: max-age=0\r\nETag: \"a\"", "one"),
                          reply("Location: /b", {}, 302)};
        m_script["/b"] = {reply({}, "two")};
        QCOMPARE(fetch(QStringLiteral("/a")).body, QByteArray("one"));
        const Fetched again = fetch(QStringLiteral("/a"));
        QCOMPARE(again.error, QNetworkReply::NoError);
        QCOMPARE(again.body, QByteArray("two"));
        QCOMPARE(field(headsTo("/a").constLast(), "If-None-Match"), QByteArray("\"a\""));
        QCOMPARE(headsTo("/b").size(), 1);
        // An ETag has meaning only for the address that issued it. Sent along to /b, it could be
        // compared with a tag of an unrelated reply.
        QCOMPARE(field(headsTo("/b").constFirst(), "If-None-Match"), QByteArray());
    }

    // A POST, PUT, DELETE or PATCH to an address changes what it names: its stored reply is
    // dropped and the next GET asks the service. A HEAD changes nothing.
    void unsafeMethodDropsTheStoredReply_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("dropped");
        for (const char *method : {"POST", "PUT", "DELETE", "PATCH"})
            QTest::newRow(method) << QByteArray(method) << true;
        QTest::newRow("HEAD") << QByteArray("HEAD") << false;
    }

    void unsafeMethodDropsTheStoredReply()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, dropped);
        // Taken in turn by the first GET, the changing request and a GET that reaches the server
        // again. The clock stands still, so the first reply stays fresh and only being dropped can
        // lead to "two".
        m_script["/p"] = {reply("Cache-Control: max-age=60", "one"), reply({}, "done"),
                          reply("Cache-Control: max-age=60", "two")};
        QCOMPARE(fetch(QStringLiteral("/p")).body, QByteArray("one"));
        std::unique_ptr<QNetworkReply> changed(
            m_manager->sendCustomRequest(QNetworkRequest(m_server->url(QStringLiteral("/p"))), method, QByteArray("x=1")));
        QSignalSpy finished(changed.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(changed->error(), QNetworkReply::NoError);
        const Fetched again = fetch(QStringLiteral("/p"));
        QCOMPARE(again.error, QNetworkReply::NoError);
        QCOMPARE(again.body, dropped ? QByteArray("two") : QByteArray("one"));
        QCOMPARE(again.fromCache, !dropped);
        // Three heads are GET, change and GET. After a HEAD the last GET is served from the cache,
        // which leaves two.
        QCOMPARE(headsTo("/p").size(), dropped ? 3 : 2);
    }

    // Each of the two drops holds alone: the one as the change is sent, for a change the
    // service may have made though its reply failed; the one as the service accepts it, for
    // a reply a GET stored while the change was under way.
    void unsafeMethodDropsAsSentAndAsAccepted_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("a POST refused after it was sent") << true;
        QTest::newRow("a GET stored while the POST was under way") << false;
    }

    void unsafeMethodDropsAsSentAndAsAccepted()
    {
        QFETCH(bool, refused);
        QPointer<QTcpSocket> post;
        int gets = 0;
        // Replaces the scripted handler of init(). The POST's socket is kept unanswered so that
        // the test decides what happens before the reply.
        m_server->setHandler([&](QTcpSocket *socket, const QByteArray &head, int) {
            if (head.startsWith("POST")) {
                post = socket; // answered by the test
                return;
            }
            // Numbered bodies show how many GETs got through: "get 2" at the end can only come
            // from a new request.
            socket->write(reply("Cache-Control: max-age=60", "get " + QByteArray::number(++gets)));
        });
        // The handler refers to locals of this function, while the server lives on until
        // cleanup(). Declared after those locals, the guard detaches the handler before they are
        // gone.
        const auto unhook = qScopeGuard([this] { m_server->setHandler({}); });
        const QString path = QStringLiteral("/p");
        // Stored before the POST is sent. The POST then fails with a 500, so only the drop made on
        // sending can remove this copy.
        if (refused)
            QCOMPARE(fetch(path).body, QByteArray("get 1"));
        std::unique_ptr<QNetworkReply> change(m_manager->post(QNetworkRequest(m_server->url(path)), QByteArray("x=1")));
        // The POST must have reached the server before the GET below, or that GET could store its
        // reply ahead of the drop made on sending and the second drop would go untested.
        QTRY_VERIFY_WITH_TIMEOUT(post, 30000);
        if (!refused)
            QCOMPARE(fetch(path).body, QByteArray("get 1"));
        post->write(refused ? reply({}, "no", 500) : reply({}, "done"));
        QSignalSpy finished(change.get(), &QNetworkReply::finished);
        // A change that has already finished would not emit again, so its state is checked before
        // waiting.
        QVERIFY(change->isFinished() || finished.wait(30000));
        QCOMPARE(change->error(), refused ? QNetworkReply::InternalServerError : QNetworkReply::NoError);
        const Fetched again = fetch(path);
        QCOMPARE(again.body, QByteArray("get 2"));
        QVERIFY(!again.fromCache);
    }

    // A body the client decoded is stored decoded, and its head says so: served from the
    // cache, fresh or renewed by a 304 that names the encoding again, it carries no
    // Content-Encoding for a reader to decode once more.
    void decodedReplyStoredAsDecoded_data()
    {
        QTest::addColumn<bool>("renewed");
        QTest::newRow("fresh") << false;
        QTest::newRow("renewed by a 304") << true;
    }

    void decodedReplyStoredAsDecoded()
    {
        QFETCH(bool, renewed);
        const QByteArray plain = QByteArray("{\"question\":\"How are steps counted?\"},").repeated(200);
        const QByteArray fields = "Content-Encoding: gzip\r\nCache-Control: max-age=60\r\nETag: \"f\"";
        // The 304 names gzip as well. If merging took that over, the plain text in the cache would
        // be labelled as compressed.
        m_script["/faq"] = {reply(fields, compressed(plain, Wrap::Gzip)), reply(fields, {}, 304)};
        QCOMPARE(fetch(QStringLiteral("/faq")).body, plain);
        if (renewed)
            m_clock->clock().setNow(m_clock->clock().now().addSecs(61));
        const QUrl url = m_server->url(QStringLiteral("/faq"));
        std::unique_ptr<QNetworkReply> again(m_manager->get(QNetworkRequest(url)));
        QSignalSpy finished(again.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(again->error(), QNetworkReply::NoError);
        QVERIFY(again->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool());
        QCOMPARE(again->readAll(), plain);
        QCOMPARE(again->rawHeader("Content-Encoding"), QByteArray());
        // The stored entry is checked besides the reply, which might have left the field out only
        // on its way to the reader.
        for (const auto &[name, value] : m_manager->cache()->metaData(url).rawHeaders())
            QVERIFY2(name.compare("Content-Encoding", Qt::CaseInsensitive) != 0, value.constData());
        QCOMPARE(headsTo("/faq").size(), renewed ? 2 : 1);
    }

    // A cacheable reply goes to the cache as it arrives, not held a second time in memory to
    // its end; one cut short leaves nothing stored.
    void storedAsItArrives_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("whole") << false;
        QTest::newRow("cut short") << true;
    }

    void storedAsItArrives()
    {
        QFETCH(bool, cut);
        constexpr qint64 kBody = 8 * 1024 * 1024;
        // This and the two locals after it are captured by reference, so they are declared before
        // the server and outlive it.
        const QByteArray body(kBody, 'b');
        QPointer<QTcpSocket> held;
        int asked = 0;
        LoopbackServer server([&](QTcpSocket *socket, const QByteArray &, int) {
            if (++asked > 1) {
                socket->write(reply("Cache-Control: max-age=60", "again"));
                return;
            }
            held = socket;
            // The head promises 8 MiB but only the first 4 MiB are sent: chopped() takes the other
            // half off the end. The reply therefore cannot finish until the test sends the rest or
            // closes the connection.
            socket->write(reply("Cache-Control: max-age=60", body).chopped(kBody / 2));
        });
        HttpAccessManager manager;
        auto *cache = new WatchedCache(&manager);
        cache->setCacheDirectory(m_dir->path() + QStringLiteral("/watched"));
        manager.setCache(cache);
        const QUrl url = server.url(QStringLiteral("/map.png"));
        std::unique_ptr<QNetworkReply> first(manager.get(QNetworkRequest(url)));
        // What the reader has, the cache has too.
        QTRY_VERIFY(first->bytesAvailable() >= kBody / 2);
        // Checked while the reply is still open. A cache filled only at the end would show -1 or
        // too few bytes here.
        QVERIFY(cache->written() >= kBody / 2);
        QVERIFY(!first->isFinished());
        // Closing early leaves the body short of its Content-Length, so the client reports an
        // error instead of a shorter picture.
        if (cut)
            held->disconnectFromHost();
        else
            held->write(body.right(kBody / 2));
        QSignalSpy finished(first.get(), &QNetworkReply::finished);
        QVERIFY(first->isFinished() || finished.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(first->error(), cut ? QNetworkReply::RemoteHostClosedError : QNetworkReply::NoError);
        // The entry is done with: stored, or given up with its half-written file.
        QCOMPARE(cache->written(), -1);

        std::unique_ptr<QNetworkReply> second(manager.get(QNetworkRequest(url)));
        QSignalSpy secondFinished(second.get(), &QNetworkReply::finished);
        QVERIFY(secondFinished.wait(int(TestWait::kTimeout.count())));
        // After a cut the second GET must reach the server and bring "again"; otherwise all 8 MiB
        // come from the cache and the server has been asked once.
        QCOMPARE(second->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool(), !cut);
        const QByteArray got = second->readAll();
        QVERIFY(got == (cut ? QByteArray("again") : body));
        QCOMPARE(asked, cut ? 2 : 1);
    }

    // The cache only: what is stored, stale or not, else a clear failure.
    void cacheOnly()
    {
        m_script["/p"] = {reply("Cache-Control: max-age=60", "one")};
        QCOMPARE(fetch(QStringLiteral("/missing"), QNetworkRequest::AlwaysCache).error,
                 QNetworkReply::ContentNotFoundError);
        QCOMPARE(fetch(QStringLiteral("/p")).body, QByteArray("one"));
        // Two days on, the copy with its 60 seconds is long stale, yet AlwaysCache still serves
        // it.
        m_clock->clock().setNow(m_clock->clock().now().addDays(2));
        const Fetched stale = fetch(QStringLiteral("/p"), QNetworkRequest::AlwaysCache);
        QCOMPARE(stale.error, QNetworkReply::NoError);
        QCOMPARE(stale.body, QByteArray("one"));
        // Counts the requests to any path: the plain fetch of /p is the one that went out, so
        // neither cache-only fetch touched the network.
        QCOMPARE(m_server->heads().size(), 1);
    }
};

// The class is declared in a .cpp with Q_OBJECT, so the moc output has to be included after it for
// its slots to be found and run.
KORVANE_TEST_GUILESS_MAIN(TestHttpCache)
#include "tst_httpcache.moc"
