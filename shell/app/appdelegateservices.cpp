// The application delegate's push registration, push token sync and crash-report
// upload, as the launch sequence and login success use them.
#include "appdelegate.h"

#include "platform/config.h"
#include "platform/kits/pushkit.h"
#include "platform/settings.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/models/userinfo.h"
#include "steps/device/utildevice.h"

namespace {
const QString kPushTokenKey = QStringLiteral("keyPushDeviceToken");
} // namespace

void AppDelegate::initPushService(const QVariantMap &launchOptions)
{
    PushKit &push = PushKit::instance();
    push.start(Config::instance().value(QStringLiteral("kits/pushAppKey")), launchOptions);
    push.registerForRemoteNotification(true);
}

void AppDelegate::uploadPushDeviceToken()
{
    const auto member = userInfo();
    if (!member || member->userId() == 0)
        return;
    Settings &settings = Settings::standard();
    const QString token = m_deviceToken;
    if (!token.isEmpty() && settings.stringValue(kPushTokenKey) != token) {
        const QVariantMap fields{{QStringLiteral("func"), QStringLiteral("sync_data")},
                                 {QStringLiteral("user_id"), QString::number(member->userId())},
                                 {QStringLiteral("vcode"), member->vcode()},
                                 {QStringLiteral("device_tokens"), token}};
        APIClient::sharedClient()->requestPath(
            QString(), fields,
            [this](const QJsonObject &reply) {
                if (intForKey(reply, QStringLiteral("code")) == 1) {
                    Settings::standard().setString(kPushTokenKey, m_deviceToken);
                    Settings::standard().sync();
                }
            },
            [](const APIError &) {}, this);
    }
    settings.sync();
}

void AppDelegate::installUncaughtExceptionHandler()
{
    // The crash reporter installs its handlers here once it is part of the app.
}

void AppDelegate::uploadCrashLog()
{
    UtilDevice &device = UtilDevice::sharedUtilDevice();
    if (!device.isExsitCrashLog())
        return;
    const auto log = device.getCrashLog();
    if (!log)
        return;
    // A client of its own: the report goes to the second host without the common fields.
    auto *client = new HTTPClient(APIClient::sharedClient()->networkManager(), this);
    const QString url = Config::instance().secondHost() + QStringLiteral("/api/mobile/crash_ios.php");
    client->postPath(
        url, *log,
        [client](const QJsonObject &reply) {
            if (intForKey(reply, QStringLiteral("msg")) == 1)
                UtilDevice::sharedUtilDevice().deleteCrashLog();
            client->deleteLater();
        },
        [client](const APIError &) { client->deleteLater(); }, this);
}
