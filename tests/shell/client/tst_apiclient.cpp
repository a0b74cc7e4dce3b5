/*
 * Tests the app's HTTP client end to end, mostly through the one APIClient shared by the whole
 * program, against servers on the loopback address. A test sets a reply under a func name or a
 * path, sends a request, and looks at the request the service saw and at the callbacks, which are
 * counted in an Outcome. init() signs the member out and clears the recorded requests, as both
 * outlive a test. Tests about timeouts move a manual clock instead of waiting. The program also
 * starts itself as a child to check quitting in the middle of a request.
 */
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/formencoder.h"
#include "shell/client/jsonrequestoperation.h"
#include "shell/models/userinfo.h"
#include "support/begunrequests.h"
#include "support/loopbackserver.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include "support/manualclock.h"
#include "platform/backgroundwork.h"
#include "platform/web/webaccess.h"
#include "platform/plist/propertylist.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// At file scope because a Qt message handler is a plain function pointer and can't carry captured
// state.
QStringList s_messages;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    s_messages.append(text);
}

const QString kEndpoint = QString::fromLatin1(TestService::kEndpointPath);

// Counts calls instead of setting a flag, so a callback that comes twice, or a success followed by
// a failure, shows as a total of 2. The callbacks share ownership of it, so one that comes after a
// failed test has returned still writes to live memory.
struct Outcome {
    int successes = 0;
    int failures = 0;
    ReplyValue reply;
    APIError error;
    int total() const { return successes + failures; }
};

using Kind = APIError::Kind;

// Callbacks that count into @p outcome and keep what they were given.
HTTPClient::Success recordSuccess(const std::shared_ptr<Outcome> &outcome)
{
    return [outcome](const ReplyValue &reply) {
        ++outcome->successes;
        outcome->reply = reply;
    };
}

HTTPClient::Failure recordFailure(const std::shared_ptr<Outcome> &outcome)
{
    return [outcome](const APIError &error) {
        ++outcome->failures;
        outcome->error = error;
    };
}

// The child: the app's own set-up (the shared client and its manager, children of the
// application object) quits while a request waits on a service that never answers.
int quitWithRequestInFlight(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost, 0))
        return 2;
    setTestConfig(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    // Quits when the first bytes of the request arrive. The request is then surely under way, and
    // since nothing is written back it stays unanswered through the shutdown.
    QObject::connect(&silent, &QTcpServer::newConnection, &app, [&silent] {
        QTcpSocket *socket = silent.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, QCoreApplication::instance(), &QCoreApplication::quit);
    });
    // Each way of going wrong has its own exit code: 2 for no listening port, 3 for a success
    // callback, 4 for a failure callback. The parent test accepts only 0, so a callback during the
    // quit fails it.
    APIClient::sharedClient()->requestPath(QString(), {{"func", "ping"}}, [](const ReplyValue &) { std::exit(3); },
                                           [](const APIError &) { std::exit(4); });
    return app.exec();
}

} // namespace

// Lets these types be used as data columns. The macro specialises a Qt template, which isn't
// possible inside an anonymous namespace, so the namespace is closed above and opened again below.
Q_DECLARE_METATYPE(APIError::Kind)
Q_DECLARE_METATYPE(std::chrono::seconds)

namespace {

class TestAPIClient : public QObject
{
    Q_OBJECT
private:
    // Declared before the service, so it is made first and destroyed last, and the service lives
    // wholly within it.
    TestEnv m_env;
    TestService m_service;

    void signIn(const QString &vcode, const QString &prizePhone = QString())
    {
        auto member = std::make_shared<UserInfo>();
        member->setUserId(7);
        member->setVcode(vcode);
        member->setPrizeTelephone(prizePhone);
        AppDelegate::instance().setUserInfo(member);
    }

    // Sends one request and waits until the client has let it go and its callback has come,
    // so a second callback would be seen too.
    std::shared_ptr<Outcome> send(const QString &path, const QVariantMap &parameters)
    {
        auto outcome = std::make_shared<Outcome>();
        // Taken before the request starts. letGo() then waits for this number to come back instead
        // of for zero, so a request left over from an earlier test can't hold it up.
        const int before = begunRequests();
        APIClient::sharedClient()->requestPath(path, parameters, recordSuccess(outcome), recordFailure(outcome));
        // Never inside the call that started it.
        if (outcome->total() != 0)
            return outcome;
        // The transfer is waited for on its own, however long a large body takes to come; a
        // large body's parse runs off the UI thread after it, and its end comes as a queued call.
        if (letGo(before)) {
            // The order matters: the worker has to finish before its queued call exists, and only
            // then can sendPostedEvents() deliver it. The other way round, the callback could
            // still be waiting when the test looks.
            BackgroundWork::waitForDone();
            QCoreApplication::sendPostedEvents();
        }
        return outcome;
    }

    // Waits until the client holds no more requests than the @p before it held: a request it
    // let go of has had its callback, or never will. The bound runs again with every byte of a
    // body still coming, which takes long on a busy machine only while it keeps coming.
    static bool letGo(int before)
    {
        // No reply can hold -1 bytes, so the first look at a transfer counts as movement even at 0
        // bytes. From then on the count must really change: with 0 noted, the next round needs a
        // first byte to arrive.
        qint64 received = -1;
        const auto moved = [&received] {
            const QNetworkReply *reply = replyInFlight();
            return reply && reply->bytesAvailable() != received;
        };
        // until() comes back true for two reasons, the request being let go or the body having
        // grown, so the first is tested again inside. Otherwise moved() has just found a reply,
        // which is why replyInFlight() is used below without a null check, and a new wait with a
        // full bound begins.
        while (TestWait::until([&] { return begunRequests() <= before || moved(); })) {
            if (begunRequests() <= before)
                return true;
            received = replyInFlight()->bytesAvailable();
        }
        // A whole bound went by with no byte and no end to the request.
        return false;
    }

    // The shared client's transfer still in flight, if any.
    static QNetworkReply *replyInFlight()
    {
        // Qt makes each reply a child of its manager. Replies that have finished but are not
        // deleted yet are still among the children, so they are skipped.
        const auto replies = APIClient::sharedClient()->networkManager()->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : replies)
            if (!reply->isFinished())
                return reply;
        return nullptr;
    }

    // Starts one request and hands back its outcome, filled in later.
    static std::shared_ptr<Outcome> start(HTTPClient *client, const URLRequest &request)
    {
        // Returns at once, unlike send(), so a test can have several requests under way or move
        // the clock while one waits.
        auto outcome = std::make_shared<Outcome>();
        client->enqueue(request, recordSuccess(outcome), recordFailure(outcome));
        return outcome;
    }

    TestService::Request lastRequest() const
    {
        // With no request recorded it gives a default one, so the caller's comparison fails with a
        // readable message instead of an index out of range.
        const auto requests = m_service.requests();
        return requests.isEmpty() ? TestService::Request() : requests.last();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The service has to be running before its base address is put into the configuration,
        // since the address holds the port it listens on.
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
        // envelope() expects exactly this version and the phone model set next in the common
        // fields.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.1.0"));
        AppDelegate::instance().setIphoneType(QStringLiteral("iPhone 6s"));
        m_service.setReply(QStringLiteral("ping"), TestService::Reply::json({{QStringLiteral("rule"), 0}}));
    }

