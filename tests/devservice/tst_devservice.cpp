/*
 * Runs the dev service as a child process and checks its HTTP replies against its fixtures and the
 * clock. One process serves the whole run; tests that change the member's points, days, posts,
 * likes or profile start a second one through freshService(), which points m_baseUrl at it until
 * the returned guard is destroyed. Requests go through the helpers at the top, which turn a field
 * list into a POST and unwrap the JSON, so a failed request shows up as an empty object. Sign-in
 * and step uploads encrypt their fields with the key the service was started with. Days are
 * compared as "yyyy-MM-dd" text, in the zone the service runs in.
 */
#include "shell/client/fieldcipher.h"
#include "support/testconfig.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QDateTime>
#include <QHttpMultiPart>
#include <QTimeZone>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

/// The dev service program as scripts/run starts it, with its own fixtures: what a
/// newcomer meets when signing in and opening the privacy page.
class TestDevService : public QObject
{
    Q_OBJECT
private:
    // Shared by the tests that start no service of their own, so what one of them changes is still
    // there for the next.
    QProcess m_service;
    // Address without a trailing slash, to which the helpers append a path. freshService() swaps
    // it for a while, so it has to be read at the moment of the request, not remembered across a
    // swap.
    QString m_baseUrl;
    QNetworkAccessManager m_network;

