#include "fqnotificationservice.h"

#include "platform/device.h"
#include "platform/kits/pushkit.h"
#include "platform/notificationcenter.h"
#include "shell/client/apiclient.h"

FQNotificationService &FQNotificationService::sharedService()
{
    // Left alive at exit, so it is never destroyed after the application object.
    static auto *service = new FQNotificationService;
    return *service;
}

FQNotificationService::FQNotificationService()
    // A plain client: this request carries none of the common fields of the app's client.
    : m_client(std::make_unique<HTTPClient>(APIClient::sharedClient()->networkManager()))
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // There is no badge on this system, so going to the background needs nothing here.
    center.addObserver(this, QStringLiteral("UIApplicationDidEnterBackgroundNotification"), [](const Notification &) {});
    center.addObserver(this, QStringLiteral("UIApplicationWillEnterForegroundNotification"),
                       [this](const Notification &) { postDeviceToken(); });
}

FQNotificationService::~FQNotificationService()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void FQNotificationService::registerForRemoteNotification()
{
    PushKit::instance().registerForRemoteNotification(false);
}

void FQNotificationService::successRegisterWithDeviceToken(const QByteArray &token)
{
    m_deviceToken = QString::fromLatin1(token.toHex());
    postDeviceToken();
}

void FQNotificationService::failedRegisterWithError(const QString &)
{
    m_deviceToken = QStringLiteral("");
    postDeviceToken();
}

void FQNotificationService::postDeviceToken()
{
    if (!m_deviceToken)
        return;
    const QVariantMap fields{{QStringLiteral("device_id"), Device::uniqueGlobalDeviceIdentifier()},
                             {QStringLiteral("device_type"), QStringLiteral("iOS")},
                             {QStringLiteral("device_token"), *m_deviceToken},
                             {QStringLiteral("userid"), QStringLiteral("")}};
    m_client->postPath(QString(), fields, [](const ReplyValue &) {}, [](const APIError &) {}, this);
}
