/*
 * Tests how three step sources, a pedometer app, Xiaomi and Misfit, are bound to and unbound from
 * the signed-in member's account. Each case prepares a reply on a local test service, drives the
 * link through its manager and then compares the form sent, the notifications posted, the stored
 * device record, the member's device type and today's steps. The managers and kits are singletons
 * that outlast a test, so init resets the data, starts a new service and sets the kits up again.
 * Replies must be set before the link is driven, and whatever follows from them arrives through
 * the event loop, so those checks wait.
 */
#include "platform/config.h"
#include "platform/documents.h"
#include "platform/kits/misfitcloudkit.h"
#include "support/begunrequests.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "shell/account/screenfixture.h"
#include "shell/services/openurlrouter.h"
#include "shell/services/urlentry.h"
#include "steps/cloud/jibuqimangager.h"
#include "steps/cloud/misfitmanager.h"
#include "steps/cloud/xiaomimanager.h"
#include "steps/device/utildevice.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The values also serve as indexes into the list of names in unbindReplies, so the order here and
// there must agree. The data tables store them as int.
enum Link { Jibuqi, Xiaomi, Misfit };

/// Every notification a link posts, as "name" or "name object".
struct Posted {
    // Create it before the action under test, since it records only what is posted after it
    // subscribed. The callbacks capture this, so the object must stay where it was built.
    Posted()
    {
        for (const char *name : {"xiaomiShowLoadingView", "pedometerDeviceBandingSuccess", "pedometerDeviceBandingFailed",
                                 "pedometerDeviceDeleteSuccess", "notification_loginAgain"}) {
            NotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(name), [this](const Notification &n) {
                // Trimming removes the blank left behind the name when the notification has no
                // object or an empty one, so such an entry is the bare name.
                log << (n.name + QLatin1Char(' ') + n.object.toString()).trimmed();
            });
        }
    }
    QObject observer;
    QStringList log;
};

/// Everything logged while it lives.
struct LogCapture {
    // The handler is global to the process, so the one replaced is kept and put back by the
    // destructor. While the capture lives, messages go into the list and are not passed on.
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { lines() << message; }
    // Qt takes a plain function as its handler, which has no object to write to, so the list is
    // static. It is not emptied between captures: lines from earlier rows stay and are searched
    // again.
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    QtMessageHandler previous;
};

} // namespace

class TestCloudLinks : public QObject
{
    Q_OBJECT
private:
    // One environment serves the whole class; init clears its data before each test. The fixture
    // with its service is built anew each time instead.
    TestEnv m_env;
    std::unique_ptr<ScreenFixture> m_fixture;

    TestService &service() { return m_fixture->service; }
    static int deviceType() { return AppDelegate::instance().userInfo()->deviceType(); }

    /// Binds through @p link as the equipment screen does, the kit answering with @p credential.
    static void bind(int link, const QString &credential)
    {
        switch (link) {
        case Jibuqi:
            JibuqiMangager::sharedJibuqiMangager().grantJibuqiAPP();
            break;
        // Plays the account kit's part by calling the manager's callbacks in the order of a real
        // login: login finished first, then the code. Only the code leads to a grant request.
        case Xiaomi: {
            XiaomiManager &xiaomi = XiaomiManager::sharedXiaomiManager();
            xiaomi.loginXiaomiSDK();
            xiaomi.xiaomiLoginFinished();
            xiaomi.xiaomiDidReceiveCode(credential);
            break;
        }
        case Misfit:
            MisfitManager::sharedMisfitManager().connectToMisfitWithAPPID(QStringLiteral("key"), QStringLiteral("secret"));
            // The return URL must be made after the connect, because it belongs to the connect
            // under way and the manager refuses one from an earlier connect.
            QVERIFY(OpenUrlRouter::openURL(MisfitCloudKit::instance().returnUrl(credential).toString()));
            break;
        }
    }
    static void unbind(int link)
    {
        if (link == Jibuqi)
            JibuqiMangager::sharedJibuqiMangager().deleteGrantJibuqiAPP();
        else if (link == Xiaomi)
            XiaomiManager::sharedXiaomiManager().logOutXiaomiSDK();
        else
            MisfitManager::sharedMisfitManager().deleteGrantMisfitAPP();
    }
    /// A step record for today, so that a binding's drop of today shows.
    static void walkToday()
    {
        // The date is fixed, so the steps count as today's only while the clock reads 2026-12-14.
        // Callers put a ScopedManualClock in place first, and the comparison below fails if the
        // day does not match.
        UtilDevice &device = UtilDevice::sharedUtilDevice();
        device.addStepPeriodWithStartTime(QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("2026-12-14 08:10:00"), 500,
                                          QStringLiteral("ZRT-370D9C01BAD9"));
        QCOMPARE(device.getTodayTotalNumber(), 500);
    }

private Q_SLOTS:
    void init()
    {
        // Old data goes before the fixture starts and the member signs in, so nothing from the
        // previous test is picked up. The member starts with device type 1, the value that the
        // failing grants must leave unchanged.
        m_env.resetData();
        m_fixture = std::make_unique<ScreenFixture>();
        QVERIFY(m_fixture->start());
        signInWalker(QString(), 1);
        UtilDevice::sharedUtilDevice().initPedometerData();
        // The kit records its calls across tests; kitsWithoutACredentialSendNothing relies on the
        // first recorded one being its own connect.
        MisfitCloudKit::instance().clear();
        // The app id has to be in the configuration before initXiaomiSDK sets up the kit. That
        // call is repeated for every test because the redirect contains the address of the current
        // fixture's service.
        Config::instance().setValue(QStringLiteral("kits/xiaomiAppId"), QStringLiteral("2882303761517000000"));
        XiaomiManager::sharedXiaomiManager().initXiaomiSDK(); // with this test's settings
    }
    void cleanup()
    {
        m_fixture.reset();
        AppDelegate::instance().setUserInfo(nullptr);
    }