    /// Sends @p request (with @p body: a POST) and gives back its status and body.
    QPair<int, QByteArray> fetch(const QNetworkRequest &request, const QByteArray &body = {})
    {
        // Null and empty differ here: the default argument is a null array and gives a GET, while
        // an empty but non-null body would still be a POST.
        QNetworkReply *reply = body.isNull() ? m_network.get(request) : m_network.post(request, body);
        // The spy is connected only after the request was issued, so a reply that has already
        // finished would never signal it; the isFinished() test below keeps such a reply from
        // waiting out the full 10 seconds.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            return {-1, {}};
        // Deletion is put off until control is back in the event loop, so the status and body can
        // still be read on the next line.
        reply->deleteLater();
        // When no HTTP answer came, as with a refused connection, the attribute is invalid and
        // reads as 0; the timeout above gives -1. Neither can pass for 200.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    /// Posts the form @p fields to the API endpoint and gives back the reply's JSON.
    QJsonObject api(const QList<QPair<QString, QString>> &fields)
    {
        // Fields go out in list order, func first by the callers' convention. Percent-encoding the
        // whole query lets spaces, Chinese text and emoji through as a form body.
        QUrlQuery form;
        for (const auto &[name, value] : fields)
            form.addQueryItem(name, value);
        QNetworkRequest request(QUrl(m_baseUrl + QLatin1String(TestService::kEndpointPath)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        const auto [status, body] = fetch(request, form.query(QUrl::FullyEncoded).toUtf8());
        // Another status, a body that is not JSON and JSON that is no object all end as an empty
        // object. Callers therefore test for emptiness, or read numbers with a default such as -1
        // that no good reply holds.
        return status == 200 ? QJsonDocument::fromJson(body).object() : QJsonObject();
    }

    // The name is encrypted as it is, the password only after passwordDigest(), both with
    // kTestFieldKey; startService() hands the service the same key, without which it could not
    // read the fields. The reply is unwrapped as in api(), so an empty object means that the
    // request itself failed, not that the sign-in was refused.
    QJsonObject login(const QString &name, const QString &password)
    {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("func"), QStringLiteral("login"));
        form.addQueryItem(QStringLiteral("username"), AES256EncryptWithKey(name, kTestFieldKey));
        form.addQueryItem(QStringLiteral("password"), AES256EncryptWithKey(passwordDigest(password), kTestFieldKey));
        QNetworkRequest request(QUrl(m_baseUrl + QLatin1String(TestService::kEndpointPath)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        const auto [status, body] = fetch(request, form.query(QUrl::FullyEncoded).toUtf8());
        return status == 200 ? QJsonDocument::fromJson(body).object() : QJsonObject();
    }

    /// Starts the dev service in @p service (in time zone @p zone, when given) and gives back its
    /// address ("" when it did not start).
    static QString startService(QProcess &service, const QByteArray &zone = {})
    {
        // Without a zone the child inherits this process's environment, so both agree on which day
        // it is.
        if (!zone.isEmpty()) {
            // setProcessEnvironment() replaces the environment as a whole, so TZ is added to a
            // copy of the current one; a set holding TZ alone would take PATH and the rest away
            // from the child. It has to happen before start().
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TZ"), QString::fromLatin1(zone));
            service.setProcessEnvironment(environment);
        }
        // The key passed here is the one login() and upload() encrypt with; the two sides must
        // match.
        service.start(QStringLiteral(KORVANE_DEVSERVICE), {QStringLiteral("--field-key"), kTestFieldKey});
        if (!service.waitForStarted())
            return {};
        // The port is taken from the service's own output instead of being assumed, so the shared
        // service and a fresh one can run side by side.
        const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
        // peek() leaves the output in the buffer, so each poll sees the text from its start even
        // when the line arrives in pieces. qWaitFor() keeps events running meanwhile, which
        // QProcess needs to take in output.
        if (!QTest::qWaitFor([&] { return listening.match(QString::fromUtf8(service.peek(4096))).hasMatch(); }, 10000))
            return {};
        return listening.match(QString::fromUtf8(service.readAllStandardOutput())).captured(1);
    }

    /// Sends the requests to a service of its own, its member fresh from the fixtures, until the
    /// returned guard goes (m_baseUrl is empty when it did not start).
    auto freshService(QProcess &fresh, const QByteArray &zone = {})
    {
        // startService() finishes before the exchange, so m_baseUrl changes in one step to the new
        // address, or to "" on failure. Most callers check for "" at once; otherwise their
        // requests would go to a URL without a host.
        const QString kept = std::exchange(m_baseUrl, startService(fresh, zone));
        // The caller must keep the guard in a variable, since a discarded one would switch back at
        // once. It must also declare the process before the guard: locals are destroyed in reverse
        // order, and the guard still uses the process by reference. Being a destructor, it also
        // runs when a failed QVERIFY leaves the test early.
        return qScopeGuard([this, &fresh, kept] {
            m_baseUrl = kept;
            fresh.terminate();
            // Waiting here lets the process end before its QProcess is destroyed, which would
            // otherwise kill it while running.
            fresh.waitForFinished();
        });
    }

    /// Posts @p fields as a multipart form, as the app sends its profile save and new posts, with
    /// @p photo as the file part @p part when it is not empty; gives back the reply's JSON.
    QJsonObject apiMultipart(const QList<QPair<QString, QString>> &fields, const QString &part, const QByteArray &photo)
    {
        // On the heap because post() only starts the transfer: the parts are read while the event
        // loop runs, after this function's locals would be out of reach for a reply still being
        // sent.
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &[name, value] : fields) {
            QHttpPart text;
            text.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
            text.setBody(value.toUtf8());
            form->append(text);
        }
        // With no photo the form has text parts only, and the part name is unused.
        if (!photo.isEmpty()) {
            QHttpPart file;
            // The filename is what marks this part as a file upload instead of a text field.
            file.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"avatar.jpg\"").arg(part));
            file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpg"));
            file.setBody(photo);
            form->append(file);
        }
        // No Content-Type is set by hand: for a multipart body Qt writes that header itself, with
        // the boundary that separates the parts.
        QNetworkReply *reply = m_network.post(QNetworkRequest(QUrl(m_baseUrl + QLatin1String(TestService::kEndpointPath))), form);
        // The reply now owns the form, so deleting the reply frees both, and not before sending is
        // over.
        form->setParent(reply);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            return {};
        reply->deleteLater();
        // The status is not looked at, unlike in api(): an error body that is no JSON object
        // becomes an empty object, and the caller's check of a field then fails.
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    /// The "info" of @p func's reply to @p fields.
    QJsonObject infoOf(const QList<QPair<QString, QString>> &fields)
    {
        // An "info" that is an array, null or missing reads as an empty object here. Tests that
        // need one of those shapes, such as the ranking lists or the answered quiz, call api() and
        // take the raw value.
        return api(fields).value(QStringLiteral("info")).toObject();
    }

    /// Every post of the feed, page after page as each names the next.
    QList<QJsonObject> feedPosts()
    {
        QList<QJsonObject> posts;
        // "0" asks for the first page and "-1" marks the end; any other value is handed back as
        // received.
        QString next = QStringLiteral("0");
        // The limit of 10 pages ends the loop should the service keep naming a next page.
        for (int pages = 0; next != QLatin1String("-1") && pages < 10; ++pages) {
            const QJsonObject info = infoOf({{QStringLiteral("func"), QStringLiteral("feed_list")}, {QStringLiteral("next"), next}});
            for (const QJsonValue &post : info.value(QStringLiteral("list")).toArray())
                posts << post.toObject();
            // A missing or non-text "next" counts as the end, so a failed request stops the loop
            // after the posts gathered so far.
            next = info.value(QStringLiteral("next")).toString(QStringLiteral("-1"));
        }
        return posts;
    }

    /// The comments of post @p fid.
    QJsonArray commentsOf(const QString &fid)
    {
        // One request only: a "next" in the reply would not be followed, so the counts compared
        // with this list rest on the comments fitting one reply.
        return infoOf({{QStringLiteral("func"), QStringLiteral("feed_comment_list")}, {QStringLiteral("fid"), fid}})
            .value(QStringLiteral("list"))
            .toArray();
    }

    /// A zone whose day at @p now is not the service calendar's (UTC+8): there the dev service
    /// shows whether its today is the machine's day, on which the app keeps its steps.
    static QByteArray zoneOffTheServiceDay(qint64 now)
    {
        // Etc names carry the opposite sign: Etc/GMT+12 is UTC-12, 20 hours behind UTC+8, and
        // Etc/GMT-14 is UTC+14, 6 hours ahead. The first has another day while the UTC+8 clock is
        // before 20:00, the second from 18:00 on. At 03:00 UTC-12 is still on the day before; at
        // 21:00 it is 01:00 of the same day there, but 03:00 of the next day in UTC+14.
        const QString service = dayIn("UTC+08:00", now);
        for (const char *zone : {"Etc/GMT+12", "Etc/GMT-14"}) {
            if (dayIn(zone, now) != service)
                return zone;
        }
        // Not reached in practice, as the two spans overlap between 18:00 and 20:00. An empty zone
        // would make startService() keep the machine's own.
        return {};
    }
    /// The day ("yyyy-MM-dd") in @p zone @p daysBack days before Unix second @p now.
    static QString dayIn(const QByteArray &zone, qint64 now, int daysBack = 0)
    {
        // The date is taken in the zone first and whole calendar days are subtracted after, so
        // days of 23 or 25 hours cannot shift the result: one day back from 2024-03-01 is
        // 2024-02-29. In this format text order is date order, which the comparisons with sorted
        // JSON keys rely on.
        return QDateTime::fromSecsSinceEpoch(now, QTimeZone(zone)).date().addDays(-daysBack).toString(QStringLiteral("yyyy-MM-dd"));
    }

    /// Uploads @p dayMap as the app does; true when accepted.
    bool upload(const QString &dayMap)
    {
        // The whole day map travels as one encrypted field. A failed request has no "code", which
        // reads as 0 and so counts as not accepted.
        return api({{QStringLiteral("func"), QStringLiteral("upload_pace")},
                    {QStringLiteral("paces"), AES256EncryptWithKey(dayMap, kTestFieldKey)}})
                   .value(QStringLiteral("code"))
                   .toInt()
            == 1;
    }

    /// The first page of the points history.
    QJsonArray pointsHistory()
    {
        // Callers rely on the newest record being first: they look for what they just caused at
        // index 0 and for the fixture's newest right after it.
        return infoOf({{QStringLiteral("func"), QStringLiteral("score_record")}, {QStringLiteral("next"), QStringLiteral("0")}})
            .value(QStringLiteral("list"))
            .toArray();
    }

    /// Post @p fid as @p func's reply (with @p fields) shows it: from a list, or a detail's one post.
    QJsonObject postIn(const QList<QPair<QString, QString>> &fields, const QString &fid)
    {
        // A feed or personal page has an array under "list", a detail one object; wrapping the
        // object lets one loop serve both. A deleted post's detail has an empty array instead and
        // falls through to the empty result.
        const QJsonValue list = api(fields).value(QStringLiteral("info")).toObject().value(QStringLiteral("list"));
        const QJsonArray posts = list.isObject() ? QJsonArray{list} : list.toArray();
        for (const QJsonValue &post : posts) {
            // Going through QVariant makes the id match whether the JSON holds the number 301 or
            // the text "301".
            if (post.toObject().value(QStringLiteral("fid")).toVariant().toString() == fid)
                return post.toObject();
        }
        // Only the page asked for is searched. An empty object makes the caller's field
        // comparisons fail instead of passing unnoticed.
        return {};
    }

private Q_SLOTS:
    // When this check fails Qt Test runs none of the test functions, so they can take m_baseUrl as
    // set.
    void initTestCase()
    {
        m_baseUrl = startService(m_service);
        QVERIFY(!m_baseUrl.isEmpty());
    }
    // Waits for the end so that m_service is not destroyed with its process still running.
    void cleanupTestCase()
    {
        m_service.terminate();
        m_service.waitForFinished();
    }

    // "wrong-password2" guards the exactness of the match: a service that compared only the
    // beginning would refuse it as well.
    void anyPasswordSignsInButTheDocumentedWrongOne_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("any password") << "123456" << true;
        QTest::newRow("another") << "wrong-password2" << true;
        QTest::newRow("the documented wrong password") << "wrong-password" << false;
    }
    // The two outcomes have different shapes: a sign-in has "rule" and "info" and no "code" at
    // all, a refusal has "code" 0 and a message.
    void anyPasswordSignsInButTheDocumentedWrongOne()
    {
        QFETCH(QString, password);
        QFETCH(bool, signedIn);
        const QJsonObject reply = login(QStringLiteral("demo"), password);
        // An empty object also has no "code", so a failed request must be ruled out before the
        // branch that looks for its absence.
        QVERIFY(!reply.isEmpty());
        if (signedIn) {
            QVERIFY(!reply.contains(QStringLiteral("code")));
            QCOMPARE(reply.value(QStringLiteral("rule")).toInt(), 0);
            QVERIFY(!reply.value(QStringLiteral("info")).toObject().value(QStringLiteral("vcode1")).toString().isEmpty());
        } else {
            // The default of -1 keeps a missing code from passing for the 0 of a refusal.
            QCOMPARE(reply.value(QStringLiteral("code")).toInt(-1), 0);
            QCOMPARE(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("用户名或密码错误"));
        }
    }

    // Bounds the competitions' times around the present and checks that the service writes its own
    // address into the replies, which it can only know once its port is chosen.
    void competitionTimesFollowTheClock()
    {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("func"), QStringLiteral("match_list"));
        QNetworkRequest request(QUrl(m_baseUrl + QLatin1String(TestService::kEndpointPath)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        // Taken before the request, so the service's clock reading can only be equal or a little
        // later; the wide bound below absorbs the difference.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const auto [status, body] = fetch(request, form.query(QUrl::FullyEncoded).toUtf8());
        QCOMPARE(status, 200);
        const QJsonArray info = QJsonDocument::fromJson(body).object().value(QStringLiteral("info")).toArray();
        // Also keeps the loop below from passing with nothing to look at.
        QVERIFY(info.size() >= 10);
        bool absoluteLogo = false;
        for (const QJsonValue &entry : info) {
            const QJsonObject match = entry.toObject();
            // Times are numbers around now: a fixture written once stays current.
            QVERIFY(match.value(QStringLiteral("start_time")).isDouble());
            // Within 400 days, or 34,560,000 seconds, either way. A missing end time reads as 0,
            // which is far outside the bound and fails.
            QVERIFY(std::abs(match.value(QStringLiteral("end_time")).toInteger() - before) < 400 * 86400);
            // One full address under this service is enough; other icons may have another form.
            absoluteLogo = absoluteLogo || match.value(QStringLiteral("icon")).toString().startsWith(m_baseUrl);
        }
        QVERIFY(absoluteLogo);
        // The competition's page is a plain GET, and only that it is served as HTML is checked.
        const auto [mapStatus, page] = fetch(QNetworkRequest(QUrl(m_baseUrl + QStringLiteral("/match.php?user_id=57"))));
        QCOMPARE(mapStatus, 200);
        QVERIFY(page.contains("<html"));
    }

    // Each row is the func of one kind of messages; all three must page alike.
    void messageListsHaveTwoPagesThenTheEnd_data()
    {
        QTest::addColumn<QString>("func");
        QTest::newRow("system") << "message1";
        QTest::newRow("comments") << "message2";
        QTest::newRow("likes") << "message3";
    }
    // Follows "next" from "0" to "-1" and counts the requests it took.
    void messageListsHaveTwoPagesThenTheEnd()
    {
        QFETCH(QString, func);
        QString next = QStringLiteral("0");
        int pages = 0;
        // Without the limit of 5 a service that never says "-1" would hang the test; with it the
        // loop ends and the page count of 2 below fails.
        while (next != QLatin1String("-1") && pages < 5) {
            QUrlQuery form;
            form.addQueryItem(QStringLiteral("func"), func);
            form.addQueryItem(QStringLiteral("next"), next);
            QNetworkRequest request(QUrl(m_baseUrl + QLatin1String(TestService::kEndpointPath)));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
            const auto [status, body] = fetch(request, form.query(QUrl::FullyEncoded).toUtf8());
            QCOMPARE(status, 200);
            const QJsonObject info = QJsonDocument::fromJson(body).object().value(QStringLiteral("info")).toObject();
            // Holds for the last page too: the end is announced by "next" on a page with entries,
            // not by an extra empty page.
            QVERIFY(!info.value(QStringLiteral("list")).toArray().isEmpty());
            for (const QJsonValue &entry : info.value(QStringLiteral("list")).toArray())
                QVERIFY(entry.toObject().value(QStringLiteral("time")).isDouble());
            // No default here: a missing "next" becomes "", the loop goes on to its limit, and the
            // page count reports the failure.
            next = info.value(QStringLiteral("next")).toString();
            ++pages;
        }
        QCOMPARE(pages, 2);
        // The page behind a system message is a plain GET next to the API.
        const auto [status, page] = fetch(QNetworkRequest(QUrl(m_baseUrl + QStringLiteral("/message/notice.html"))));
        QCOMPARE(status, 200);
        QVERIFY(page.contains("<html"));
    }

    // Checks the two replies the home screen depends on for time: the summary's day keys and the
    // server time sent with the unread counts.
    void homeScreenRepliesFollowTheClock()
    {
        QNetworkRequest request(QUrl(m_baseUrl + QLatin1String(TestService::kEndpointPath)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const auto [status, body] = fetch(request, QByteArrayLiteral("func=summary_day"));
        QCOMPARE(status, 200);
        const QJsonObject days = QJsonDocument::fromJson(body).object().value(QStringLiteral("info")).toObject();
        // The days are this machine's, as the app running here keeps them.
        auto dayKey = [](qint64 moment, int daysBack) {
            // Local time, which the shared service also uses since it was started without a zone.
            return QDateTime::fromSecsSinceEpoch(moment).date().addDays(-daysBack).toString(QStringLiteral("yyyy-MM-dd"));
        };
        // When midnight falls between the two clock readings the service may have answered for
        // either day, so there is no single right answer to compare with.
        if (dayKey(before, 0) != dayKey(QDateTime::currentSecsSinceEpoch(), 0))
            QSKIP("the service's day changed while asking");
        // keys() is sorted, so the oldest day comes first. Asked on 2024-03-01 the list is
        // 2024-02-28, 2024-02-29, 2024-03-01, with no further day.
        QCOMPARE(days.keys(), (QStringList{dayKey(before, 2), dayKey(before, 1), dayKey(before, 0)}));
        // The oldest of the three days may have been uploaded two days ago: 172,800 seconds, plus
        // a minute of slack for the request.
        for (const QJsonValue &day : days)
            QVERIFY(std::abs(day.toObject().value(QStringLiteral("upload_time")).toInteger() - before) <= 172800 + 60);

        const auto [countStatus, counts] = fetch(request, QByteArrayLiteral("func=message_count"));
        QCOMPARE(countStatus, 200);
        const QJsonObject info = QJsonDocument::fromJson(counts).object().value(QStringLiteral("info")).toObject();
        // Close enough to now that the phone-clock alert stays away.
        QVERIFY(std::abs(info.value(QStringLiteral("time")).toInteger() - before) < 60);
    }

    // Each row sends one func with one key field. "expect" names the part of the reply to look at
    // and its value, so draws, history pages and winner pages share one test body.
    void pointsAnswerByTheirKeyField_data()
    {
        QTest::addColumn<QString>("func");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expect"); // "rule=N", "code=N", "msg=TEXT", "next=TEXT" (the page's) or "rows=N"
        QTest::newRow("a prize that wins") << "lottery" << "prize_id" << "102" << "code=1";
        QTest::newRow("a prize not won") << "lottery" << "prize_id" << "201" << "rule=2";
        QTest::newRow("any other prize") << "lottery" << "prize_id" << "999" << "rule=2";
        QTest::newRow("not enough points") << "lottery" << "prize_id" << "202" << "msg=积分不足";
        QTest::newRow("sold out") << "lottery" << "prize_id" << "203" << "msg=此奖品被抽完了";
        // A value that is no plain word never names a file.
        QTest::newRow("a path as the key") << "lottery" << "prize_id" << "../login" << "rule=2";
        QTest::newRow("history, first page") << "score_record" << "next" << "0" << "next=2";
        QTest::newRow("history, second page") << "score_record" << "next" << "2" << "next=-1";
        QTest::newRow("winners, first page") << "lottery_record" << "next" << "0" << "rows=3";
        // The winners' pages continue from a number that is no page count: after "0" comes "28"
        // with two rows, and "21" has none left.
        QTest::newRow("winners, second page") << "lottery_record" << "next" << "28" << "rows=2";
        QTest::newRow("winners, after the last") << "lottery_record" << "next" << "21" << "rows=0";
    }
    // Splits "expect" at its first "=" and checks the named part. Only the draws need a service of
    // their own; the lists are read from the shared one.
    void pointsAnswerByTheirKeyField()
    {
        QFETCH(QString, func);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, expect);
        // A draw costs points: each is drawn by a member fresh from the fixtures.
        QProcess fresh;
        // The guard's type has no name to write down, so decltype takes it from the call without
        // making the call. The optional starts empty and stays so for the rows that do not draw.
        // Declared after the process, it is destroyed before it.
        std::optional<decltype(freshService(fresh))> restore;
        // Moving the guard into the optional disarms the temporary, so the address is switched
        // back once, at the end of the test.
        if (func == QLatin1String("lottery"))
            restore.emplace(freshService(fresh));
        const QJsonObject reply = api({{QStringLiteral("func"), func}, {field, value}});
        QVERIFY(!reply.isEmpty());
        // "msg=积分不足" gives the key "msg" and the text after it. The second section() runs to the
        // end of the string, so a further "=" in the value would stay in it.
        const QString key = expect.section(QLatin1Char('='), 0, 0);
        const QString wanted = expect.section(QLatin1Char('='), 1);
        // The winners' "info" is itself the array of rows, while the history's is an object with
        // "next" inside; "rule", "code" and "msg" stand at the top of the reply.
        if (key == QLatin1String("rows"))
            QCOMPARE(reply.value(QStringLiteral("info")).toArray().size(), wanted.toInt());
        else if (key == QLatin1String("next"))
            QCOMPARE(reply.value(QStringLiteral("info")).toObject().value(key).toString(), wanted);
        else
            QCOMPARE(reply.value(key).toVariant().toString(), wanted);
    }

    // Each post of the feed opens its own detail, and reads the same in the feed, its detail
    // and its poster's page: one author, one time, its likes and the count of the comments its
    // comment list gives. A time is the post's, not the moment of the reply: it is read again
    // once the clock has moved on. An id no page holds answers as a deleted post, with no comments.
    void aPostReadsAlikeEverywhere()
    {
        // The feed is read once, up front, and is the reference the other views are held against.
        const QList<QJsonObject> posts = feedPosts();
        QVERIFY(posts.size() >= 10);
        const qint64 asked = QDateTime::currentSecsSinceEpoch();
        // Waits for the next full second. A service that stamped posts with the moment of the
        // reply would now give another time than the feed did, and the comparison of "time" below
        // would fail.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > asked, 10000);
        QSet<QString> ids;
        for (const QJsonObject &post : posts) {
            const QString fid = post.value(QStringLiteral("fid")).toVariant().toString();
            // An id met twice would mean that two pages repeat a post or that two posts share a
            // detail.
            QVERIFY2(!ids.contains(fid), qPrintable(fid));
            ids.insert(fid);
            QCOMPARE(post.value(QStringLiteral("comment_count")).toInt(-1), commentsOf(fid).size());
            const QString uid = post.value(QStringLiteral("uid")).toVariant().toString();
            // The func value ends with a space, here and in the other detail requests of this
            // class.
            const QJsonObject detail = api({{QStringLiteral("func"), QStringLiteral("feed_detail ")}, {QStringLiteral("fid"), fid}});
            QCOMPARE(detail.value(QStringLiteral("rule")).toInt(-1), 0);
            // The poster's page is asked for its first page only, so the post has to be found
            // there; if it is not, onPage is empty and the comparison of "fid" fails.
            const QJsonObject onPage = postIn({{QStringLiteral("func"), QStringLiteral("feed_list")}, {QStringLiteral("next"), QStringLiteral("0")},
                                               {QStringLiteral("see_uid"), uid}},
                                              fid);
            for (const QJsonObject &shown : {detail.value(QStringLiteral("info")).toObject().value(QStringLiteral("list")).toObject(), onPage}) {
                // Values are compared as JSON, type included, so a count sent as the number 1 in
                // one view and as the text "1" in another is a difference.
                for (const QString &key : {QStringLiteral("fid"), QStringLiteral("uid"), QStringLiteral("name"), QStringLiteral("icon"),
                                           QStringLiteral("group_name"), QStringLiteral("content"), QStringLiteral("f_img"),
                                           QStringLiteral("time"), QStringLiteral("praise_count"), QStringLiteral("me"),
                                           QStringLiteral("comment_count")})
                    QVERIFY2(shown.value(key) == post.value(key), qPrintable(fid + QLatin1Char(' ') + key));
            }
            // Two missing times would compare equal above, so the presence and type of the time
            // are checked separately.
            QVERIFY(post.value(QStringLiteral("time")).isDouble());
        }
        // A deleted post is told by the shape of "list": an array where an existing post has an
        // object. postIn() depends on the same difference.
        const QJsonObject gone = api({{QStringLiteral("func"), QStringLiteral("feed_detail ")}, {QStringLiteral("fid"), QStringLiteral("999")}});
        QVERIFY(gone.value(QStringLiteral("info")).toObject().value(QStringLiteral("list")).isArray());
        QVERIFY(commentsOf(QStringLiteral("999")).isEmpty());
    }

    // The posts the message centre names are the member's own posts of the feed: 详情 of a
    // comment or a like opens that post, with the text and picture the message shows.
    void everyPostAMessageNamesExists_data()
    {
        // The system messages are not in the rows; only comments and likes are checked for the
        // post they name.
        QTest::addColumn<QString>("func");
        QTest::newRow("comments") << "message2";
        QTest::newRow("likes") << "message3";
    }
    // Walks all pages of one kind of messages and opens the detail of each post they name.
    void everyPostAMessageNamesExists()
    {
        QFETCH(QString, func);
        constexpr int kSampleMember = 10001; // login.json's user_id
        // Counts the posts actually checked. Since entries without a post are skipped, the loop
        // alone could pass without having compared one; the bound at the end rules that out.
        int named = 0;
        QString next = QStringLiteral("0");
        for (int pages = 0; next != QLatin1String("-1") && pages < 5; ++pages) {
            const QJsonObject info = infoOf({{QStringLiteral("func"), func}, {QStringLiteral("next"), next}});
            for (const QJsonValue &entry : info.value(QStringLiteral("list")).toArray()) {
                const QJsonObject message = entry.toObject();
                const QString fid = message.value(QStringLiteral("f_id")).toVariant().toString();
                if (fid.isEmpty())
                    continue; // a like of a ranking
                ++named;
                const QJsonObject post = infoOf({{QStringLiteral("func"), QStringLiteral("feed_detail ")}, {QStringLiteral("fid"), fid}})
                                             .value(QStringLiteral("list"))
                                             .toObject();
                // The detail of a deleted post has an array under "list", which reads as an empty
                // object here.
                QVERIFY2(!post.isEmpty(), qPrintable(fid));
                QCOMPARE(post.value(QStringLiteral("uid")).toInt(), kSampleMember);
                QCOMPARE(post.value(QStringLiteral("content")).toString(), message.value(QStringLiteral("f_info")).toString());
                // The post holds a file name, the message the full address. A picture "a.jpg" must
                // appear in the message as the service's address followed by /zrt_img/a.jpg, and a
                // post without a picture must leave the message's field empty.
                const QString picture = post.value(QStringLiteral("f_img")).toString();
                QCOMPARE(message.value(QStringLiteral("f_img")).toString(),
                         picture.isEmpty() ? QString() : m_baseUrl + QStringLiteral("/zrt_img/") + picture);
            }
            next = info.value(QStringLiteral("next")).toString(QStringLiteral("-1"));
        }
        QVERIFY(named >= 3);
    }

    // Each scope's own row of today's ranking, its summary and the home panel say what its
    // list says: one rank for the member everywhere.
    void todaysRankingsAgree_data()
    {
        // Ties together the names one scope has in three requests: its number, its list and its
        // half of the home panel.
        QTest::addColumn<QString>("type"); // the own row's scope
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("half"); // the home panel's
        QTest::newRow("group") << "1" << "today_group_rank" << "group";
        QTest::newRow("organisation") << "2" << "today_comp_rank" << "comp";
    }
    // The list is the reference: the member's row is looked up there, then the own row and the
    // home panel are held against it.
    void todaysRankingsAgree()
    {
        QFETCH(QString, type);
        QFETCH(QString, list);
        QFETCH(QString, half);
        constexpr int kSampleMember = 10001; // login.json's user_id
        const QJsonArray entries = api({{QStringLiteral("func"), list}}).value(QStringLiteral("info")).toArray();
        const auto entry = std::find_if(entries.begin(), entries.end(), [](const QJsonValue &e) {
            return e.toObject().value(QStringLiteral("user_id")).toInt() == kSampleMember;
        });
        // Leaves the test before the iterator is dereferenced when the member is not listed.
        QVERIFY(entry != entries.end());
        const QJsonObject listed = entry->toObject();
        const QJsonObject own = api({{QStringLiteral("func"), QStringLiteral("today_self_rank")}, {QStringLiteral("type"), type}})
                                    .value(QStringLiteral("info")).toObject();
        QCOMPARE(own.value(QStringLiteral("rank")).toString(), listed.value(QStringLiteral("rank")).toString());
        QCOMPARE(own.value(QStringLiteral("pace")).toInt(), listed.value(QStringLiteral("pace")).toInt());
        const QJsonObject panel = api({{QStringLiteral("func"), QStringLiteral("today_rank")}})
                                      .value(QStringLiteral("info")).toObject().value(half).toObject();
        // The panel's rank is a number where the list and the own row have text, hence the
        // conversion.
        QCOMPARE(QString::number(panel.value(QStringLiteral("rank")).toInt()), listed.value(QStringLiteral("rank")).toString());
        // "nums" must be the length of the list the rank refers to.
        QCOMPARE(panel.value(QStringLiteral("nums")).toInt(), entries.size());
    }

    // The points are the service's: a draw spends the prize's cost whether it wins or not, and
    // every reply that carries them (the next unread count's too) says what is left. A second
    // draw the rest does not cover is refused and costs nothing. Its own service, to start at 120.
    void memberPointsAreKeptAcrossReplies_data()
    {
        // Both costs leave less than a second draw needs: of 120 points 20 remain after the win
        // and 40 after the miss, against costs of 100 and 80.
        QTest::addColumn<QString>("prize");
        QTest::addColumn<int>("cost");
        QTest::addColumn<QString>("award");
        QTest::newRow("a win") << u"102"_s << 100 << u"运动腕带"_s;
        QTest::newRow("a miss") << u"201"_s << 80 << QString();
    }
    // Reads the points from three different replies before the draw and after it, then draws again
    // to see the refusal.
    void memberPointsAreKeptAcrossReplies()
    {
        QFETCH(QString, prize);
        QFETCH(int, cost);
        QFETCH(QString, award);
        QProcess fresh;
        const auto restore = freshService(fresh);
        QVERIFY(!m_baseUrl.isEmpty());
        // Some replies have "score" at the top, others inside "info"; the top one is used when
        // there is one. With neither the result is -1, which no expected value equals.
        const auto points = [this](const QString &func, const QList<QPair<QString, QString>> &fields = {}) {
            const QJsonObject reply = api(QList<QPair<QString, QString>>{{QStringLiteral("func"), func}} + fields);
            const QJsonValue top = reply.value(QStringLiteral("score"));
            return (top.isUndefined() ? reply.value(QStringLiteral("info")).toObject().value(QStringLiteral("score")) : top).toInt(-1);
        };
        // The sign-in, the unread counts and a profile save without any profile fields must all
        // show the same number. The comparison stops at the first that differs.
        const auto shownEverywhere = [&](int expected) {
            return login(QStringLiteral("demo"), QStringLiteral("123456")).value(QStringLiteral("info")).toObject()
                           .value(QStringLiteral("score")).toInt(-1) == expected
                && points(QStringLiteral("message_count")) == expected && points(QStringLiteral("update_userInfo")) == expected;
        };
        // Makes sure the service starts from the fixture's 120, on which the sums below are built.
        QVERIFY(shownEverywhere(120));
        const auto draw = [this, &prize] {
            return api({{QStringLiteral("func"), QStringLiteral("lottery")}, {QStringLiteral("prize_id"), prize}});
        };
        QCOMPARE(draw().value(QStringLiteral("score")).toInt(), 120 - cost);
        QVERIFY(shownEverywhere(120 - cost));
        const QJsonObject again = draw();
        QCOMPARE(again.value(QStringLiteral("msg")).toString(), QStringLiteral("积分不足"));
        // A refusal also carries the points, so the unchanged remainder can be read from the reply
        // itself.
        QCOMPARE(again.value(QStringLiteral("score")).toInt(), 120 - cost);
        // The draw leads the points history; the refusal is not in it.
        const QJsonArray records = pointsHistory();
        // A spending is recorded as a negative score: -100 for the win, -80 for the miss, which is
        // recorded too but with an empty award.
        QCOMPARE(records.first().toObject().value(QStringLiteral("score")).toInt(), -cost);
        QCOMPARE(records.first().toObject().value(QStringLiteral("award")).toString(), award);
        // With the fixture's newest in second place exactly one record was added, although two
        // draws were sent.
        QCOMPARE(records.at(1).toObject().value(QStringLiteral("id")).toInt(), 9); // the fixture's newest
    }

    // One answer to the daily quiz a day, paid when right: after it (a sign-out and in
    // between) the quiz has no question and a second answer is refused and pays nothing.
    // The right answer's points lead the points history.
    void quizIsAnsweredOnceADay_data()
    {
        // The points column is the total after the answer: 120 at the start and 5 more for the
        // right one.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("points");
        QTest::newRow("right") << u"C"_s << 125;
        QTest::newRow("wrong") << u"A"_s << 120;
    }
    // The first answer varies by row; the second is the right one in both, so that after a wrong
    // first answer a correct retry is also seen to pay nothing.
    void quizIsAnsweredOnceADay()
    {
        QFETCH(QString, answer);
        QFETCH(int, points);
        QProcess fresh;
        const auto restore = freshService(fresh);
        QVERIFY(!m_baseUrl.isEmpty());
        // Gives back the raw value, because an object (a question) has to be told from null (none
        // left); infoOf() would turn both into objects.
        const auto question = [this] {
            return api({{QStringLiteral("func"), QStringLiteral("day_answer")}}).value(QStringLiteral("info"));
        };
        const auto answered = [this](const QString &choice) {
            return api({{QStringLiteral("func"), QStringLiteral("answer")}, {QStringLiteral("id"), QStringLiteral("17")},
                        {QStringLiteral("answer"), choice}});
        };
        QVERIFY(question().isObject());
        const QJsonObject first = answered(answer);
        QCOMPARE(first.value(QStringLiteral("info")).toObject().value(QStringLiteral("score")).toInt(), points);
        QVERIFY(!login(QStringLiteral("demo"), QStringLiteral("123456")).isEmpty());
        // Stricter than a test for emptiness: a failed request gives undefined, which is not null,
        // and so cannot pass for an answered quiz.
        QVERIFY(question().isNull());
        const QJsonObject second = answered(u"C"_s);
        // A refusal has no "info", where the first answer's points were. What the member has left
        // is therefore asked through the unread counts below.
        QVERIFY(!second.contains(QStringLiteral("info")));
        QCOMPARE(second.value(QStringLiteral("code")).toInt(-1), 0);
        QVERIFY(!second.value(QStringLiteral("msg")).toString().isEmpty());
        QCOMPARE(api({{QStringLiteral("func"), QStringLiteral("message_count")}})
                     .value(QStringLiteral("info")).toObject().value(QStringLiteral("score")).toInt(),
                 points);
        const QJsonObject newest = pointsHistory().first().toObject();
        // Separates the rows by their total: 125 must have put a record of 5 points on top of the
        // history, while 120 must have left the fixture's record there.
        if (points > 120) {
            QCOMPARE(newest.value(QStringLiteral("score")).toInt(), 5);
            QCOMPARE(newest.value(QStringLiteral("desc")).toString(), QStringLiteral("答对每日一题"));
            QVERIFY(std::abs(newest.value(QStringLiteral("record_time")).toInteger() - QDateTime::currentSecsSinceEpoch()) < 60);
        } else {
            QCOMPARE(newest.value(QStringLiteral("id")).toInt(), 9); // the fixture's newest
        }
    }

    // Reading a kind of messages keeps it read: the unread counts say 0 for it from then on,
    // after a sign-out and in too.
    void messageReadsAreKept()
    {
        QProcess fresh;
        const auto restore = freshService(fresh);
        QVERIFY(!m_baseUrl.isEmpty());
        // The order is system, comments, likes, the same as in kinds below, since one index is
        // used for both lists. A missing count reads as -1 and cannot pass for read.
        const auto counts = [this] {
            const QJsonObject info = api({{QStringLiteral("func"), QStringLiteral("message_count")}}).value(QStringLiteral("info")).toObject();
            return QList<int>{info.value(QStringLiteral("sys_count")).toInt(-1), info.value(QStringLiteral("comm_count")).toInt(-1),
                              info.value(QStringLiteral("praise_count")).toInt(-1)};
        };
        // The fixture's starting counts, each above 0, so that each change to 0 can be seen. They
        // are asked for twice in a row, which must not mark anything as read.
        QCOMPARE(counts(), (QList<int>{2, 1, 3}));
        QList<int> expected = counts();
        const QStringList kinds{QStringLiteral("message1"), QStringLiteral("message2"), QStringLiteral("message3")};
        // Asking for a kind's first page is what reads it. The counts go from 2, 1, 3 to 0, 1, 3,
        // then 0, 0, 3 and 0, 0, 0, so a request that cleared another kind as well would be
        // noticed.
        for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
            QVERIFY(!api({{QStringLiteral("func"), kinds.at(kind)}, {QStringLiteral("next"), QStringLiteral("0")}}).isEmpty());
            expected[kind] = 0;
            QCOMPARE(counts(), expected);
        }
        // Signing in again must not bring the fixture's counts back.
        QVERIFY(!login(QStringLiteral("demo"), QStringLiteral("123456")).isEmpty());
        QCOMPARE(counts(), (QList<int>{0, 0, 0}));
    }

    // The sport history's day and month and the member's own 7-day bars are the member's
    // days: today as home has it, before an upload and after; a day from before the run alike
    // in all three. Another member's bars are not the member's.
    void historyIsTheMembersDays()
    {
        QProcess fresh;
        const auto restore = freshService(fresh);
        QVERIFY(!m_baseUrl.isEmpty());
        // The fresh service was given no zone, so this machine's local day is its day too.
        const QDate today = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()).date();
        const auto key = [](const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); };
        // The day's total is text in this reply and a number in the month's map, hence the two
        // ways of reading it.
        const auto dayPace = [&](const QDate &date) {
            return infoOf({{QStringLiteral("func"), QStringLiteral("calendar_day")}, {QStringLiteral("day"), key(date)}})
                .value(QStringLiteral("pace")).toString().toInt();
        };
        // The month's map is keyed by full dates; a day not in it gives -1 and is not mistaken for
        // a day without steps.
        const auto monthPace = [&](const QDate &date) {
            return infoOf({{QStringLiteral("func"), QStringLiteral("calendar_month")},
                           {QStringLiteral("month"), date.toString(QStringLiteral("yyyy-MM"))}})
                .value(QStringLiteral("days")).toObject().value(key(date)).toInt(-1);
        };
        // The reply is itself a map from date to steps for the member named in check_id.
        const auto bars = [&](const QString &member) {
            return infoOf({{QStringLiteral("func"), QStringLiteral("every_day_pace")}, {QStringLiteral("type"), QStringLiteral("1")},
                           {QStringLiteral("check_id"), member}});
        };
        // The first round sees the fixture's 4520 and the second uploads 2500 + 3500 = 6000. All
        // four views are asked in both rounds, so one that kept the old figure would be caught.
        for (const int expected : {4520, 6000}) {
            if (expected == 6000)
                QVERIFY(upload(QStringLiteral(R"({"%1":{"ds":"ZRT-370D9C01BAD9","hours":{"0800":2500,"1230":3500}}})").arg(key(today))));
            QCOMPARE(infoOf({{QStringLiteral("func"), QStringLiteral("summary_day")}}).value(key(today)).toObject()
                         .value(QStringLiteral("pace")).toInt(), expected);
            QCOMPARE(dayPace(today), expected);
            QCOMPARE(monthPace(today), expected);
            QCOMPARE(bars(QStringLiteral("10001")).value(key(today)).toInt(), expected);
        }
        // The day's detail has the hours as they were uploaded, not a distribution made up from
        // the total.
        QCOMPARE(infoOf({{QStringLiteral("func"), QStringLiteral("calendar_day")}, {QStringLiteral("day"), key(today)}})
                     .value(QStringLiteral("hours")).toObject(),
                 (QJsonObject{{QStringLiteral("0800"), 2500}, {QStringLiteral("1230"), 3500}}));
        const QJsonObject own = bars(QStringLiteral("10001"));
        QCOMPARE(own.size(), 7);
        QCOMPARE(own.value(key(today.addDays(-1))).toInt(), 8130);
        // Five days back lies outside the three days the summary covers but inside the seven bars,
        // so the figure has to come from the history itself.
        const QDate before = today.addDays(-5);
        // Without this, three views that all read as 0 would agree.
        QVERIFY(dayPace(before) > 0);
        QCOMPARE(monthPace(before), dayPace(before));
        QCOMPARE(own.value(key(before)).toInt(), dayPace(before));
        QVERIFY(bars(QStringLiteral("20001")) != own);
    }