    void init()
    {
        // Needed because AppDelegate keeps its member between tests: one left signed in would add
        // a vcode to the next test's requests. Clearing the record lets tests count requests from
        // zero.
        AppDelegate::instance().setUserInfo(nullptr);
        m_service.clearRequests();
    }

    void sharedClientIsOne()
    {
        QVERIFY(APIClient::sharedClient());
        QCOMPARE(APIClient::sharedClient(), APIClient::sharedClient());
    }

    void envelope_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("memberVcode");
        QTest::addColumn<QString>("prizePhone");
        QTest::addColumn<QVariantMap>("parameters");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<QStringList>("absent");

        const QVariantMap none;
        // The expected column holds only what differs from row to row. The five fields that are
        // the same in all rows are checked by envelope() itself.
        QTest::newRow("nobody, no parameters: the six common fields only")
            << false << QString() << QString() << none << QVariantMap{{"telephone", ""}} << QStringList{"vcode", "func"};
        QTest::newRow("nobody keeps the caller's vcode")
            << false << QString() << QString() << QVariantMap{{"vcode", "mine"}} << QVariantMap{{"vcode", "mine"}}
            << QStringList();
        QTest::newRow("member's vcode replaces the caller's")
            << true << "T-123" << QString() << QVariantMap{{"vcode", "other"}, {"func", "ping"}}
            << QVariantMap{{"vcode", "T-123"}, {"func", "ping"}} << QStringList();
        QTest::newRow("member's vcode added")
            << true << "T-123" << QString() << QVariantMap{{"user_id", 7}} << QVariantMap{{"vcode", "T-123"}, {"user_id", "7"}}
            << QStringList();
        // An empty vcode on the member doesn't fall back to the caller's: the field is left out
        // altogether, so a stale value can't go out under another member.
        QTest::newRow("member without vcode removes the caller's")
            << true << QString() << QString() << QVariantMap{{"vcode", "stale"}} << QVariantMap() << QStringList{"vcode"};
        // This row and the next two mark the rule at its edges: a phone of 11 digits is sent,
        // while 10 or 12 digits give a field that is present but empty.
        QTest::newRow("11-digit prize phone")
            << true << "T" << "13800138000" << none << QVariantMap{{"telephone", "13800138000"}} << QStringList();
        QTest::newRow("10-digit prize phone") << true << "T" << "1380013800" << none << QVariantMap{{"telephone", ""}}
                                              << QStringList();
        QTest::newRow("12-digit prize phone") << true << "T" << "138001380001" << none << QVariantMap{{"telephone", ""}}
                                              << QStringList();
        QTest::newRow("caller cannot override the device fields")
            << false << QString() << QString() << QVariantMap{{"phone_type", "2"}, {"telephone", "x"}}
            << QVariantMap{{"phone_type", "1"}, {"telephone", ""}} << QStringList();
    }

    void envelope()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, memberVcode);
        QFETCH(QString, prizePhone);
        QFETCH(QVariantMap, parameters);
        QFETCH(QVariantMap, expected);
        QFETCH(QStringList, absent);
        if (signedIn)
            signIn(memberVcode, prizePhone);

        const auto outcome = send(QString(), parameters);
        QCOMPARE(m_service.requests().size(), 1);
        const TestService::Request r = lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, kEndpoint);
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));

        const QVariantMap common{{"app_version_code", "3.1.0"},
                                 {"phone_system_version", QSysInfo::productVersion()},
                                 {"phone_model", "iPhone 6s"},
                                 {"phone_manufacturer", "iPhone"},
                                 {"phone_type", "1"}};
        for (auto it = common.cbegin(); it != common.cend(); ++it)
            QCOMPARE(r.field(it.key()), it.value().toString());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // Presence is checked first, because an expected value may be empty, as telephone
            // often is, and a missing field would then look right.
            QVERIFY2(r.hasField(it.key()), qPrintable(it.key()));
            QCOMPARE(r.field(it.key()), it.value().toString());
        }
        for (const QString &name : absent)
            QVERIFY2(!r.hasField(name), qPrintable(name));
        // Each field once.
        QStringList names = r.fieldNames();
        // Works on a copy, so the sizes differ as soon as one name occurs twice, for example when
        // the caller's vcode and the member's were both sent.
        names.removeDuplicates();
        QCOMPARE(names.size(), r.fieldNames().size());
        // With nothing added by a caller or a member the whole list is known, so an extra field
        // would show here. The names come in sorted order.
        if (!signedIn && parameters.isEmpty())
            QCOMPARE(r.fieldNames(), (QStringList{"app_version_code", "phone_manufacturer", "phone_model",
                                                  "phone_system_version", "phone_type", "telephone"}));
        // Most rows name no func, so the kind of answer doesn't matter here, only that exactly one
        // callback came.
        QCOMPARE(outcome->total(), 1);
    }

    void formEncoding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("Chinese as UTF-8") << QStringLiteral("步数") << QByteArray("%E6%AD%A5%E6%95%B0");
        // A bare plus stands for a blank in this encoding, as the next row shows, so a real one
        // has to be escaped or the service would read "a b".
        QTest::newRow("plus is not a blank") << QStringLiteral("a+b") << QByteArray("a%2Bb");
        QTest::newRow("blank") << QStringLiteral("a b") << QByteArray("a+b");
        QTest::newRow("ampersand") << QStringLiteral("a&b") << QByteArray("a%26b");
        QTest::newRow("equals") << QStringLiteral("a=b") << QByteArray("a%3Db");
        QTest::newRow("percent") << QStringLiteral("100%") << QByteArray("100%25");
        QTest::newRow("unreserved kept") << QStringLiteral("Az09-._~") << QByteArray("Az09-._~");
        QTest::newRow("line end and slash") << QStringLiteral("a/\n") << QByteArray("a%2F%0A");
    }

    void formEncoding()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        QCOMPARE(FormEncoder::encodeComponent(value), encoded);

        send(QString(), {{"func", "ping"}, {"note", value}});
        const TestService::Request r = lastRequest();
        // The value has to end at an ampersand or at the end of the body. A plain search for
        // "note=a+b" would also be content with "note=a+bc".
        QVERIFY(r.body.contains("note=" + encoded + "&") || r.body.endsWith("note=" + encoded));
        QCOMPARE(r.field("note"), value);
    }

    void formEncodesNestedValues()
    {
        const QVariantMap parameters{{"b", QVariantList{1, "x y"}}, {"a", QVariantMap{{"k", true}}}, {"c", 2.5}};
        // Worked through: the map under a gives the name a[k], with its brackets escaped and true
        // written as 1. The list under b repeats the name b[] once per item, and the blank in "x
        // y" becomes a plus. QVariantMap sorts its keys, so a comes first although b was written
        // first.
        QCOMPARE(FormEncoder::encode(parameters), QByteArray("a%5Bk%5D=1&b%5B%5D=1&b%5B%5D=x+y&c=2.5"));
    }

    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("servedPath");
        QTest::newRow("no path: the endpoint") << QString() << kEndpoint;
        QTest::newRow("relative path against the endpoint") << "check_version.php" << "/api/mobile1.0/check_version.php";
        QTest::newRow("absolute address as given") << "%1/api/mobile/crash_ios.php" << "/api/mobile/crash_ios.php";
    }

    void paths()
    {
        QFETCH(QString, path);
        QFETCH(QString, servedPath);
        // Only the absolute address carries the mark, which is replaced by the running service's
        // own address.
        if (path.contains(QLatin1String("%1")))
            path = path.arg(m_service.baseUrl());
        // Answers are set both for the path and for the func, so the request gets JSON whichever
        // of the two the service goes by.
        m_service.setPathReply(servedPath, TestService::Reply::json({{"msg", 1}}));
        m_service.setReply(QStringLiteral("ping"), TestService::Reply::json({{"msg", 1}}));
        const auto outcome = send(path, {{"func", "ping"}, {"content", "report"}});
        QCOMPARE(lastRequest().path, servedPath);
        QCOMPARE(outcome->successes, 1);
    }

    // The launch holds what it asks until its first frame: nothing leaves before, then all of
    // it in the order asked, but for the requests of a screen that went meanwhile.
    void heldRequestsLeaveInOrderWhenReleased()
    {
        APIClient *client = APIClient::sharedClient();
        client->holdRequests();
        // Counts the requests begun from here on: 0 while they are held, then 2 once they are
        // released.
        RequestWatch watch;
        auto gone = std::make_unique<QObject>();
        const auto first = std::make_shared<Outcome>();
        const auto dropped = std::make_shared<Outcome>();
        const auto last = std::make_shared<Outcome>();
        client->requestPath({}, {{"func", "ping"}, {"n", "1"}}, recordSuccess(first), recordFailure(first));
        // Only this request is given a context. It is destroyed while the request is still held,
        // so the release has to notice that on its own.
        client->requestPath({}, {{"func", "ping"}, {"n", "2"}}, recordSuccess(dropped), recordFailure(dropped), gone.get());
        client->requestPath({}, {{"func", "ping"}, {"n", "3"}}, recordSuccess(last), recordFailure(last));
        gone.reset();
        QCOMPARE(watch.begun(), 0);
        QCOMPARE(first->total() + last->total(), 0);

        client->releaseRequests();
        QVERIFY(!client->requestsHeld());
        QCOMPARE(watch.begun(), 2); // the gone screen's request is not among them
        QTRY_COMPARE(first->successes + last->successes, 2);
        const auto sent = m_service.requests();
        QCOMPARE(sent.size(), 2);
        // The n field tells the requests apart: 1 and then 3 shows that the order was kept and
        // that number 2 was never sent.
        QCOMPARE(sent.at(0).field(QStringLiteral("n")), QStringLiteral("1"));
        QCOMPARE(sent.at(1).field(QStringLiteral("n")), QStringLiteral("3"));
        QCOMPARE(dropped->total(), 0);
    }

    void nonWebAddressFailsOnce()
    {
        const auto outcome = send(QStringLiteral("file:///etc/passwd"), {});
        QCOMPARE(outcome->failures, 1);
        QCOMPARE(outcome->error.kind, Kind::InvalidAddress);
        QCOMPARE(outcome->total(), 1);
        // The failure comes from the client itself: no request for the address reached the
        // service.
        QVERIFY(m_service.requests().isEmpty());
    }

    void replies_data()
    {
        QTest::addColumn<TestService::Reply>("reply");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<Kind>("kind");

        const QJsonObject ok{{"info", QJsonObject{{"n", 1}}}, {"rule", 0}};
        using R = TestService::Reply;
        // replies() compares the kind only on rows that fail, so Transport is just a filler on the
        // ones that succeed.
        QTest::newRow("JSON") << R::json(ok) << true << Kind::Transport;
        QTest::newRow("JSON labelled text/html") << R::text(R"({"code":1})", "text/html; charset=UTF-8") << true << Kind::Transport;
        QTest::newRow("JSON labelled text/json") << R::text(R"({"code":1})", "text/json") << true << Kind::Transport;
        QTest::newRow("JSON labelled text/javascript") << R::text(R"({"code":1})", "text/javascript") << true << Kind::Transport;
        QTest::newRow("delayed JSON") << R::json(ok).delayed(80ms) << true << Kind::Transport;
        QTest::newRow("HTML page") << R::html() << false << Kind::NotJson;
        // The label is judged before the content: this body is valid JSON and still refused. The
        // HTML page above is the other way round, with a failure that comes from its text.
        QTest::newRow("JSON labelled text/plain") << R::text(R"({"code":1})", "text/plain") << false << Kind::ContentType;
        QTest::newRow("no content type") << R::text(R"({"code":1})", "") << false << Kind::ContentType;
        QTest::newRow("garbage") << R::garbage() << false << Kind::NotJson;
        QTest::newRow("empty body") << R::text("", "application/json") << false << Kind::NotJson;
        // Parses without error, but the callers are handed an object with named values, so an
        // array or a bare text at the top counts as a failure of its own kind.
        QTest::newRow("JSON array") << R::text("[1,2]", "application/json") << false << Kind::NotObject;
        QTest::newRow("JSON text") << R::text("\"ok\"", "application/json") << false << Kind::NotObject;
        // The status decides first: a JSON body doesn't turn an HTTP error into a success, nor
        // into a complaint about the content.
        QTest::newRow("HTTP 500 with JSON") << R::httpError(500) << false << Kind::HttpStatus;
        QTest::newRow("HTTP 404") << R::httpError(404) << false << Kind::HttpStatus;
        QTest::newRow("dropped connection") << R::drop() << false << Kind::Transport;
    }

    void replies()
    {
        QFETCH(TestService::Reply, reply);
        QFETCH(bool, succeeds);
        QFETCH(Kind, kind);
        // Standing, not one-time: a second send, were there one, would be answered the same.
        m_service.setReply(QStringLiteral("probe"), reply);
        const auto outcome = send(QString(), {{"func", "probe"}});
        QCOMPARE(outcome->total(), 1);
        QCOMPARE(outcome->successes, succeeds ? 1 : 0);
        if (!succeeds)
            QVERIFY2(outcome->error.kind == kind, qPrintable(outcome->error.description));
    }

    // A large reply is parsed off the UI thread, which goes on meanwhile: what it decided
    // comes back as any reply's does, and a caller gone meanwhile gets nothing.
    void aLargeReplyIsParsedOffTheUiThread()
    {
        WorkProbe probe;
        // Keeps the parse job waiting at its start, which gives the test a moment when the
        // transfer is over and the result can't have come yet.
        probe.hold(JSONRequestOperation::kParseLabel);
        QByteArray large = QByteArray("{\"rule\":0,\"info\":{\"text\":\"")
                         + QByteArray(JSONRequestOperation::kParseOnWorkerBytes, 'x') + QByteArray("\"}}");
        // The text alone has kParseOnWorkerBytes characters, so with the JSON around it the body
        // is above the size at which the parse moves to a worker.
        m_service.setReply(QStringLiteral("large"), TestService::Reply::text(large, "application/json"));
        auto context = std::make_unique<QObject>();
        auto outcome = std::make_shared<Outcome>();
        APIClient::sharedClient()->requestPath(QString(), {{"func", "large"}}, recordSuccess(outcome),
                                               recordFailure(outcome), context.get());
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        // The job is waiting and this line still runs, so the UI thread isn't blocked by it, and
        // no callback has come early.
        QCOMPARE(outcome->total(), 0);
        probe.release();
        QTRY_COMPARE_WITH_TIMEOUT(outcome->successes, 1, 20000);
        QCOMPARE(outcome->reply.value("info"_L1).value("text"_L1).utf8().size(), JSONRequestOperation::kParseOnWorkerBytes);
        QCOMPARE(probe.offMain(JSONRequestOperation::kParseLabel), 1);
        QCOMPARE(probe.onMain(JSONRequestOperation::kParseLabel), 0);

        // Not JSON fails the same way.
        large.chop(1);
        // Without its last brace the outer object is never closed. The body is one byte shorter
        // but still above the threshold, so the worker finds the error and the count goes to 2.
        m_service.setReply(QStringLiteral("large"), TestService::Reply::text(large, "application/json"));
        const auto broken = send(QString(), {{"func", "large"}});
        QCOMPARE(broken->failures, 1);
        QCOMPARE(broken->error.kind, Kind::NotJson);
        QCOMPARE(probe.offMain(JSONRequestOperation::kParseLabel), 2);

        // The caller gone while its reply is parsed.
        probe.hold(JSONRequestOperation::kParseLabel);
        // A new Outcome, since the first already holds a success and this part has to end with a
        // total of 0.
        outcome = std::make_shared<Outcome>();
        APIClient::sharedClient()->requestPath(QString(), {{"func", "large"}}, recordSuccess(outcome),
                                               recordFailure(outcome), context.get());
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        // The context goes while the parse is still held, so the request itself is complete and
        // only the handing over of its result is left to be dropped.
        context.reset();
        probe.release();
        // Waits for the worker first and runs the event loop after it. A callback queued by
        // mistake would then have come before the total is checked.
        BackgroundWork::waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(outcome->total(), 0);
        QCOMPARE(probe.offMain(JSONRequestOperation::kParseLabel), 3);
    }

    void droppedConnectionSendsOnce_data()
    {
        QTest::addColumn<bool>("multipart");
        QTest::newRow("form POST") << false;
        QTest::newRow("multipart POST") << true;
    }

    void droppedConnectionSendsOnce()
    {
        // Sent again over a new connection, "send_code_sms" would send two text messages.
        QFETCH(bool, multipart);
        m_service.setReply(QStringLiteral("send_code_sms"), TestService::Reply::drop());
        const QVariantMap fields{{"func", "send_code_sms"}, {"phone", "13800138000"}};
        // A manager of its own, with no connection kept from earlier tests.
        WebAccess manager;
        APIClient client(&manager);
        // Both kinds of request carry the same fields and take the same way through start(), so
        // they differ only in how the body is built.
        const auto outcome = start(&client, multipart ? client.multipartFormRequest(QString(), fields, {})
                                                      : client.requestForPath(QString(), fields));
        QTRY_COMPARE(outcome->total(), 1);
        QCOMPARE(outcome->failures, 1);
        QCOMPARE(outcome->error.kind, Kind::Transport);
        QVERIFY(m_service.waitForAnswers()); // a request sent again would be on its way
        QCOMPARE(m_service.requestsFor(QStringLiteral("send_code_sms")).size(), 1);
        QCOMPARE(outcome->total(), 1);
    }

    void refusedConnectionFailsOnce()
    {
        QTcpServer probe;
        // Listening and then closing yields a port that was free a moment ago, so the connection
        // is refused at once instead of timing out.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString closed = QStringLiteral("http://127.0.0.1:%1/api/x.php").arg(probe.serverPort());
        probe.close();
        const auto outcome = send(closed, {});
        QCOMPARE(outcome->total(), 1);
        QCOMPARE(outcome->failures, 1);
        QCOMPARE(outcome->error.kind, Kind::Transport);
    }

    // A service that sends nothing, or stops in the middle of its body, has the timeout for a
    // transfer that stops moving.
    void silentService_data()
    {
        QTest::addColumn<TestService::Reply>("reply");
        QTest::addColumn<std::chrono::seconds>("after");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("nothing") << TestService::Reply::hang() << std::chrono::seconds(HTTPClient::kTimeout)
                                 << Kind::Timeout;
        // An hour between bytes is far beyond the timeout, so the transfer stands still once the
        // head is out. This row shows that receiving a head doesn't switch the timeout off.
        QTest::newRow("head, then nothing") << TestService::Reply::json({{"code", 1}}).dripped(1h)
                                            << std::chrono::seconds(HTTPClient::kTimeout) << Kind::Timeout;
    }
    void silentService()
    {
        QFETCH(TestService::Reply, reply);
        QFETCH(std::chrono::seconds, after);
        QFETCH(Kind, kind);
        ScopedManualClock clock;
        m_service.enqueueReply(QStringLiteral("slow"), reply);
        auto outcome = std::make_shared<Outcome>();
        const int before = begunRequests();
        APIClient::sharedClient()->requestPath(QString(), {{"func", "slow"}}, recordSuccess(outcome),
                                               recordFailure(outcome));
        QTRY_COMPARE(m_service.requestsFor(QStringLiteral("slow")).size(), 1);
        // The client saw its request written before the service could read it; a head the
        // service sent is read before time moves.
        QNetworkReply *inFlight = nullptr;
        QTRY_VERIFY((inFlight = replyInFlight()));
        // Only a reply that responds sends a head. The hanging one never sets a status, so waiting
        // for it there would fail the test.
        if (reply.action == TestService::Reply::Action::Respond)
            QTRY_VERIFY(inFlight->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        // Upload progress is counted as the service acknowledges the request, which the client
        // looks at every half second: the timeout runs from within a second of the request.
        clock->advance(1s);
        // With a timeout of T the clock now stands at T - 1, where nothing may have happened. The
        // 2 s that follow take it to T + 1. A count that began up to one second late ends between
        // T and T + 1, so it has run out by then.
        clock->advance(after - 2s);
        QCOMPARE(outcome->total(), 0);
        clock->advance(2s);
        // Checked with no waiting: a timer that is due fires inside advance().
        QCOMPARE(outcome->failures, 1);
        QCOMPARE(outcome->error.kind, kind);
        QVERIFY(letGo(before));
        QCOMPARE(outcome->total(), 1);
    }

    // An honest service that takes its time is waited for, up to the timeout.
    void lateAnswerSucceeds_data()
    {
        QTest::addColumn<std::chrono::seconds>("after");
        QTest::newRow("25 s") << std::chrono::seconds(25);
        // One second short of the timeout, to show that the limit isn't applied early.
        QTest::newRow("just inside the timeout") << std::chrono::seconds(HTTPClient::kTimeout - 1s);
    }
    void lateAnswerSucceeds()
    {
        QFETCH(std::chrono::seconds, after);
        ScopedManualClock clock;
        // A held reply stays with the service until sendDelayedNow(), so the test decides at which
        // point of virtual time the answer leaves.
        m_service.enqueueReply(QStringLiteral("late"), TestService::Reply::json({{"code", 1}}).held());
        const auto outcome = start(APIClient::sharedClient(),
                                   APIClient::sharedClient()->requestForPath(QString(), {{"func", "late"}}));
        QTRY_COMPARE(m_service.requestsFor(QStringLiteral("late")).size(), 1);
        clock->advance(after); // a timer due on the way has fired within
        QCOMPARE(outcome->total(), 0);
        m_service.sendDelayedNow();
        QTRY_COMPARE(outcome->total(), 1);
        QCOMPARE(outcome->successes, 1);
    }

    // Eight requests at once (the launch sends as many) to a service that takes 12 s over each:
    // the connections to one service are fewer, so the last requests wait for one, then take
    // their own 12 s. Waiting is no fault of the service's.
    void eightSlowAnswersAllSucceed()
    {
        ScopedManualClock clock;
        m_service.setReply(QStringLiteral("slow8"), TestService::Reply::json({{"code", 1}}).held());
        QList<std::shared_ptr<Outcome>> outcomes;
        // The number in n keeps the requests apart, though all are answered by the one standing
        // reply for this func.
        for (int i = 0; i < 8; ++i)
            outcomes.append(start(APIClient::sharedClient(),
                                  APIClient::sharedClient()->requestForPath(QString(), {{"func", "slow8"}, {"n", i}})));
        QTRY_COMPARE(m_service.requestsFor(QStringLiteral("slow8")).size(), WebAccess::kConnectionsPerHost);
        // The last two wait for a connection: no other is on its way to the service, where
        // their requests would follow.
        const auto connections = [port = m_service.port()] {
            int open = 0;
            const auto sockets = APIClient::sharedClient()->networkManager()->findChildren<QAbstractSocket *>();
            for (const QAbstractSocket *socket : sockets) {
                const auto state = socket->state();
                // A socket has no peer port before it is connected, so those still looking up or
                // connecting are counted whatever their target. Connected ones count only if they
                // lead to this service.
                open += (state == QAbstractSocket::ConnectedState && socket->peerPort() == port)
                        || state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
            }
            return open;
        };
        QCOMPARE(connections(), WebAccess::kConnectionsPerHost);
        clock->advance(12s);
        m_service.sendDelayedNow();
        // Answering the first batch frees its connections, and only then can the last two requests
        // arrive. By the end they have spent 12 s waiting and 12 s being answered, and only the
        // second part may count against them.
        QTRY_COMPARE(m_service.requestsFor(QStringLiteral("slow8")).size(), 8);
        clock->advance(12s);
        m_service.sendDelayedNow();
        for (const auto &outcome : std::as_const(outcomes)) {
            QTRY_COMPARE(outcome->total(), 1);
            QCOMPARE(outcome->successes, 1);
        }
    }

    // Seven requests at once to a service that sends each reply a byte every 10 s: the seventh
    // waits for a connection longer than the timeout, its time starts only once it has one,
    // and it succeeds too.
    void waitForAConnectionIsNotTheServicesTime()
    {
        ScopedManualClock clock;
        // Ten bytes at 10 s each make 100 s of virtual time for the first batch, which is also how
        // long the extra request waits for a connection.
        const QByteArray body = R"({"code":1})";
        // Guarded pointers, because a socket may be deleted when its connection ends while the
        // list still holds it.
        QList<QPointer<QTcpSocket>> answering;
        LoopbackServer service([&](QTcpSocket *socket, const QByteArray &, int) {
            // Sends the head alone, with the full length announced, so the client keeps the
            // connection busy until the loop below has written the last byte.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n");
            answering.append(socket);
        });
        APIClient *client = APIClient::sharedClient();
        QList<std::shared_ptr<Outcome>> outcomes;
        // The bound is inclusive on purpose: it starts one request more than there are
        // connections.
        for (int i = 0; i <= WebAccess::kConnectionsPerHost; ++i)
            outcomes.append(start(client, client->requestForPath(service.url(kEndpoint).toString(), {{"func", "slow"}})));
        QTRY_COMPARE(answering.size(), WebAccess::kConnectionsPerHost);
        // A copy, because the handler goes on adding to the list: the extra request's socket must
        // not get bytes meant for the first batch.
        const QList<QPointer<QTcpSocket>> first = answering;
        // How many of the answered requests have taken @p bytes of their bodies (all, once ended).
        const auto taken = [&](qint64 bytes) {
            // A request counts either through its callback or, while it is still open, through the
            // bytes waiting in its reply. One that has finished but not called back yet counts in
            // neither, and the caller's QTRY waits until it does. The port keeps replies from
            // other tests' servers out.
            int count = 0;
            for (const auto &outcome : std::as_const(outcomes))
                count += outcome->total();
            const auto replies = client->networkManager()->findChildren<QNetworkReply *>();
            for (const QNetworkReply *reply : replies)
                count += !reply->isFinished() && reply->url().port() == service.serverPort() && reply->bytesAvailable() >= bytes;
            return count;
        };
        qint64 sent = 0;
        for (const char byte : body) {
            clock->advance(10s);
            for (const auto &socket : first)
                socket->write(&byte, 1);
            ++sent;
            // Each byte reaches its request before time moves on.
            QTRY_COMPARE(taken(sent), WebAccess::kConnectionsPerHost);
        }
        QTRY_COMPARE(answering.size(), WebAccess::kConnectionsPerHost + 1);
        // Sent in one go: the extra request needs no more time of its own, so a failure could only
        // come from time counted while it waited.
        answering.last()->write(body);
        for (const auto &outcome : std::as_const(outcomes)) {
            QTRY_COMPARE(outcome->total(), 1);
            QVERIFY2(outcome->successes == 1, qPrintable(outcome->error.description));
        }
    }

    // An 8 MiB post (photos, an avatar) to a service that reads it slowly: while the service is
    // still taking the body the request is moving, however long that takes within the deadline.
    void slowReadUploadSucceeds()
    {
        ScopedManualClock clock;
        constexpr qint64 kBody = 8 * 1024 * 1024;
        LoopbackServer service([](QTcpSocket *socket, const QByteArray &, int) {
            socket->write(LoopbackServer::reply(R"({"code":1})"));
        });
        // Each mebibyte the service takes costs it 10 s: 80 s in all, more than the timeout.
        qint64 counted = 0;
        // The service takes 64 KiB at a time and reports the total so far. Each whole mebibyte
        // crossed moves the clock once: a total going from 1000000 to 1100000 passes 1048576 and
        // adds 10 s. The loop also copes with a report that crosses several at once.
        service.readSlowly(64 * 1024, 2ms, [&clock, &counted](qint64 read) {
            for (; counted + 1024 * 1024 <= read; counted += 1024 * 1024)
                clock->advance(10s);
        });
        APIClient *client = APIClient::sharedClient();
        const auto outcome = start(client, client->multipartFormRequest(
                                               service.url(kEndpoint).toString(), {{"func", "upload_photo"}},
                                               {{QStringLiteral("img"), QStringLiteral("a.jpg"), QStringLiteral("image/jpeg"),
                                                 QByteArray(kBody, 'j')}}));
        QTRY_COMPARE_WITH_TIMEOUT(outcome->total(), 1, 30000);
        QVERIFY2(outcome->successes == 1, qPrintable(outcome->error.description));
        // Strictly more than the photo, because the multipart headers and boundaries around it are
        // part of the body too.
        QVERIFY(service.bodyBytesRead() > kBody);
    }

    // A head that never ends is cut once it passes the bound, with no time gone by, on any
    // request: the step upload's POST, a multipart post, a GET.
    void endlessReplyHeadIsCut_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("step upload") << QByteArray("form");
        QTest::newRow("multipart") << QByteArray("multipart");
        QTest::newRow("GET") << QByteArray("GET");
    }
    void endlessReplyHeadIsCut()
    {
        QFETCH(QByteArray, kind);
        ScopedManualClock clock;
        // Declared before the server, whose handler keeps writing to it for as long as the
        // connection lives.
        qint64 sent = 0;
        LoopbackServer head([&sent](QTcpSocket *socket, const QByteArray &, int) { LoopbackServer::endlessHead(socket, &sent); });
        APIClient *client = APIClient::sharedClient();
        const QString url = head.url(kEndpoint).toString();
        const QVariantMap fields{{"func", "upload_pace"}, {"pace", "[]"}};
        // One URL and one set of fields for all kinds: the first two send them in a body, while
        // the GET carries them in its address.
        const URLRequest request = kind == "form"        ? client->requestForPath(url, fields)
                                 : kind == "multipart" ? client->multipartFormRequest(url, fields, {})
                                                       : client->requestWithMethod("GET", url, fields);
        const auto outcome = start(client, request);
        QTRY_COMPARE(outcome->total(), 1);
        QCOMPARE(outcome->failures, 1);
        QCOMPARE(outcome->error.kind, Kind::Transport);
        // Shows that the cut came after the bound was passed and not for some earlier reason. The
        // clock is never moved in this test, so a timeout can't be the cause either.
        QVERIFY(sent > WebAccess::kMaxHeadBytes);
        // And its connection ends: the service stops sending.
        QTRY_COMPARE(head.open(), 0);
        QCOMPARE(outcome->total(), 1);
    }

    void drippingReplyFailsAtTheDeadline()
    {
        // One byte every 20 ms keeps the idle timeout from ever running out.
        ScopedManualClock clock;
        m_service.enqueueReply(QStringLiteral("drip"),
                               TestService::Reply::json({{"info", QString(400, QLatin1Char('x'))}}).dripped(20ms));
        const int before = begunRequests();
        const auto outcome = start(APIClient::sharedClient(),
                                   APIClient::sharedClient()->requestForPath(QString(), {{"func", "drip"}}));
        QNetworkReply *reply = nullptr;
        QTRY_VERIFY((reply = replyInFlight()));
        QSignalSpy progress(reply, &QNetworkReply::downloadProgress);
        // Virtual time moves 30 s between bytes, up to just short of the deadline.
        for (const auto step : {30s, 30s, 30s, 29s}) {
            // Each round waits for a new byte before it moves the clock, so the transfer has shown
            // life since the last step and the idle timeout starts again.
            QVERIFY(progress.wait(int(TestWait::kTimeout.count())));
            clock->advance(step);
            QCOMPARE(outcome->total(), 0);
        }
        QVERIFY(progress.wait(int(TestWait::kTimeout.count())));
        // The steps so far add up to 30 + 30 + 30 + 29 = 119 s with no callback. This last second
        // makes 120 and ends the request, although bytes are still coming.
        clock->advance(1s);
        QCOMPARE(outcome->failures, 1);
        QCOMPARE(outcome->error.kind, Kind::Transport);
        QVERIFY(letGo(before));
        QCOMPARE(outcome->total(), 1);
    }

    void redirects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameOrigin");
        QTest::addColumn<QByteArray>("method"); // the method the target sees; empty: nothing reaches it
        QTest::newRow("307 elsewhere (would replay the login POST)") << 307 << false << QByteArray();
        QTest::newRow("302 elsewhere") << 302 << false << QByteArray();
        QTest::newRow("308 elsewhere") << 308 << false << QByteArray();
        QTest::newRow("307 on the same origin") << 307 << true << QByteArray("POST");
        QTest::newRow("302 on the same origin") << 302 << true << QByteArray("GET");
    }

    void redirects()
    {
        QFETCH(int, status);
        QFETCH(bool, sameOrigin);
        QFETCH(QByteArray, method);
        signIn(QStringLiteral("TOKEN-5f3a"));
        // A second service listens on a port of its own, and another port is enough to make it
        // another origin.
        TestService elsewhere;
        QVERIFY(elsewhere.start());
        TestService &target = sameOrigin ? m_service : elsewhere;
        const QString movedPath = QStringLiteral("/api/mobile1.0/moved.php");
        target.setPathReply(movedPath, TestService::Reply::json({{"code", 1}}));
        m_service.setReply(QStringLiteral("login"),
                           TestService::Reply::redirect(status, (target.baseUrl() + movedPath).toLatin1()));

        const auto outcome = send(QString(), {{"func", "login"}, {"password", "PASS-9c1e"}});
        QCOMPARE(outcome->total(), 1);
        // Only requests for the new path count, since on the same origin the target has recorded
        // the first POST as well.
        QList<TestService::Request> moved;
        for (const TestService::Request &r : target.requests())
            if (r.path == movedPath)
                moved.append(r);
        if (method.isEmpty()) {
            QCOMPARE(outcome->failures, 1);
            QCOMPARE(outcome->error.kind, Kind::Transport);
            // Nothing at all may arrive there: following the redirect with its body would hand the
            // member's vcode and password to another server.
            QVERIFY(elsewhere.requests().isEmpty());
        } else {
            QCOMPARE(outcome->successes, 1);
            QCOMPARE(moved.size(), 1);
            QCOMPARE(moved.first().method, method);
            // A 307 sends the body on; a 302 turns it into a GET without one.
            QCOMPARE(moved.first().field(QStringLiteral("func")), method == "POST" ? QStringLiteral("login") : QString());
        }
    }

    void replySizeIsCapped_data()
    {
        QTest::addColumn<TestService::Reply>("reply");
        QTest::addColumn<bool>("succeeds");
        // A JSON object of exactly @p size bytes.
        const auto jsonOfSize = [](qint64 size) {
            // The frame is 11 bytes, so size - 11 letters fill the object up: a size of 20 gets 9
            // letters and comes out at exactly 20. The rows at the cap and one byte above it
            // depend on this being exact.
            const QByteArray frame = "{\"info\":\"\"}";
            return QByteArray("{\"info\":\"") + QByteArray(size - frame.size(), 'x') + "\"}";
        };
        const qint64 cap = HTTPClient::kMaxReplyBytes;
        using R = TestService::Reply;
        QTest::newRow("at the cap") << R::text(jsonOfSize(cap), "application/json") << true;
        // With no length announced, the client can only find out by counting what arrives.
        QTest::newRow("over the cap, no length given")
            << R::text(jsonOfSize(cap + 1), "application/json").closingConnection() << false;
        // The length alone is enough: the body never comes.
        QTest::newRow("over the cap by its length")
            << R::text("{", "application/json").withHeader("Content-Length", QByteArray::number(cap + 1)) << false;
    }

    void replySizeIsCapped()
    {
        QFETCH(TestService::Reply, reply);
        QFETCH(bool, succeeds);
        m_service.setReply(QStringLiteral("big"), reply);
        const auto outcome = send(QString(), {{"func", "big"}});
        QCOMPARE(outcome->total(), 1);
        QCOMPARE(outcome->successes, succeeds ? 1 : 0);
        if (!succeeds)
            QCOMPARE(outcome->error.kind, Kind::Transport);
    }

    void goneContextGetsNoCallback()
    {
        // The delay lets the context go before the answer leaves the service.
        m_service.enqueueReply(QStringLiteral("ping"), TestService::Reply::json({{"rule", 0}}).delayed(50ms));
        int calls = 0;
        auto context = std::make_unique<QObject>();
        const int before = begunRequests();
        APIClient::sharedClient()->requestPath(
            QString(), {{"func", "ping"}}, [&calls](const ReplyValue &) { ++calls; },
            [&calls](const APIError &) { ++calls; }, context.get());
        context.reset();
        // Answered, and let go by the client: a callback would have come by then.
        QVERIFY(m_service.waitForRequests(QStringLiteral("ping"), 1));
        // Waits for the request to leave the client's books, since a count of 0 taken earlier
        // would only show that the callback hadn't come yet.
        QVERIFY(TestWait::until([before] { return begunRequests() <= before; }));
        QCOMPARE(calls, 0);
    }

    // A reply belongs to the member who asked. Whatever ends the request after that member left
    // (a reply or an error) reaches the failure callback as MemberChanged, so loading views end.
    void aReplyIsHandedOnlyToTheMemberWhoAsked_data()
    {
        QTest::addColumn<int>("asker"); // 0: nobody signed in
        QTest::addColumn<int>("atReply");
        QTest::addColumn<TestService::Reply>("reply");
        QTest::addColumn<bool>("handedOver");
        const TestService::Reply ok = TestService::Reply::json({{"rule", 0}});
        QTest::newRow("signed out meanwhile") << 7 << 0 << ok << false;
        QTest::newRow("another member signed in meanwhile") << 7 << 8 << ok << false;
        // The dropped connection would be a Transport error for the member who asked. For another
        // one it is reported as MemberChanged too, so the kind doesn't depend on how the transfer
        // ended.
        QTest::newRow("another member, the request failed") << 7 << 8 << TestService::Reply::drop() << false;
        QTest::newRow("the same member") << 7 << 7 << ok << true;
        // A request made with nobody signed in belongs to nobody, so a member who has signed in
        // since doesn't make it stale. A login needs this, as its reply is what brings the member.
        QTest::newRow("asked by nobody (a login), a member since") << 0 << 7 << ok << true;
    }
    void aReplyIsHandedOnlyToTheMemberWhoAsked()
    {
        QFETCH(int, asker);
        QFETCH(int, atReply);
        QFETCH(TestService::Reply, reply);
        QFETCH(bool, handedOver);
        // An id of 0 leaves the pointer null, which signs out. Otherwise a new object is made each
        // time, so "the same member" is the same id and not the same object.
        const auto signInAs = [](int id) {
            std::shared_ptr<UserInfo> member;
            if (id) {
                member = std::make_shared<UserInfo>();
                member->setUserId(id);
                member->setVcode(QStringLiteral("tok%1").arg(id));
            }
            AppDelegate::instance().setUserInfo(member);
        };
        signInAs(asker);
        // Held back until the member has been changed below, so the change always falls between
        // the request and its end.
        m_service.enqueueReply(QStringLiteral("ping"), reply.held());
        auto outcome = std::make_shared<Outcome>();
        bool quietWhileEnding = false;
        APIClient::sharedClient()->requestPath(QString(), {{"func", "ping"}}, recordSuccess(outcome),
                                               [outcome, &quietWhileEnding](const APIError &error) {
                                                   // Read inside the callback, because the flag is up
                                                   // only while a request is being ended for this
                                                   // reason. The last check of the test makes sure it
                                                   // is down again.
                                                   quietWhileEnding = APIClient::isEndingForAnotherMember();
                                                   recordFailure(outcome)(error);
                                               });
        QVERIFY(m_service.waitForRequests(QStringLiteral("ping"), 1));
        signInAs(atReply);
        m_service.sendDelayedNow();
        QTRY_COMPARE(outcome->total(), 1);
        QVERIFY(m_service.waitForAnswers());
        QCOMPARE(outcome->total(), 1);
        if (handedOver) {
            QCOMPARE(outcome->successes, 1);
        } else {
            QCOMPARE(outcome->error.kind, Kind::MemberChanged);
            QVERIFY(quietWhileEnding);
        }
        QVERIFY(!APIClient::isEndingForAnotherMember());
    }

    void endsQuietlyWithRequestsInFlight_data()
    {
        QTest::addColumn<QByteArray>("destroyFirst");
        // The app's client and manager are children of the application object, the manager
        // made first: at exit the manager goes first, and its replies with it.
        QTest::newRow("app exit") << QByteArray("app");
        QTest::newRow("client destroyed") << QByteArray("client");
        QTest::newRow("manager destroyed, client stays") << QByteArray("manager");
    }

    void endsQuietlyWithRequestsInFlight()
    {
        QFETCH(QByteArray, destroyFirst);
        m_service.setReply(QStringLiteral("slow"), TestService::Reply::hang());
        // A plain object plays the part of the application object, so that its end can be tested
        // without ending the test's own.
        auto app = std::make_unique<QObject>();
        auto *manager = new WebAccess(app.get());
        auto *client = new APIClient(manager, app.get());
        QList<std::shared_ptr<Outcome>> outcomes;
        for (int i = 0; i < 3; ++i)
            outcomes.append(start(client, client->requestForPath(QString(), {{"func", "slow"}, {"n", i}})));
        QTRY_COMPARE(m_service.requestsFor(QStringLiteral("slow")).size(), 3);

        if (destroyFirst == "client") {
            // A deleted child leaves its parent's list, so the reset of app below destroys just
            // the other one and nothing is freed twice.
            delete client;
        } else if (destroyFirst == "manager") {
            delete manager;
            // The client outlives its manager here and has to drop the operations whose replies
            // went with it. Waiting for that shows that none is left hanging.
            QTRY_VERIFY(client->findChildren<JSONRequestOperation *>().isEmpty());
        }
        app.reset();
        // What the ending left queued has run: a callback would come from nowhere else.
        QCoreApplication::sendPostedEvents();
        // The second call names DeferredDelete because a plain one leaves objects handed to
        // deleteLater() at this same loop level waiting. Both have to run before a total of 0
        // means anything.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto &outcome : std::as_const(outcomes))
            QCOMPARE(outcome->total(), 0);
    }

    void quittingWithRequestInFlightExitsCleanly()
    {
        QProcess child;
        // Under the sanitizers every use of freed memory still fails the child. Leaks are not
        // looked for there: Qt's network thread, stopped at exit, leaves the objects of a
        // transfer still in flight behind (a bare manager with one GET does the same).
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Added behind what is already set, separated by a colon, so the other options of the run
        // stay in force in the child.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(environment);
        // Starts this same program again. main() knows the argument and runs
        // quitWithRequestInFlight() instead of the tests.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("quit-with-request-in-flight")});
        QVERIFY(child.waitForFinished(30000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().right(2000).constData());
    }

    void multipartCarriesOnlyItsFieldsAndFile()
    {
        // The member has a vcode and a valid prize phone, so it would show if the multipart
        // request took on the common fields as a form request does.
        signIn(QStringLiteral("T-123"), QStringLiteral("13800138000"));
        m_service.setReply(QStringLiteral("update_userInfo"), TestService::Reply::json({{"code", 1}, {"msg", "ok"}}));
        // Holds line ends and a line that starts with two dashes, as a multipart boundary does. If
        // the body were split there, the data compared at the end would come out short.
        const QByteArray jpeg("\xFF\xD8\xFF\xE0 not really a picture \r\n--boundary-looking line\r\n\xFF\xD9", 48);
        auto outcome = std::make_shared<Outcome>();
        APIClient::sharedClient()->postMultipart(
            QString(), {{"func", "update_userInfo"}, {"user_id", 7}, {"nickname", "小步 & co"}},
            {{QStringLiteral("icon"), QStringLiteral("avatar.jpg"), QStringLiteral("image/jpeg"), jpeg}},
            [outcome](const ReplyValue &) { ++outcome->successes; }, [outcome](const APIError &) { ++outcome->failures; });
        QTRY_COMPARE(outcome->total(), 1);
        QCOMPARE(outcome->successes, 1);
        const TestService::Request r = lastRequest();
        QVERIFY(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(r.fieldNames(), (QStringList{"func", "nickname", "user_id"}));
        QCOMPARE(r.field("nickname"), QStringLiteral("小步 & co"));
        // Three fields and the file make four parts. The file is the last of them and isn't among
        // the field names.
        QCOMPARE(r.parts.size(), 4);
        const TestService::Part file = r.parts.last();
        QCOMPARE(file.name, QStringLiteral("icon"));
        QCOMPARE(file.fileName, QStringLiteral("avatar.jpg"));
        QCOMPARE(file.contentType, QByteArray("image/jpeg"));
        QCOMPARE(file.data, jpeg);
    }

    void jsonParameterEncoding()
    {
        // The crash report's own client: a plain client, no common fields.
        WebAccess manager;
        HTTPClient client(&manager);
        client.setParameterEncoding(HTTPClient::ParameterEncoding::Json);
        const URLRequest request = client.requestWithMethod("POST", m_service.baseUrl() + QStringLiteral("/c.php"),
                                                           {{"content", "a+b 步"}});
        QCOMPARE(request.request.rawHeader("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // In JSON the plus and the Chinese character go out as they are. The percent escapes
        // belong to the form encoding alone.
        QCOMPARE(request.body, QByteArray(R"({"content":"a+b 步"})"));
        // A GET puts its parameters in the address whatever encoding is set for bodies: they
        // follow the existing x=1 after an ampersand, with the blank as a plus. The request is
        // only built and never sent, so the host doesn't have to exist.
        const URLRequest get = client.requestWithMethod("GET", QStringLiteral("http://h.invalid/p?x=1"), {{"q", "a b"}});
        QCOMPARE(get.request.url().toString(QUrl::FullyEncoded), QStringLiteral("http://h.invalid/p?x=1&q=a+b"));
        QVERIFY(get.body.isEmpty());
    }

    void propertyListParameterEncoding()
    {
        WebAccess manager;
        HTTPClient client(&manager);
        client.setParameterEncoding(HTTPClient::ParameterEncoding::PropertyList);
        const QVariantMap parameters{{"content", "a+b <步>&"}, {"count", 3}, {"list", QVariantList{true, 1.5}}};
        const URLRequest request = client.requestWithMethod("POST", QStringLiteral("http://h.invalid/p.php"), parameters);
        QCOMPARE(request.request.rawHeader("Content-Type"), QByteArray("application/x-plist; charset=utf-8"));
        QVERIFY(request.body.contains("<plist version=\"1.0\">"));
        // Parsed back instead of compared as text. The angle brackets and the ampersand must be
        // escaped in XML, so getting the same text back shows that they were.
        const auto back = PropertyList::fromXml(request.body);
        QVERIFY(back);
        QCOMPARE(back->toMap().value("content").toString(), QStringLiteral("a+b <步>&"));
        QCOMPARE(back->toMap().value("count").toInt(), 3);
        QCOMPARE(back->toMap().value("list").toList(), (QVariantList{true, 1.5}));
        // No parameters means no body at all, not an empty property list.
        QVERIFY(client.requestWithMethod("POST", QStringLiteral("http://h.invalid/p.php"), {}).body.isEmpty());
    }

    void secretsNeverReachTheLog()
    {
        // Nothing the client logs, at any level and on any outcome, holds the body's secrets.
        signIn(QStringLiteral("TOKEN-5f3a"));
        s_messages.clear();
        {
            // Opens the debug level for the program's own categories. Messages the filter
            // suppressed would never reach the handler, and the test would pass without having
            // seen them.
            QLoggingCategory::setFilterRules(QStringLiteral("korvane.*.debug=true"));
            const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
            // A failing QCOMPARE returns from the middle of the block, and the guard puts the old
            // handler and the rules back on that way out too. It also ends the recording before
            // the messages are searched.
            const auto restore = qScopeGuard([previous] {
                qInstallMessageHandler(previous);
                QLoggingCategory::setFilterRules(QString());
            });
            const QVariantMap secrets{{"func", "leak"}, {"password", "PASS-9c1e"}, {"device_tokens", "PUSH-77d0"}};
            // One reply for each way a request can end: a success, an HTTP error, a body that
            // isn't JSON and a lost connection. Each may log something different.
            for (const TestService::Reply &reply : {TestService::Reply::json({{"code", 1}}), TestService::Reply::httpError(500),
                                                    TestService::Reply::garbage(), TestService::Reply::drop()}) {
                m_service.setReply(QStringLiteral("leak"), reply);
                QCOMPARE(send(QString(), secrets)->total(), 1);
            }
        }
        // Covers the member's vcode as well as the two values given as parameters, since the
        // client adds it to the body itself.
        const QRegularExpression secret(QStringLiteral("TOKEN-5f3a|PASS-9c1e|PUSH-77d0"));
        for (const QString &message : std::as_const(s_messages))
            QVERIFY2(!secret.match(message).hasMatch(), qPrintable(message));
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Decided before an application object exists, because the child makes its own and a process
    // can have only one at a time. With any other arguments the normal test run follows.
    if (argc == 2 && qstrcmp(argv[1], "quit-with-request-in-flight") == 0)
        return quitWithRequestInFlight(argc, argv);
    // Made before the test object, whose members include the service and the environment, and so
    // destroyed after them.
    QCoreApplication app(argc, argv);
    TestAPIClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_apiclient.moc"