    void grantSendsTheLinksForm_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QString>("grantType");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("device");
        QTest::newRow("pedometer app") << int(Jibuqi) << QString() << "virtual" << "" << "jibuqi";
        // The characters +, / and = are the ones form encoding can damage; an unescaped + is
        // decoded as a blank. The credential must arrive exactly as the kit gave it.
        QTest::newRow("xiaomi") << int(Xiaomi) << "C0DE+/=" << "authorization" << "C0DE+/=" << "xiaomi";
        QTest::newRow("misfit") << int(Misfit) << "t0k+n/=" << "authorization_token" << "t0k+n/=" << "misfit";
    }
    void grantSendsTheLinksForm()
    {
        QFETCH(int, link);
        QFETCH(QString, credential);
        QFETCH(QString, grantType);
        QFETCH(QString, code);
        QFETCH(QString, device);
        // Installed before the binding starts, so that messages logged at any step of it are
        // searched for the credential.
        const LogCapture logs;
        Posted posted;
        service().setReply(QStringLiteral("grant"), TestService::Reply::json({{"code", 1}, {"msg", ""}}));
        bind(link, credential);
        QVERIFY(m_fixture->waitFor(QStringLiteral("grant")));
        const TestService::Request request = service().requestsFor(QStringLiteral("grant")).first();
        QCOMPARE(request.field(QStringLiteral("user_id")), QStringLiteral("42"));
        QCOMPARE(request.field(QStringLiteral("vcode")), QStringLiteral("tok"));
        QCOMPARE(request.field(QStringLiteral("grant_type")), grantType);
        // The pedometer app has no code to send, yet the field itself must be in the form, with an
        // empty value.
        QVERIFY(request.hasField(QStringLiteral("code")));
        QCOMPARE(request.field(QStringLiteral("code")), code);
        QCOMPARE(request.field(QStringLiteral("device")), device);
        // The reply is handled in the event loop, so the comparison is retried until both
        // notifications are there. Their order matters: loading first, then the result.
        QTRY_COMPARE(posted.log, (QStringList{"xiaomiShowLoadingView", "pedometerDeviceBandingSuccess"}));
        // The credential is kept with the record's secrets, never in its file nor a log.
        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), 1);
        // A paired device is stored as a variant, and std::get throws if the entry is of another
        // kind, so this line also checks the type of the record.
        const DeviceInfo record = std::get<DeviceInfo>(devices.first());
        QCOMPARE(record.brodcastName(), device);
        // The record's uuid is the credential; the pedometer app has none and uses its own name
        // instead.
        QCOMPARE(record.uuid(), credential.isEmpty() ? QStringLiteral("jibuqi") : credential);
        // An empty credential has to be left out, because every text contains the empty string and
        // the checks would fail for no reason.
        if (!credential.isEmpty()) {
            QVERIFY(!Documents::read(QStringLiteral("DeviceInfo.plist"))->contains(credential.toUtf8()));
            for (const QString &line : LogCapture::lines())
                QVERIFY2(!line.contains(credential), qPrintable(line));
        }
    }

    // The cloud's page returns through the app's URL entry: a second start hands it over.
    void misfitReturnsThroughTheUrlEntry()
    {
        service().setReply(QStringLiteral("grant"), TestService::Reply::json({{"code", 1}}));
        // Declared before both entries and so destroyed after them: the directory outlives the
        // objects that use the socket and lock file in it.
        const QTemporaryDir names; // the URL entry's socket and lock file, gone with the test
        const QString name = names.filePath(QStringLiteral("urlentry"));
        UrlEntry running;
        // The first start finds no other instance and keeps running. It has to come first, since
        // the second one hands its URL over to it.
        QCOMPARE(running.start({QStringLiteral("korvane")}, name), UrlEntry::Start::Run);
        // Connecting before returnUrl is made gives the URL a connect to belong to; otherwise the
        // running entry's manager would not accept it.
        MisfitManager::sharedMisfitManager().connectToMisfitWithAPPID(QStringLiteral("key"), QStringLiteral("secret"));
        UrlEntry second;
        const QString url = MisfitCloudKit::instance().returnUrl(QStringLiteral("tok3n")).toString();
        QCOMPARE(second.start({QStringLiteral("korvane"), url}, name), UrlEntry::Start::HandedOver);
        QVERIFY(m_fixture->waitFor(QStringLiteral("grant")));
        QCOMPARE(service().requestsFor(QStringLiteral("grant")).first().field(QStringLiteral("code")), QStringLiteral("tok3n"));
        QCOMPARE(MisfitManager::sharedMisfitManager().accessToken(), QStringLiteral("tok3n"));
        // The device type changes only when the grant's reply has been handled, which is later
        // than the arrival of the request awaited above. The value 10 is the one for Misfit.
        QTRY_COMPARE(deviceType(), 10);
    }

    // The loading notice comes only once the kit has answered, and a kit ending without a
    // credential sends nothing at all.
    void kitsWithoutACredentialSendNothing()
    {
        Posted posted;
        // Counts requests from here on as they are begun, so it is created before the first
        // connect. The closing check for 0 covers the Misfit endings and the Xiaomi callbacks
        // together.
        RequestWatch watch;
        MisfitManager &misfit = MisfitManager::sharedMisfitManager();
        MisfitCloudKit &kit = MisfitCloudKit::instance();
        misfit.connectToMisfitWithAPPID(QStringLiteral("key"), QStringLiteral("secret"));
        QCOMPARE(kit.methods(), QStringList{"connect"});
        QCOMPARE(kit.calls().first().arguments, (QVariantList{true, true, QString()})); // no secret recorded
        QVERIFY(posted.log.isEmpty());
        // The URL is accepted as the kit's own even though it brings an error and no token.
        // Accepting it ends the connect, which is why each further case connects again.
        QVERIFY(OpenUrlRouter::openURL(kit.returnUrl(QString(), QStringLiteral("access_denied")).toString()));
        misfit.connectToMisfitWithAPPID(QStringLiteral("key"), QStringLiteral("secret"));
        QVERIFY(OpenUrlRouter::openURL(kit.returnUrl(QString()).toString()));
        // A return URL of an older connect, another scheme or none under way is not the kit's.
        misfit.connectToMisfitWithAPPID(QStringLiteral("key"), QStringLiteral("secret"));
        const QUrl stale = kit.returnUrl(QStringLiteral("old"));
        misfit.connectToMisfitWithAPPID(QStringLiteral("key"), QStringLiteral("secret"));
        QVERIFY(!misfit.canHandleOpenUrl(stale));
        QVERIFY(!misfit.canHandleOpenUrl(QUrl(QStringLiteral("https://misfit/authorize?state=4&access_token=x"))));
        // The cancelled return ends the last connect, so the late URL on the next line finds none
        // under way and is refused despite its token.
        QVERIFY(OpenUrlRouter::openURL(kit.returnUrl(QString(), QStringLiteral("cancelled")).toString()));
        QVERIFY(!misfit.canHandleOpenUrl(kit.returnUrl(QStringLiteral("late"))));

        XiaomiManager &xiaomi = XiaomiManager::sharedXiaomiManager();
        // An empty code is treated like the failed, cancelled and invalid-token callbacks after
        // it: no request, no notification and no record.
        xiaomi.xiaomiDidReceiveCode(QString());
        xiaomi.xiaomiLoginFailed(QStringLiteral("denied"));
        xiaomi.xiaomiLoginCancelled();
        xiaomi.xiaomiAccessTokenInvalid();
        QCOMPARE(watch.begun(), 0);
        QVERIFY(posted.log.isEmpty());
        QVERIFY(UtilDevice::getPairDevices().isEmpty());
    }

    void accountKitCallbackOrder()
    {
        XiaomiManager &xiaomi = XiaomiManager::sharedXiaomiManager();
        XiaomiAccountKit *kit = xiaomi.xiaomiInstance();
        QVERIFY(kit);
        // The cast yields the address of the manager's delegate part, which can differ from the
        // address of the whole object when a class has several bases.
        QCOMPARE(kit->delegate(), static_cast<XiaomiAccountKitDelegate *>(&xiaomi));
        QCOMPARE(kit->redirect(), QUrl(service().baseUrl() + QStringLiteral("/mi.php")));
        QVERIFY(kit->hasAppId());
        xiaomi.loginXiaomiSDK();
        QCOMPARE(kit->methods(), QStringList{"login"});
        xiaomi.xiaomiLoginFinished();
        // A finished login leads to a request for the pass code, not to a grant. The service has
        // heard nothing so far, as the next check shows.
        QCOMPARE(kit->methods(), (QStringList{"login", "applyPassCode"}));
        QVERIFY(service().requests().isEmpty());
        // The unbinding goes out only from the kit's logged-out answer.
        service().setReply(QStringLiteral("unbind_device"), TestService::Reply::json({{"code", 2}}));
        xiaomi.logOutXiaomiSDK();
        QCOMPARE(kit->methods(), (QStringList{"login", "applyPassCode", "logout"}));
        // Still empty right after logOutXiaomiSDK returns: the kit's answer comes later, through
        // the event loop that waitFor runs.
        QVERIFY(service().requests().isEmpty());
        QVERIFY(m_fixture->waitFor(QStringLiteral("unbind_device")));
    }

    void grantReplies_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QByteArray>("reply"); // empty: the connection drops
        QTest::addColumn<QStringList>("posted");
        // The record's product type and the member's device type are separate numberings: Xiaomi
        // is 3 in the first and 7 in the second. When the grant fails there is no record and the
        // member stays at 1.
        QTest::addColumn<int>("productType"); // 0: no record
        QTest::addColumn<int>("deviceType");
        const QStringList bound{"xiaomiShowLoadingView", "pedometerDeviceBandingSuccess"};
        const QStringList network{"xiaomiShowLoadingView", "pedometerDeviceBandingFailed 网络连接失败，请检查网络稍后重试"};
        const QStringList silentFailure{"xiaomiShowLoadingView", "pedometerDeviceBandingFailed"};
        QTest::newRow("pedometer app, code 1") << int(Jibuqi) << QByteArray(R"({"code":1})") << bound << 5 << 3;
        // The service may send the code as text, and "1" has to count the same as 1.
        QTest::newRow("xiaomi, code 1") << int(Xiaomi) << QByteArray(R"({"code":"1"})") << bound << 3 << 7;
        QTest::newRow("misfit, code 1") << int(Misfit) << QByteArray(R"({"code":1})") << bound << 4 << 10;
        QTest::newRow("code 2 is a success") << int(Jibuqi) << QByteArray(R"({"code":2,"rule":0})") << bound << 5 << 3;
        // The message is passed on unchanged, markup included; turning it into safe display text
        // is not done at this stage.
        QTest::newRow("rule 0: the message") << int(Xiaomi) << QByteArray(R"({"code":0,"rule":0,"msg":"<b>已绑定</b>"})")
                                             << QStringList{"xiaomiShowLoadingView", "pedometerDeviceBandingFailed <b>已绑定</b>"}
                                             << 0 << 1;
        // The request to log in again is posted before the failure, and the failure carries no
        // text although the reply has a message.
        QTest::newRow("rule 1: forced re-login")
            << int(Misfit) << QByteArray(R"({"code":0,"rule":1,"msg":"x"})")
            << QStringList{"xiaomiShowLoadingView", "notification_loginAgain", "pedometerDeviceBandingFailed"} << 0 << 1;
        QTest::newRow("rule 2") << int(Jibuqi) << QByteArray(R"({"code":0,"rule":2,"msg":"x"})") << silentFailure << 0 << 1;
        QTest::newRow("no code, no rule") << int(Jibuqi) << QByteArray(R"({"msg":null})") << silentFailure << 0 << 1;
        // A list is no usable code, so this is a failure. The rule "0" is read as 0 and the
        // message 7 as text, which gives the same outcome as the rule 0 row.
        QTest::newRow("code of the wrong type") << int(Jibuqi) << QByteArray(R"({"code":[1],"rule":"0","msg":7})")
                                                << QStringList{"xiaomiShowLoadingView", "pedometerDeviceBandingFailed 7"} << 0 << 1;
        QTest::newRow("not JSON") << int(Jibuqi) << QByteArray("<html>busy</html>") << network << 0 << 1;
        // Valid JSON that is not an object is handled like an unreadable reply or a dropped
        // connection: the network message is shown.
        QTest::newRow("a list") << int(Jibuqi) << QByteArray("[1]") << network << 0 << 1;
        QTest::newRow("transport") << int(Misfit) << QByteArray() << network << 0 << 1;
    }
    void grantReplies()
    {
        QFETCH(int, link);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, posted);
        QFETCH(int, productType);
        QFETCH(int, deviceType);
        ScopedManualClock clock;
        // Comes after the clock and before the binding: the 500 steps must already be there for
        // the last check to show whether the binding dropped or kept them.
        walkToday();
        Posted log;
        service().setReply(QStringLiteral("grant"), reply.isEmpty() ? TestService::Reply::drop()
                                                                    : TestService::Reply::text(reply, "application/json"));
        // The pedometer app ignores the credential, so one value serves all rows.
        bind(link, QStringLiteral("cred"));
        QTRY_COMPARE(log.log, posted);
        // Exactly one request, in the failing rows too: a refused or dropped grant is not repeated
        // automatically.
        QCOMPARE(service().requestsFor(QStringLiteral("grant")).size(), 1);
        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), productType ? 1 : 0);
        if (productType)
            QCOMPARE(std::get<DeviceInfo>(devices.first()).productType(), productType);
        // The fetched variable hides the member function of the same name, so this-> is needed to
        // call it.
        QCOMPARE(this->deviceType(), deviceType);
        // A binding starts today again under the new source; a refusal keeps it.
        QCOMPARE(UtilDevice::sharedUtilDevice().getTodayTotalNumber(), productType ? 0 : 500);
    }

    // A new binding replaces the record; the old account is not unbound on the service.
    void grantReplacesAnotherAccount()
    {
        // Starts from an existing Misfit record, product type 4, so that the 3 found at the end
        // shows it was replaced and not merely joined by a second one.
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(4, QStringLiteral("tok"), QStringLiteral("misfit"))));
        Posted log;
        service().setReply(QStringLiteral("grant"), TestService::Reply::json({{"code", 1}}));
        bind(Xiaomi, QStringLiteral("code"));
        QTRY_COMPARE(log.log.size(), 2);
        QCOMPARE(std::get<DeviceInfo>(UtilDevice::getPairDevices().first()).productType(), 3);
        QVERIFY(service().requestsFor(QStringLiteral("unbind_device")).isEmpty());
    }

    void unbindReplies_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<bool>("unbound");
        QTest::newRow("pedometer app, code 1") << int(Jibuqi) << QByteArray(R"({"code":1})") << QStringList{"pedometerDeviceDeleteSuccess"} << true;
        QTest::newRow("xiaomi, code 1") << int(Xiaomi) << QByteArray(R"({"code":"1"})") << QStringList{"pedometerDeviceDeleteSuccess"} << true;
        QTest::newRow("misfit, code 1") << int(Misfit) << QByteArray(R"({"code":1})") << QStringList{"pedometerDeviceDeleteSuccess"} << true;
        QTest::newRow("code 0, rule 0") << int(Jibuqi) << QByteArray(R"({"code":0,"rule":0,"msg":"m"})") << QStringList{"notification_loginAgain"} << false;
        QTest::newRow("code 0, rule 1") << int(Misfit) << QByteArray(R"({"code":0,"rule":1})") << QStringList{"notification_loginAgain"} << false;
        QTest::newRow("no code") << int(Xiaomi) << QByteArray(R"({"rule":5})") << QStringList{"notification_loginAgain"} << false;
        // Code 2 counts as a success for a grant, but here it changes nothing and posts nothing.
        // The two replies are judged by different rules.
        QTest::newRow("code 2") << int(Jibuqi) << QByteArray(R"({"code":2})") << QStringList{} << false;
        QTest::newRow("not JSON") << int(Jibuqi) << QByteArray("garbage") << QStringList{} << false;
        QTest::newRow("transport") << int(Misfit) << QByteArray() << QStringList{} << false;
    }
    void unbindReplies()
    {
        QFETCH(int, link);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, posted);
        QFETCH(bool, unbound);
        // Indexed by the Link value, so the order must be that of the enum. The same names are
        // what the service expects in the code field.
        static const QStringList names{"jibuqi", "xiaomi", "misfit"};
        ScopedManualClock clock;
        const int productType = link == Jibuqi ? 5 : link == Xiaomi ? 3 : 4;
        // The record and the member's device type are set directly instead of through a grant, so
        // the service sees only the unbinding.
        QVERIFY(UtilDevice::savePairDevice(DeviceInfo(productType, QStringLiteral("42"), names[link])));
        auto member = AppDelegate::instance().userInfo();
        member->setDeviceType(link == Jibuqi ? 3 : link == Xiaomi ? 7 : 10);
        walkToday();
        Posted log;
        service().setReply(QStringLiteral("unbind_device"), reply.isEmpty() ? TestService::Reply::drop()
                                                                            : TestService::Reply::text(reply, "application/json"));
        unbind(link);
        QTRY_COMPARE(service().requestsFor(QStringLiteral("unbind_device")).size(), 1);
        const TestService::Request request = service().requestsFor(QStringLiteral("unbind_device")).first();
        QCOMPARE(request.field(QStringLiteral("code")), names[link]);
        QCOMPARE(request.field(QStringLiteral("user_id")), QStringLiteral("42"));
        QCOMPARE(request.field(QStringLiteral("vcode")), QStringLiteral("tok"));
        // Several rows expect no notification, and an empty log would match even before the reply
        // arrived. Waiting for the answers first is what gives those comparisons a meaning.
        QVERIFY(service().waitForAnswers()); // the reply, and what its handler posts
        QCOMPARE(log.log, posted);
        QCOMPARE(UtilDevice::getPairDevices().isEmpty(), unbound);
        // The member began at 3, 7 or 10, so a device type of 1 can only come from the unbinding,
        // and it must appear exactly when that succeeded.
        QCOMPARE(deviceType() == 1, unbound);
        QCOMPARE(UtilDevice::sharedUtilDevice().getTodayTotalNumber(), unbound ? 0 : 500);
    }

    // The login restores an account the service holds, by the member's step source.
    void loginRestoresByDeviceType_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<int>("productType"); // 0: none
        // Device types 1 and 6 have no account on the service to restore, so the login creates no
        // record and posts nothing.
        QTest::newRow("phone") << 1 << 0;
        QTest::newRow("own band") << 6 << 0;
        QTest::newRow("pedometer app") << 3 << 5;
        QTest::newRow("xiaomi") << 7 << 3;
        QTest::newRow("misfit") << 10 << 4;
    }
    void loginRestoresByDeviceType()
    {
        QFETCH(int, deviceType);
        QFETCH(int, productType);
        ScopedManualClock clock;
        // Replaces the member signed in by init with one that has the row's device type, before
        // any steps are recorded.
        signInWalker(QString(), deviceType);
        walkToday();
        Posted log;
        AppDelegate::instance().loginSuccess();
        const auto devices = UtilDevice::getPairDevices();
        QCOMPARE(devices.size(), productType ? 1 : 0);
        QCOMPARE(log.log, productType ? QStringList{"pedometerDeviceBandingSuccess"} : QStringList{});
        // A login brings no credential from a kit, so the restored record carries the member's id
        // 42 as its uuid.
        if (productType)
            QCOMPARE(std::get<DeviceInfo>(devices.first()).uuid(), QStringLiteral("42"));
        QCOMPARE(this->deviceType(), deviceType);
        // Steps counted before the sign-in are nobody's: the sign-in drops them, whatever it restores.
        QCOMPARE(UtilDevice::sharedUtilDevice().getTodayTotalNumber(), 0);
        // The service already holds the link, so restoring it is a local matter and must not ask
        // for a new grant.
        QCOMPARE(service().requestsFor(QStringLiteral("grant")).size(), 0);
    }
};

KORVANE_TEST_MAIN(TestCloudLinks)
#include "tst_cloudlinks.moc"