    // The member's organisation, or group, stands in a ranking once: at the place its header
    // gives.
    void ownEntryIsListedOnce_data()
    {
        // An empty field means that the func is sent alone, which is how four of the rankings are
        // asked for.
        QTest::addColumn<QString>("func");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("national organisations") << u"match_rank_new1"_s << u"type"_s << u"5"_s;
        QTest::newRow("the industry's organisations") << u"match_rank_new1"_s << u"type"_s << u"4"_s;
        QTest::newRow("organisations") << u"match_rank4"_s << QString() << QString();
        QTest::newRow("organisations, all") << u"match_rank5"_s << QString() << QString();
        QTest::newRow("groups") << u"match_rank1"_s << QString() << QString();
        QTest::newRow("team attainment") << u"match_rank_new3"_s << u"way"_s << u"0"_s;
        QTest::newRow("team mileage") << u"match_rank_new3"_s << u"way"_s << u"1"_s;
    }
    // Looks for the header's own name throughout the list and notes each place it is found at.
    void ownEntryIsListedOnce()
    {
        QFETCH(QString, func);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QList<QPair<QString, QString>> fields{{QStringLiteral("func"), func}};
        if (!field.isEmpty())
            fields.append({field, value});
        const QJsonObject info = infoOf(fields);
        const QJsonObject me = info.value(QStringLiteral("me")).toObject();
        QList<int> places;
        const QJsonArray list = info.value(QStringLiteral("list")).toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Places count from 1, as ranks do.
            if (list.at(i).toObject().value(QStringLiteral("name")) == me.value(QStringLiteral("name")))
                places.append(int(i + 1));
        }
        // Comparing lists checks the number and the place at once. With rank "3" only {3} passes:
        // an absent entry gives {} and one listed twice something like {3, 7}.
        QCOMPARE(places, QList<int>{me.value(QStringLiteral("rank")).toString().toInt()});
    }

    // The group's members ranking lists the member's group alone; the organisation's lists
    // every group of it.
    void groupRankingListsItsGroup()
    {
        // The group's name comes from the sign-in, so the test does not depend on how the fixture
        // spells it.
        const QString group = login(QStringLiteral("demo"), QStringLiteral("123456")).value(QStringLiteral("info")).toObject()
                                  .value(QStringLiteral("group_name")).toString();
        const auto groupsOf = [this](const QString &func) {
            QSet<QString> groups;
            for (const QJsonValue &entry : infoOf({{QStringLiteral("func"), func}}).value(QStringLiteral("list")).toArray())
                groups.insert(entry.toObject().value(QStringLiteral("group_name")).toString());
            return groups;
        };
        // Comparing sets demands entries from this group and from no other; an empty list gives an
        // empty set and fails as well.
        QCOMPARE(groupsOf(u"match_rank6"_s), QSet<QString>{group});
        QVERIFY(groupsOf(u"match_rank0"_s).size() > 1);
    }

    // A like, and taking it back, shows on the feed, the poster's page and the post's detail
    // after, the post reopened included.
    void likesAreKept()
    {
        QProcess fresh;
        const auto restore = freshService(fresh);
        QVERIFY(!m_baseUrl.isEmpty());
        const QString fid = QStringLiteral("302"); // the sample member's own post, liked by nobody
        // The same post is asked for in three ways, each a field list that postIn() can use as it
        // stands.
        const QList<QList<QPair<QString, QString>>> views{
            {{QStringLiteral("func"), QStringLiteral("feed_list")}, {QStringLiteral("next"), QStringLiteral("0")}},
            {{QStringLiteral("func"), QStringLiteral("feed_list")}, {QStringLiteral("next"), QStringLiteral("0")},
             {QStringLiteral("see_uid"), QStringLiteral("10001")}},
            {{QStringLiteral("func"), QStringLiteral("feed_detail ")}, {QStringLiteral("fid"), fid}}};
        // Each tuple is the type sent, then the "me" and the like count expected after. Type 0
        // likes and type 1 takes the like back, so the order matters: the second step starts from
        // the count of 1 the first one left.
        for (const auto &[type, me, count] : {std::tuple{"0", "1", "1"}, std::tuple{"1", "0", "0"}}) {
            const QJsonObject praised = api({{QStringLiteral("func"), QStringLiteral("feed_praise")},
                                             {QStringLiteral("fid"), fid}, {QStringLiteral("type"), QLatin1String(type)}});
            QCOMPARE(praised.value(QStringLiteral("code")).toInt(), 1);
            for (const auto &view : views) {
                // Each view is requested anew after each step, so the values are what the service
                // kept and not an echo of the like's reply.
                const QJsonObject post = postIn(view, fid);
                QCOMPARE(post.value(QStringLiteral("me")).toString(), QLatin1String(me));
                QCOMPARE(post.value(QStringLiteral("praise_count")).toString(), QLatin1String(count));
            }
        }
    }

    // A comment the member sends is on the post's comment list after, first, under the
    // member's name, and counted on the feed, the detail and the poster's page; a reply
    // names whom it answers. A post no page holds takes no comment.
    void commentsAreKept()
    {
        QProcess fresh;
        const auto restore = freshService(fresh);
        QVERIFY(!m_baseUrl.isEmpty());
        const QString fid = QStringLiteral("301"); // 李四's, with two comments
        // The middle view is the page of the post's author, 10002, not the sample member's.
        const QList<QList<QPair<QString, QString>>> views{
            {{QStringLiteral("func"), QStringLiteral("feed_list")}, {QStringLiteral("next"), QStringLiteral("0")}},
            {{QStringLiteral("func"), QStringLiteral("feed_list")}, {QStringLiteral("next"), QStringLiteral("0")},
             {QStringLiteral("see_uid"), QStringLiteral("10002")}},
            {{QStringLiteral("func"), QStringLiteral("feed_detail ")}, {QStringLiteral("fid"), fid}}};
        const qsizetype before = commentsOf(fid).size();
        // A fixed starting count makes sure that the fixture's comments are there, so the new ones
        // are seen to be added in front of something.
        QCOMPARE(before, 2);
        // An empty at_user is a plain comment; an id there makes it a reply to that member.
        const auto send = [this, fid](const QString &text, const QString &atUser) {
            return api({{QStringLiteral("func"), QStringLiteral("feed_comment")}, {QStringLiteral("fid"), fid},
                        {QStringLiteral("params"), QStringLiteral("0")}, {QStringLiteral("comment"), text},
                        {QStringLiteral("at_user"), atUser}})
                .value(QStringLiteral("code"))
                .toInt(-1);
        };
        // Mixes Chinese, an emoji, spaces and digits, so the text has to survive the form encoding
        // in both directions.
        QCOMPARE(send(QStringLiteral("好看👍 nice 123"), QString()), 1);
        QCOMPARE(send(QStringLiteral("同去"), QStringLiteral("10003")), 1);
        const QJsonArray comments = commentsOf(fid);
        QCOMPARE(comments.size(), before + 2);
        // The newest is first: the reply sent second is at index 0, the plain comment at 1, and
        // the fixture's two follow.
        const QJsonObject reply = comments.at(0).toObject();
        const QJsonObject first = comments.at(1).toObject();
        QCOMPARE(first.value(QStringLiteral("content")).toString(), QStringLiteral("好看👍 nice 123"));
        QCOMPARE(first.value(QStringLiteral("user_id")).toInt(), 10001);
        QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("演示用户"));
        // 0 stands for nobody addressed; the default of -1 keeps a missing field from passing for
        // it.
        QCOMPARE(first.value(QStringLiteral("at_user_id")).toInt(-1), 0);
        QVERIFY(std::abs(first.value(QStringLiteral("time")).toInteger() - QDateTime::currentSecsSinceEpoch()) < 60);
        QCOMPARE(reply.value(QStringLiteral("at_user_id")).toInt(), 10003);
        // Only the id 10003 was sent, so the name is one the service looked up.
        QCOMPARE(reply.value(QStringLiteral("at_user")).toString(), QStringLiteral("王五"));
        for (const auto &view : views)
            QCOMPARE(postIn(view, fid).value(QStringLiteral("comment_count")).toInt(), int(before + 2));
        // Another post's comments are its own.
        QCOMPARE(commentsOf(QStringLiteral("302")).size(), 0);
        // The refusal is checked twice: by its code, and by the list of the unknown post staying
        // empty.
        const QJsonObject refused = api({{QStringLiteral("func"), QStringLiteral("feed_comment")}, {QStringLiteral("fid"), QStringLiteral("999")},
                                         {QStringLiteral("comment"), QStringLiteral("x")}});
        QCOMPARE(refused.value(QStringLiteral("code")).toInt(-1), 0);
        QVERIFY(commentsOf(QStringLiteral("999")).isEmpty());
    }

    // A new post of the member is on top of the feed and of the member's page after, signed
    // by the member, with its picture served where it says (and its large form); every post
    // on the member's page is signed so. The member deletes their own posts, and only those.
    void ownPostsAreKept()
    {
        QProcess fresh;
        const auto restore = freshService(fresh);
        QVERIFY(!m_baseUrl.isEmpty());
        // The space after the last escape ends it; a hex escape takes in as many hex digits as
        // follow, and the "a" behind the space is one.
        const QByteArray photo("\xff\xd8\xff\xe0 a photo's bytes");
        const QJsonObject sent = apiMultipart({{QStringLiteral("func"), QStringLiteral("feed")}, {QStringLiteral("content"), QStringLiteral("新的一天 🚶")},
                                               {QStringLiteral("params"), QString()}},
                                              QStringLiteral("image"), photo);
        QCOMPARE(sent.value(QStringLiteral("code")).toInt(), 1);
        const QJsonObject own = infoOf({{QStringLiteral("func"), QStringLiteral("feed_list")}, {QStringLiteral("next"), QStringLiteral("0")},
                                        {QStringLiteral("see_uid"), QStringLiteral("10001")}});
        QCOMPARE(own.value(QStringLiteral("uinfo")).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("演示用户"));
        const QJsonArray ownPosts = own.value(QStringLiteral("list")).toArray();
        // The new post and at least one from the fixture, so the name check below covers posts the
        // service did not just create.
        QVERIFY(ownPosts.size() >= 2);
        for (const QJsonValue &post : ownPosts)
            QCOMPARE(post.toObject().value(QStringLiteral("name")).toString(), QStringLiteral("演示用户"));
        const QJsonObject posted = feedPosts().first();
        // The whole object is compared, so the feed and the member's page cannot differ in a
        // single field of the new post.
        QCOMPARE(ownPosts.first().toObject(), posted);
        QCOMPARE(posted.value(QStringLiteral("content")).toString(), QStringLiteral("新的一天 🚶"));
        QCOMPARE(posted.value(QStringLiteral("uid")).toInt(), 10001);
        QCOMPARE(posted.value(QStringLiteral("comment_count")).toInt(-1), 0);
        const QString picture = posted.value(QStringLiteral("f_img")).toString();
        QVERIFY(picture.endsWith(QLatin1String(".jpg")));
        // The large form has "x2" before the extension: p.jpg becomes px2.jpg. replace() works in
        // place, so it is given a copy. Both addresses must return the uploaded bytes unchanged.
        for (const QString &path : {picture, QString(picture).replace(QStringLiteral(".jpg"), QStringLiteral("x2.jpg"))}) {
            const auto [status, served] = fetch(QNetworkRequest(QUrl(m_baseUrl + QStringLiteral("/zrt_img/") + path)));
            QCOMPARE(status, 200);
            QCOMPARE(served, photo);
        }

        const QString fid = posted.value(QStringLiteral("fid")).toVariant().toString();
        const auto remove = [this](const QString &id) {
            return api({{QStringLiteral("func"), QStringLiteral("feed_del")}, {QStringLiteral("fid"), id}}).value(QStringLiteral("code")).toInt(-1);
        };
        // Tried before the member's own deletion; the last checks then confirm that 301 is still
        // in the feed.
        QCOMPARE(remove(QStringLiteral("301")), 0); // 李四's
        QCOMPARE(remove(fid), 1);
        const QList<QJsonObject> left = feedPosts();
        // The feed is read afresh after both requests, so it shows the effect and not just the
        // reply codes.
        QVERIFY(std::none_of(left.begin(), left.end(), [&](const QJsonObject &p) { return p.value(QStringLiteral("fid")).toVariant().toString() == fid; }));
        QVERIFY(std::any_of(left.begin(), left.end(), [](const QJsonObject &p) { return p.value(QStringLiteral("fid")).toInt() == 301; }));
        QVERIFY(infoOf({{QStringLiteral("func"), QStringLiteral("feed_detail ")}, {QStringLiteral("fid"), fid}}).value(QStringLiteral("list")).isArray());
    }

    // A like of a row of today's ranking is on that list after, however often it is asked for,
    // and on that list only.
    void rankingLikesAreKept()
    {
        QProcess fresh;
        const auto restore = freshService(fresh);
        QVERIFY(!m_baseUrl.isEmpty());
        constexpr int kLiked = 30002; // 杨涛: 9 likes in the group's list, not liked yet
        // Gives the liked member's row in the named list, or an empty object when they are not in
        // it.
        const auto row = [this](const QString &list) {
            const QJsonArray rows = api({{QStringLiteral("func"), list}}).value(QStringLiteral("info")).toArray();
            const auto found = std::find_if(rows.begin(), rows.end(), [](const QJsonValue &r) {
                return r.toObject().value(QStringLiteral("user_id")).toInt() == kLiked;
            });
            return found == rows.end() ? QJsonObject() : found->toObject();
        };
        const QJsonObject before = row(QStringLiteral("today_group_rank"));
        QCOMPARE(before.value(QStringLiteral("is_praise")).toInt(-1), 0);
        // The count is taken from the list, and the check is for one more than that, so the exact
        // figure in the fixture does not matter.
        const int count = before.value(QStringLiteral("praise_count")).toInt();
        const QJsonObject organisation = row(QStringLiteral("today_comp_rank"));
        // The member is in both lists. Were this row empty, the comparison at the end would be of
        // two empty objects and prove nothing.
        QVERIFY(!organisation.isEmpty());
        const QJsonObject liked = api({{QStringLiteral("func"), QStringLiteral("rank_praise")}, {QStringLiteral("p_uid"), QString::number(kLiked)},
                                       {QStringLiteral("params"), QString()}, {QStringLiteral("p_type"), QStringLiteral("1")}});
        QCOMPARE(liked.value(QStringLiteral("code")).toInt(), 1);
        // Asked twice because reading the list must neither count the like again nor lose it.
        for (int asked = 0; asked < 2; ++asked) {
            const QJsonObject after = row(QStringLiteral("today_group_rank"));
            QCOMPARE(after.value(QStringLiteral("is_praise")).toInt(), 1);
            QCOMPARE(after.value(QStringLiteral("praise_count")).toInt(), count + 1);
        }
        // The complete row is compared with the one from before the like, so no other field may
        // have changed either.
        QCOMPARE(row(QStringLiteral("today_comp_rank")), organisation);
    }

    // A personal page is the member asked: their posts only, under their own name.
    void personalPageIsTheMemberAsked_data()
    {
        // The last row has no posts: an empty name and an empty list are the expected answer, not
        // an error.
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("posted");
        QTest::newRow("李四") << "10002" << "李四" << true;
        QTest::newRow("王五") << "10003" << "王五" << true;
        QTest::newRow("the sample member: the profile's name") << "10001" << "演示用户" << true;
        QTest::newRow("a member who never posted") << "99999" << "" << false;
    }
    // Checks the header's name, whether there are posts, and that each post on the page belongs to
    // the member asked for.
    void personalPageIsTheMemberAsked()
    {
        QFETCH(QString, uid);
        QFETCH(QString, name);
        QFETCH(bool, posted);
        const QJsonObject info = api({{QStringLiteral("func"), QStringLiteral("feed_list")}, {QStringLiteral("next"), QStringLiteral("0")},
                                      {QStringLiteral("see_uid"), uid}})
                                     .value(QStringLiteral("info")).toObject();
        QCOMPARE(info.value(QStringLiteral("uinfo")).toObject().value(QStringLiteral("name")).toString(), name);
        const QJsonArray posts = info.value(QStringLiteral("list")).toArray();
        QCOMPARE(!posts.isEmpty(), posted);
        for (const QJsonValue &post : posts)
            QCOMPARE(post.toObject().value(QStringLiteral("uid")).toVariant().toString(), uid);
    }

    // What a save sends is the member's from then on: the save's reply, the next sign-in and
    // the goal of the day's configuration say it, and the avatar is served where it says.
    void profileSaveIsKept()
    {
        QProcess fresh;
        const auto restore = freshService(fresh);
        QVERIFY(!m_baseUrl.isEmpty());
        // One list serves as the request and as the expectation. The values come back as text, so
        // "70.5" must return exactly as sent.
        const QList<QPair<QString, QString>> saved{{QStringLiteral("nickname"), QStringLiteral("走走")},
                                                   {QStringLiteral("birthday"), QStringLiteral("1985-05-05")},
                                                   {QStringLiteral("height"), QStringLiteral("180")},
                                                   {QStringLiteral("weight"), QStringLiteral("70.5")}};
        const QByteArray avatar("\xff\xd8\xff\xe0 a picture's bytes");
        const QJsonObject savedInfo =
            apiMultipart(QList<QPair<QString, QString>>{{QStringLiteral("func"), QStringLiteral("update_userInfo")}} + saved,
                         QStringLiteral("photo"), avatar)
                .value(QStringLiteral("info"))
                .toObject();
        // A new sign-in shows whether the save was kept, as the save's own reply could merely
        // repeat what it was sent.
        const QJsonObject signedIn = login(QStringLiteral("demo"), QStringLiteral("123456")).value(QStringLiteral("info")).toObject();
        for (const QJsonObject &info : {savedInfo, signedIn}) {
            for (const auto &[name, value] : saved)
                QCOMPARE(info.value(name).toString(), value);
        }
        // The icon is a name below /zrt_img/, and both replies must give the same one before it is
        // fetched.
        const QString icon = signedIn.value(QStringLiteral("icon")).toString();
        QCOMPARE(savedInfo.value(QStringLiteral("icon")).toString(), icon);
        const auto [status, served] = fetch(QNetworkRequest(QUrl(m_baseUrl + QStringLiteral("/zrt_img/") + icon)));
        QCOMPARE(status, 200);
        QCOMPARE(served, avatar);
        const QJsonObject config = api({{QStringLiteral("func"), QStringLiteral("default_config")}});
        // The two defaults differ on purpose to the comparison: if both goals were missing, -1
        // against -2 would still fail.
        QCOMPARE(config.value(QStringLiteral("info")).toObject().value(QStringLiteral("goal")).toInt(-1),
                 signedIn.value(QStringLiteral("goal")).toInt(-2));
    }

    // The member's own row in the group's and the organisation's rankings and the home
    // screen all say the day's summary, before an upload and after, and the lists place the
    // member by those steps, in a zone whose day is not UTC+8's.
    void todaysStepsAgreeBeforeAndAfterAnUpload()
    {
        QProcess fresh;
        // Running the service on a day other than UTC+8's makes a mix-up of the two calendars
        // visible; where they coincide either would give the same key.
        const QByteArray zone = zoneOffTheServiceDay(QDateTime::currentSecsSinceEpoch());
        const auto restore = freshService(fresh, zone);
        QVERIFY(!m_baseUrl.isEmpty());
        // The day in the service's zone, which need not be this machine's; the upload has to name
        // it for the steps to count as today's.
        const QString today = dayIn(zone, QDateTime::currentSecsSinceEpoch());
        // Returns the raw value because the callers differ: the lists are arrays, the summary, the
        // panel and the own row objects.
        const auto info = [this](const QString &func, const QString &type = {}) {
            QList<QPair<QString, QString>> fields{{QStringLiteral("func"), func}};
            if (!type.isEmpty())
                fields.append({QStringLiteral("type"), type});
            return api(fields).value(QStringLiteral("info"));
        };
        const QString paces = QStringLiteral(R"({"%1":{"ds":"ZRT-370D9C01BAD9","hours":{"0800":2500,"1230":3500}}})").arg(today);
        // The first round checks the fixture's 4520, the second the uploaded 2500 + 3500 = 6000.
        // The higher total may move the member, so the rank is worked out anew from the list in
        // each round.
        for (const int expected : {4520, 6000}) {
            if (expected == 6000)
                QVERIFY(upload(paces));
            QCOMPARE(info(QStringLiteral("summary_day")).toObject().value(today).toObject().value(QStringLiteral("pace")).toInt(), expected);
            const QJsonObject panel = info(QStringLiteral("today_rank")).toObject();
            for (const auto &[list, type, half] : {std::tuple{"today_group_rank", "1", "group"}, std::tuple{"today_comp_rank", "2", "comp"}}) {
                const QJsonArray entries = info(QLatin1String(list)).toArray();
                int rank = 0;
                // Starts at the largest value so that the first row passes; after that no row may
                // have more steps than the one above it.
                qint64 previous = std::numeric_limits<qint64>::max();
                for (qsizetype i = 0; i < entries.size(); ++i) {
                    const QJsonObject entry = entries.at(i).toObject();
                    // The rank is the position in the list, so members with equal steps still have
                    // different ranks.
                    QCOMPARE(entry.value(QStringLiteral("rank")).toString().toInt(), int(i + 1));
                    QVERIFY(entry.value(QStringLiteral("pace")).toInteger() <= previous);
                    previous = entry.value(QStringLiteral("pace")).toInteger();
                    if (entry.value(QStringLiteral("user_id")).toInt() == 10001) {
                        QCOMPARE(entry.value(QStringLiteral("pace")).toInt(), expected);
                        rank = int(i + 1);
                    }
                }
                // 0 means the member was not met in the list; without this check the steps inside
                // the loop might never have been compared.
                QVERIFY(rank > 0);
                // The own row has its rank as text and the panel as a number, and both must equal
                // the position found in the list.
                const QJsonObject own = info(QStringLiteral("today_self_rank"), QLatin1String(type)).toObject();
                QCOMPARE(own.value(QStringLiteral("pace")).toInt(), expected);
                QCOMPARE(own.value(QStringLiteral("rank")).toString().toInt(), rank);
                QCOMPARE(panel.value(QLatin1String(half)).toObject().value(QStringLiteral("pace")).toInt(), expected);
                QCOMPARE(panel.value(QLatin1String(half)).toObject().value(QStringLiteral("rank")).toInt(), rank);
            }
        }
    }

    // The summary answers each day as last uploaded (its tag and hours), an upload is booked
    // under the day it names, and yesterday's upload stays when today's comes.
    void daysAreKeptAsUploaded()
    {
        QProcess fresh;
        // Read once, so that today, yesterday and the day before are all derived from the same
        // moment.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QByteArray zone = zoneOffTheServiceDay(now);
        const auto restore = freshService(fresh, zone);
        QVERIFY(!m_baseUrl.isEmpty());
        const QString today = dayIn(zone, now);
        const QString yesterday = dayIn(zone, now, 1);
        const QJsonObject bandHours{{QStringLiteral("0800"), 3000}, {QStringLiteral("2000"), 1466}};
        // 3000 + 1466 = 4466 steps from another device tag. It is sent before today's uploads,
        // which must leave it as it is.
        QVERIFY(upload(QStringLiteral(R"({"%1":{"ds":"VX-A1B2C3","hours":{"0800":3000,"2000":1466}}})").arg(yesterday)));
        QVERIFY(upload(QStringLiteral(R"({"%1":{"ds":"ZRT-370D9C01BAD9","hours":{"0900":120}}})").arg(today)));
        // The second upload for the same day repeats 0900 and adds 0930. Since a day is replaced
        // and not added to, the total is 120 + 11 = 131, not 251.
        QVERIFY(upload(QStringLiteral(R"({"%1":{"ds":"ZRT-370D9C01BAD9","hours":{"0900":120,"0930":11}}})").arg(today)));

        const QJsonObject days = api({{QStringLiteral("func"), QStringLiteral("summary_day")}}).value(QStringLiteral("info")).toObject();
        // The keys are sorted by date and there are three: uploading yesterday and today adds no
        // day to the summary and drops none.
        QCOMPARE(days.keys(), (QStringList{dayIn(zone, now, 2), yesterday, today}));
        const QJsonObject band = days.value(yesterday).toObject();
        QCOMPARE(band.value(QStringLiteral("ds")).toString(), QStringLiteral("VX-A1B2C3"));
        QCOMPARE(band.value(QStringLiteral("hours")).toObject(), bandHours);
        // The total is not part of the upload; the service has to sum the hours.
        QCOMPARE(band.value(QStringLiteral("pace")).toInt(), 4466);
        QVERIFY(std::abs(band.value(QStringLiteral("upload_time")).toInteger() - now) < 60);
        const QJsonObject phone = days.value(today).toObject();
        QCOMPARE(phone.value(QStringLiteral("ds")).toString(), QStringLiteral("ZRT-370D9C01BAD9"));
        QCOMPARE(phone.value(QStringLiteral("hours")).toObject(),
                 (QJsonObject{{QStringLiteral("0900"), 120}, {QStringLiteral("0930"), 11}}));
        QCOMPARE(phone.value(QStringLiteral("pace")).toInt(), 131);
        // The day before keeps its starting figure from the fixture.
        QCOMPARE(days.value(dayIn(zone, now, 2)).toObject().value(QStringLiteral("pace")).toInt(), 11050);
    }

    // Covers the requests behind the Me tab: unbinding a device, the two update checks, which must
    // agree, and the help page's questions.
    void meTabAndHelpAreServed()
    {
        const QJsonObject unbound = api({{QStringLiteral("func"), QStringLiteral("unbind_device")},
                                         {QStringLiteral("code"), QStringLiteral("A1B2C3")}});
        QCOMPARE(unbound.value(QStringLiteral("code")).toInt(), 1);
        // The update record names a build newer than the app's, so About offers it.
        QNetworkRequest recordRequest(QUrl(m_baseUrl + QStringLiteral("/check_version.php")));
        recordRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        // This reply comes from an address of its own with a form body, not from the API endpoint,
        // so api() cannot be used.
        const auto [recordStatus, recordBody] = fetch(recordRequest, "device_type=iOS");
        QCOMPARE(recordStatus, 200);
        const QJsonObject record = QJsonDocument::fromJson(recordBody).object();
        QCOMPARE(record.value(QStringLiteral("rule")).toInt(), 1);
        // The key is spelled "lastest_version" in the reply; written otherwise it would read as
        // empty and fail the next check.
        const QString newest = record.value(QStringLiteral("info")).toObject().value(QStringLiteral("lastest_version")).toString();
        QVERIFY(!newest.isEmpty());
        // The Me tab's update check knows the same newest version, and where to get it.
        const QJsonObject check = infoOf({{QStringLiteral("func"), QStringLiteral("check")}, {QStringLiteral("type"), QStringLiteral("1")}});
        QCOMPARE(check.value(QStringLiteral("version")).toString(), newest);
        QCOMPARE(check.value(QStringLiteral("url")).toString(),
                 record.value(QStringLiteral("info")).toObject().value(QStringLiteral("update_url")).toString());
        // A plain JSON file fetched with GET; its sections stand directly under "info" as an
        // array.
        const auto [faqStatus, faq] = fetch(QNetworkRequest(QUrl(m_baseUrl + QStringLiteral("/public/data/faq_ios.json"))));
        QCOMPARE(faqStatus, 200);
        const QJsonArray sections = QJsonDocument::fromJson(faq).object().value(QStringLiteral("info")).toArray();
        QVERIFY(sections.size() >= 3);
        QVERIFY(!sections.first().toObject().value(QStringLiteral("content")).toArray().isEmpty());
    }

    // Uses fixed dates in the past, which no test uploads to, so the shared service is enough.
    void historyRepliesAnswerForTheDayOrMonthAsked()
    {
        // Does what infoOf() does for one field, but without looking at the status: a reply that
        // is no JSON gives an empty object.
        const auto ask = [this](const QString &func, const QString &field, const QString &value) {
            QUrlQuery form;
            form.addQueryItem(QStringLiteral("func"), func);
            form.addQueryItem(field, value);
            QNetworkRequest request(QUrl(m_baseUrl + QLatin1String(TestService::kEndpointPath)));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
            return QJsonDocument::fromJson(fetch(request, form.query(QUrl::FullyEncoded).toUtf8()).second)
                .object()
                .value(QStringLiteral("info"))
                .toObject();
        };
        const QJsonObject day = ask(QStringLiteral("calendar_day"), QStringLiteral("day"), QStringLiteral("2024-02-10"));
        const QJsonObject hours = day.value(QStringLiteral("hours")).toObject();
        // Enough hours for the sum below to mean something; an empty map would add up to 0.
        QVERIFY(hours.size() > 10);
        qint64 sum = 0;
        for (const QJsonValue &steps : hours)
            sum += steps.toInteger();
        // The total is text and must equal the sum of the hours, which are numbers.
        QCOMPARE(day.value(QStringLiteral("pace")).toString(), QString::number(sum));
        QVERIFY(day.value(QStringLiteral("ds")).toString().startsWith(QStringLiteral("ZRT")));
        // Another day has other steps.
        const QJsonObject next = ask(QStringLiteral("calendar_day"), QStringLiteral("day"), QStringLiteral("2024-02-11"));
        // Shows that the answer depends on the date asked for and is not one fixed day.
        QVERIFY(next.value(QStringLiteral("pace")) != day.value(QStringLiteral("pace")));

        // A leap February: its 29 days, keyed by date.
        const QJsonObject month = ask(QStringLiteral("calendar_month"), QStringLiteral("month"), QStringLiteral("2024-02"));
        // Sorted keys put the first and last day at the ends; with the count of 29 between them
        // that leaves no room for a missing or foreign day.
        const QStringList keys = month.value(QStringLiteral("days")).toObject().keys();
        QCOMPARE(keys.size(), 29);
        QCOMPARE(keys.first(), QStringLiteral("2024-02-01"));
        QCOMPARE(keys.last(), QStringLiteral("2024-02-29"));
        // A month still to come has no steps yet.
        QVERIFY(ask(QStringLiteral("calendar_month"), QStringLiteral("month"), QStringLiteral("2999-01"))
                    .value(QStringLiteral("days")).toObject().isEmpty());
    }

    // The page must be served as HTML and hold its Chinese title, which also shows that the body
    // is valid UTF-8 at that place.
    void privacyPageIsAPage()
    {
        const auto [status, body] = fetch(QNetworkRequest(QUrl(m_baseUrl + QStringLiteral("/service.html"))));
        QCOMPARE(status, 200);
        const QString page = QString::fromUtf8(body);
        QVERIFY(page.contains(QStringLiteral("<html")));
        QVERIFY(page.contains(QStringLiteral("用户隐私协议")));
    }
};

// The class has Q_OBJECT inside a .cpp, so the .moc include below is needed: it brings in the
// generated meta-object code through which Qt Test finds the slots.
KORVANE_TEST_GUILESS_MAIN(TestDevService)
#include "tst_devservice.moc"
