/*
 * Runs PushHandler against a recording host, a local test service and kits that record their
 * calls, so its effects can be read back as data. An incoming payload must get past the sign-in
 * check, the quiet hours and the switch of its kind; it then opens the message centre and, in an
 * active app, shows an alert. The device token takes another path: it goes out in a sync_data
 * request and is stored in the settings once the service answers with code 1. Both paths use
 * singletons that outlive a single test, so init lets running requests end and then sets the
 * shared state back.
 */
#include "shell/services/pushhandler.h"

#include "recordinghost.h"
#include "support/begunrequests.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include "platform/kits/analyticskit.h"
#include "platform/kits/pushkit.h"
#include "support/manualclock.h"
#include "platform/settings.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// An invalid QVariant leaves the type key out, while a number is stored as a number, so a missing
// kind and a kind of the wrong type can both be built. The default alert is the text that
// pushByTypeAndSwitch expects to see.
QVariantMap payload(const QVariant &type, const QVariant &alert = QStringLiteral("您有一条新消息"))
{
    QVariantMap p{{QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), alert}}}};
    if (type.isValid())
        p.insert(QStringLiteral("type"), type);
    return p;
}

// An id of 0 signs out by setting no member at all. The id and the vcode set here are the ones
// tokenSyncOnlyWhenChanged looks for in the request.
void signIn(int userId)
{
    auto member = std::make_shared<UserInfo>();
    member->setUserId(userId);
    member->setVcode(QStringLiteral("vc-1"));
    AppDelegate::instance().setUserInfo(userId ? member : nullptr);
}

} // namespace

