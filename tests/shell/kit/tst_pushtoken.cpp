/*
 * Checks that the push token is posted when the app registers, when it returns to the foreground
 * and even when registration fails. One test service runs for all the tests, and the notification
 * service is a shared object, so both are cleared at the start of a test before anything is
 * counted. Requests arrive asynchronously, hence the retrying comparisons.
 */
#include "platform/notificationcenter.h"
#include "shell/kit/fqnotificationservice.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QTest>

/// The older push token service: exactly four fields, no operation, no common fields.
class TestPushToken : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    TestService m_service;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
    }

    void tokenIsPostedAgainOnReturnToTheForeground()
    {
        FQNotificationService &service = FQNotificationService::sharedService();
        service.reset();
        m_service.clearRequests();
        service.postDeviceToken(); // no token yet: nothing
        service.successRegisterWithDeviceToken(QByteArray::fromHex("0a1b2c3d"));
        QCOMPARE(*service.deviceToken(), QStringLiteral("0a1b2c3d"));
        NotificationCenter::defaultCenter().post(QStringLiteral("UIApplicationWillEnterForegroundNotification"));
        // One request comes from the registration and one from the foreground notification; the
        // call made before there was a token adds none.
        QTRY_COMPARE(m_service.requests().size(), 2);
        for (const auto &request : m_service.requests()) {
            QCOMPARE(request.fieldNames(), (QStringList{"device_id", "device_token", "device_type", "userid"}));
            QCOMPARE(request.field("device_token"), QStringLiteral("0a1b2c3d"));
            QCOMPARE(request.field("device_type"), QStringLiteral("iOS"));
            QCOMPARE(request.field("userid"), QStringLiteral(""));
            QVERIFY(!request.field("device_id").isEmpty());
        }
    }

    void failedRegistrationStillPosts()
    {
        FQNotificationService &service = FQNotificationService::sharedService();
        service.reset();
        m_service.clearRequests();
        service.failedRegisterWithError(QStringLiteral("no push service"));
        QTRY_COMPARE(m_service.requests().size(), 1);
        // Presence is checked apart from the value: a failed registration sends the field, but
        // empty.
        QVERIFY(m_service.requests().first().hasField("device_token"));
        QCOMPARE(m_service.requests().first().field("device_token"), QStringLiteral(""));
    }
};

KORVANE_TEST_MAIN(TestPushToken)
#include "tst_pushtoken.moc"