class TestPushHandler : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    ScopedManualClock m_clock;
    RecordingHost m_host;
    TestService m_service;
    // One handler serves all the tests. As the last member it is destroyed first, while the
    // service, the host and the clock still exist.
    PushHandler m_push;

    // The times are stored as texts without a check, so a test can also store something that is no
    // time, such as "xx".
    void setQuietHours(bool on, const QString &begin, const QString &end)
    {
        Settings &s = Settings::standard();
        s.setBool(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN"), on);
        s.setString(QStringLiteral("NOTIFICATION_REMOTE_BEGIN_TIME"), begin);
        s.setString(QStringLiteral("NOTIFICATION_REMOTE_END_TIME"), end);
    }
    void setSwitches(bool system, bool comment)
    {
        Settings::standard().setBool(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN_SYSTEM"), system);
        Settings::standard().setBool(QStringLiteral("NOTIFICATION_REMOTE_IS_OPEN_COMMENT"), comment);
    }
    // The time is meant in Shanghai, so the quiet hours see it unchanged only while the clock's
    // zone is Shanghai. A test that changes the zone has to put it back.
    void setNow(int hour, int minute)
    {
        m_clock->setNow(QDateTime(QDate(2026, 12, 14), QTime(hour, minute), QTimeZone("Asia/Shanghai")));
    }
    // Returns once a request has arrived; its reply may not be handled yet. Requests are counted
    // since the last clearRequests, so a test that waits for a second sync has to clear the first.
    void waitForSync() { QTRY_VERIFY(m_service.requestsFor(QStringLiteral("sync_data")).size() >= 1); }

private Q_SLOTS:
    void initTestCase()
    {
        AppHost::setInstance(&m_host);
        // Started first, so that the config gets the address of a running service.
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
    }
    void cleanupTestCase()
    {
        AppDelegate::instance().setUserInfo(nullptr);
        // The host is a member of this object, so the global pointer must be taken back before the
        // object goes away.
        AppHost::setInstance(nullptr);
    }
    void init()
    {
        // The answers of a test before, held or on their way, land before its traces are wiped,
        // not in this test (a late "code 1" would store its token here).
        m_service.sendDelayedNow();
        // Sending the held replies is not enough, as they must also be handled. Only when no
        // request is left can the data be wiped without a late write into it.
        QVERIFY(TestWait::until([] { return begunRequests() == 0; }));
        m_env.resetData();
        m_host.clear();
        m_host.active = true;
        m_service.clearRequests();
        PushKit::instance().clear();
        AnalyticsKit::instance().clear();
        // The launch payload and the token live in the AppDelegate singleton. Left over, they
        // would be shown or sent in the next test.
        AppDelegate::instance().setRemoteNotification({});
        AppDelegate::instance().setDeviceToken(QString());
        // From here on the state is one that lets a push through: a member signed in, both
        // switches on, quiet hours off, noon. It has to follow resetData, and a test then changes
        // only what it is about.
        signIn(7);
        setSwitches(true, true);
        setQuietHours(false, QStringLiteral("00:00"), QStringLiteral("00:00"));
        setNow(12, 0);
    }

    void quietHours_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("shown");
        // Overnight quiet hours 22:00-07:00, both ends included.
        QTest::newRow("overnight 23:30") << true << "22:00" << "07:00" << "23:30" << false;
        // The begin is later than the end, so the range runs over midnight. 06:59 is quiet because
        // it is not past 07:00, though it is well before 22:00.
        QTest::newRow("overnight 06:59") << true << "22:00" << "07:00" << "06:59" << false;
        // The end takes in its whole minute, so the first minute shown again is 07:01.
        QTest::newRow("overnight 07:00 end included") << true << "22:00" << "07:00" << "07:00" << false;
        QTest::newRow("overnight 22:00 begin included") << true << "22:00" << "07:00" << "22:00" << false;
        QTest::newRow("overnight 00:00 midnight") << true << "22:00" << "07:00" << "00:00" << false;
        QTest::newRow("overnight 07:01") << true << "22:00" << "07:00" << "07:01" << true;
        QTest::newRow("overnight 21:59") << true << "22:00" << "07:00" << "21:59" << true;
        // The defaults 00:00-00:00: the end counts as 2400, so every minute is quiet.
        QTest::newRow("defaults 00:00") << true << "00:00" << "00:00" << "00:00" << false;
        // Turning quiet hours on with the times left at 00:00 therefore silences the whole day.
        QTest::newRow("defaults 12:00") << true << "00:00" << "00:00" << "12:00" << false;
        QTest::newRow("defaults 23:59") << true << "00:00" << "00:00" << "23:59" << false;
        // An end of 0 with another begin: from the begin to the end of the day.
        QTest::newRow("end 00:00, before begin") << true << "21:00" << "00:00" << "20:59" << true;
        QTest::newRow("end 00:00, after begin") << true << "21:00" << "00:00" << "23:59" << false;
        // This range stops with the day: 23:59 is quiet, but 00:00 belongs to the next day and is
        // shown. In the overnight rows above midnight lies inside.
        QTest::newRow("end 00:00, at midnight") << true << "21:00" << "00:00" << "00:00" << true;
        // Equal ends: only that minute.
        QTest::newRow("equal ends 08:00") << true << "08:00" << "08:00" << "08:00" << false;
        // Equal times mean a full day only at 00:00; here one minute past the pair is already
        // shown.
        QTest::newRow("equal ends 08:01") << true << "08:00" << "08:00" << "08:01" << true;
        QTest::newRow("equal ends 07:59") << true << "08:00" << "08:00" << "07:59" << true;
        // Daytime quiet hours.
        QTest::newRow("daytime inside") << true << "09:00" << "18:00" << "12:00" << false;
        QTest::newRow("daytime after") << true << "09:00" << "18:00" << "18:01" << true;
        // Switched off: always shown.
        QTest::newRow("off, inside the times") << false << "22:00" << "07:00" << "23:30" << true;
        // The switch wins over the times: the same 00:00-00:00 that silences noon above has no
        // effect here.
        QTest::newRow("off, defaults") << false << "00:00" << "00:00" << "12:00" << true;
        // Missing or garbled times read as 0.
        QTest::newRow("missing times: all day") << true << "" << "" << "15:00" << false;
        // With the begin read as 0 the range is 00:00-01:00, and 00:30 falls inside it.
        QTest::newRow("garbled begin reads 0") << true << "xx" << "01:00" << "00:30" << false;
    }
    void quietHours()
    {
        QFETCH(bool, on);
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(QString, now);
        QFETCH(bool, shown);
        setQuietHours(on, begin, end);
        // setQuietHours has just stored an empty text. Removing the key gives the case of a time
        // that was never set.
        if (begin.isEmpty())
            Settings::standard().remove(QStringLiteral("NOTIFICATION_REMOTE_BEGIN_TIME"));
        if (end.isEmpty())
            Settings::standard().remove(QStringLiteral("NOTIFICATION_REMOTE_END_TIME"));
        const QTime time = QTime::fromString(now, QStringLiteral("HH:mm"));
        setNow(time.hour(), time.minute());
        // The result is true when the push may be shown, the reverse of "it is quiet now".
        QCOMPARE(PushHandler::controlTimeShowRemoteNotification(), shown);
    }

    void quietHoursUseTheDeviceZone()
    {
        setQuietHours(true, QStringLiteral("22:00"), QStringLiteral("07:00"));
        // 23:30 in Berlin is 06:30 the next morning in Shanghai: quiet either way,
        // but 15:00 in Berlin (22:00 in Shanghai) is shown only in Berlin.
        m_clock->setTimeZone(QTimeZone("Europe/Berlin"));
        // Berlin is at UTC+1 in December, so 15:00 there is 14:00 UTC and 22:00 in Shanghai. A
        // handler that read Shanghai time would land on the included begin and hold the push back.
        m_clock->setNow(QDateTime(QDate(2026, 12, 14), QTime(15, 0), QTimeZone("Europe/Berlin")));
        QVERIFY(PushHandler::controlTimeShowRemoteNotification());
        m_clock->setTimeZone(QTimeZone("Asia/Shanghai"));
    }

    void pushByTypeAndSwitch_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<bool>("systemOn");
        QTest::addColumn<bool>("commentOn");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("jumpType"); // 0: ignored
        QTest::newRow("system, active") << QVariant("system") << true << true << true << 1;
        // The background takes away only the alert; the message centre is still opened with jump
        // type 1.
        QTest::newRow("system, in background: no alert") << QVariant("system") << true << true << false << 1;
        QTest::newRow("system switched off") << QVariant("system") << false << true << true << 0;
        QTest::newRow("comment, active") << QVariant("comment") << true << true << true << 2;
        QTest::newRow("comment, in background") << QVariant("comment") << true << true << false << 2;
        QTest::newRow("comment switched off") << QVariant("comment") << true << false << true << 0;
        QTest::newRow("comment with only system on") << QVariant("comment") << true << false << false << 0;
        QTest::newRow("unknown type") << QVariant("like") << true << true << true << 0;
        QTest::newRow("no type") << QVariant() << true << true << true << 0;
        // The kind has to be a text. The number 1 is ignored, although 1 is the jump type that
        // "system" leads to.
        QTest::newRow("type not a text") << QVariant(1) << true << true << true << 0;
        QTest::newRow("type in another case") << QVariant("System") << true << true << true << 0;
    }
    void pushByTypeAndSwitch()
    {
        QFETCH(QVariant, type);
        QFETCH(bool, systemOn);
        QFETCH(bool, commentOn);
        QFETCH(bool, active);
        QFETCH(int, jumpType);
        setSwitches(systemOn, commentOn);
        m_host.active = active;
        const QVariantMap p = payload(type);
        m_push.didReceiveRemoteNotification(p);
        QCOMPARE(m_host.openedJumpTypes, jumpType ? QList<int>{jumpType} : QList<int>{});
        // An alert needs both a push that passed and an active app, while the jump above depends
        // on the push alone.
        QCOMPARE(m_host.alerts.size(), jumpType && active ? 1 : 0);
        if (jumpType) {
            QCOMPARE(AppDelegate::instance().notificationInfo(), p);
            QCOMPARE(AnalyticsKit::instance().calls().constLast().name, QStringLiteral("ID_GO_OPEN_APP_BY_NOTIFICATION"));
        } else {
            // A dropped push must not be counted as an opening of the app, so no event at all may
            // be recorded.
            QVERIFY(AnalyticsKit::instance().calls().isEmpty());
        }
        if (jumpType && active) {
            const RecordingHost::Alert alert = m_host.alerts.constFirst();
            QCOMPARE(alert.title, QStringLiteral("Tessaly健康"));
            QCOMPARE(alert.message, QStringLiteral("您有一条新消息"));
            QCOMPARE(alert.button, QStringLiteral("确定"));
            // The recording host only keeps the alert, so the press of its button is played by
            // hand. The press hands the unchanged payload on to the push kit.
            alert.onClick();
            QCOMPARE(PushKit::instance().calls().constLast().method, QStringLiteral("handleRemoteNotification"));
            QCOMPARE(PushKit::instance().calls().constLast().arguments, QVariantList{p});
        }
    }

    void quietPushIsDropped()
    {
        // These times cover the whole day, so the noon set by init is quiet. The kind and its
        // switch would let the push through.
        setQuietHours(true, QStringLiteral("00:00"), QStringLiteral("00:00"));
        m_push.didReceiveRemoteNotification(payload(QStringLiteral("system")));
        QVERIFY(m_host.openedJumpTypes.isEmpty());
        QVERIFY(m_host.alerts.isEmpty());
    }

    void pushWhileSignedOutIsDropped()
    {
        // Everything else set by init would let this push through, so the absent member is what
        // stops it.
        signIn(0);
        m_push.didReceiveRemoteNotification(payload(QStringLiteral("system")));
        QVERIFY(m_host.openedJumpTypes.isEmpty());
    }

    void malformedPayloads_data()
    {
        QTest::addColumn<QVariantMap>("p");
        QTest::addColumn<QString>("message");
        QTest::newRow("no aps") << QVariantMap{{"type", "system"}} << "";
        QTest::newRow("aps not a map") << QVariantMap{{"type", "system"}, {"aps", "text"}} << "";
        // An alert given as a map is not searched for its body: the message stays empty, but the
        // alert still appears.
        QTest::newRow("alert not a text") << payload(QStringLiteral("system"), QVariantMap{{"body", "x"}}) << "";
        QTest::newRow("rich text shown as it is") << payload(QStringLiteral("system"), "<b>hi</b>") << "<b>hi</b>";
        // 500 letters are cut to 199 plus one ellipsis character, which makes 200 in all.
        QTest::newRow("long alert cut") << payload(QStringLiteral("system"), QString(500, QLatin1Char('a')))
                                        << QString(199, QLatin1Char('a')) + QChar(0x2026);
    }
    void malformedPayloads()
    {
        QFETCH(QVariantMap, p);
        QFETCH(QString, message);
        m_push.didReceiveRemoteNotification(p);
        // The kind is known: the message centre opens; the alert shows what text there is.
        QCOMPARE(m_host.openedJumpTypes, QList<int>{1});
        QCOMPARE(m_host.alerts.constFirst().message, message);
    }

    void launchPayloadWaitsForMember()
    {
        const QVariantMap p = payload(QStringLiteral("comment"));
        AppDelegate::instance().setRemoteNotification(p);
        signIn(0);
        m_push.showRemoteNotification();
        QVERIFY(m_host.openedJumpTypes.isEmpty());
        // A launch payload is kept while nobody is signed in, unlike a push that arrives in the
        // running app, which is dropped.
        QCOMPARE(AppDelegate::instance().remoteNotification(), p);
        signIn(7);
        m_push.showRemoteNotification();
        QCOMPARE(m_host.openedJumpTypes, QList<int>{2});
        // Showing the payload also uses it up. Were it kept, the third call below would open the
        // message centre again and the count would be 2.
        QVERIFY(AppDelegate::instance().remoteNotification().isEmpty());
        m_push.showRemoteNotification();
        QCOMPARE(m_host.openedJumpTypes.size(), 1);
    }

    void registration()
    {
        m_push.initPushService({{QStringLiteral("k"), 1}});
        QCOMPARE(PushKit::instance().methods(),
                 (QStringList{"start", "registerForRemoteNotification", "setLogEnabled", "setAutoAlert"}));
        // Positions 1 and 3 rely on the call order checked just above:
        // registerForRemoteNotification gets true and setAutoAlert gets false. The handler puts up
        // its own alert for a push.
        QCOMPARE(PushKit::instance().calls().at(1).arguments, QVariantList{true});
        QCOMPARE(PushKit::instance().calls().at(3).arguments, QVariantList{false});
    }

    void tokenSyncOnlyWhenChanged()
    {
        m_service.setReply(QStringLiteral("sync_data"), TestService::Reply::json({{"code", 1}, {"msg", "ok"}}));
        m_push.didRegisterForRemoteNotificationsWithDeviceToken(QByteArray::fromHex("0a1b2c3d"));
        // Each byte becomes two lowercase hex digits, so the leading 0a keeps its zero and four
        // bytes give eight characters.
        QCOMPARE(AppDelegate::instance().deviceToken(), QStringLiteral("0a1b2c3d"));
        waitForSync();
        const TestService::Request request = m_service.requestsFor(QStringLiteral("sync_data")).constFirst();
        QCOMPARE(request.field(QStringLiteral("user_id")), QStringLiteral("7"));
        QCOMPARE(request.field(QStringLiteral("vcode")), QStringLiteral("vc-1"));
        QCOMPARE(request.field(QStringLiteral("device_tokens")), QStringLiteral("0a1b2c3d"));
        // The token is stored when the reply is handled, which may be after waitForSync has
        // returned, so this has to wait.
        QTRY_COMPARE(Settings::standard().stringValue(PushHandler::pushDeviceTokenKey()), QStringLiteral("0a1b2c3d"));

        // The same token again: nothing is sent.
        m_service.clearRequests();
        // Watches from this point, after the first sync, so that request does not count. Both ways
        // to start an upload are then tried with the token already stored.
        RequestWatch watch;
        m_push.uploadPushDeviceToken();
        m_push.didRegisterForRemoteNotificationsWithDeviceToken(QByteArray::fromHex("0a1b2c3d"));
        QCOMPARE(watch.begun(), 0);

        // After logout forgets the stored token, the next login sends it again.
        Settings::standard().remove(PushHandler::pushDeviceTokenKey());
        // AppDelegate still holds the token; only the stored copy is gone. The two differ again,
        // and that is what brings on a new upload.
        m_push.uploadPushDeviceToken();
        waitForSync();
    }

    void tokenSyncNeedsMemberAndToken()
    {
        m_service.setReply(QStringLiteral("sync_data"), TestService::Reply::json({{"code", 1}}));
        RequestWatch watch;
        // This call has a member but no token, the one further down a token but no member, so each
        // is stopped by one missing part.
        m_push.uploadPushDeviceToken(); // no token yet
        signIn(0);
        AppDelegate::instance().setDeviceToken(QStringLiteral("abcd"));
        m_push.uploadPushDeviceToken(); // nobody signed in
        QCOMPARE(watch.begun(), 0);
    }

    void refusedSyncStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("code 0") << QByteArray(R"({"code":0,"msg":"失败"})");
        // Only the code decides: without it a friendly "ok" still counts as a refusal.
        QTest::newRow("no code") << QByteArray(R"({"msg":"ok"})");
        QTest::newRow("garbage") << QByteArray("<<<");
    }
    void refusedSyncStoresNothing()
    {
        QFETCH(QByteArray, reply);
        m_service.setReply(QStringLiteral("sync_data"), TestService::Reply::text(reply, "application/json"));
        AppDelegate::instance().setDeviceToken(QStringLiteral("abcd"));
        m_push.uploadPushDeviceToken();
        waitForSync();
        // That nothing is stored cannot be waited for directly. Checked right after waitForSync,
        // the key could be absent just because the reply was not handled yet.
        QTRY_COMPARE(begunRequests(), 0); // the reply is handled and let go
        QVERIFY(!Settings::standard().contains(PushHandler::pushDeviceTokenKey()));
    }

    void syncStoresTheTokenItSent()
    {
        // The reply is held until sendDelayedNow, which leaves time to change the token. Its code
        // is the text "1", which has to count the same as the number.
        m_service.setReply(QStringLiteral("sync_data"), TestService::Reply::json({{"code", "1"}}).held());
        AppDelegate::instance().setDeviceToken(QStringLiteral("aaaa"));
        m_push.uploadPushDeviceToken();
        waitForSync();
        // A new token arrives while the reply travels.
        AppDelegate::instance().setDeviceToken(QStringLiteral("bbbb"));
        m_service.sendDelayedNow();
        // What is stored is the token the service has confirmed, not the current one. With "bbbb"
        // stored here, the next upload would see no change and the service would never get the new
        // token.
        QTRY_COMPARE(Settings::standard().stringValue(PushHandler::pushDeviceTokenKey()), QStringLiteral("aaaa"));
        // So the new one still goes out.
        m_service.clearRequests();
        m_service.setReply(QStringLiteral("sync_data"), TestService::Reply::json({{"code", 1}}));
        m_push.uploadPushDeviceToken();
        waitForSync();
        QCOMPARE(m_service.requestsFor(QStringLiteral("sync_data")).constFirst().field(QStringLiteral("device_tokens")),
                 QStringLiteral("bbbb"));
    }
};

KORVANE_TEST_MAIN(TestPushHandler)
#include "tst_pushhandler.moc"
