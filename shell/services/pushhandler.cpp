/*
 * Moves the device token from the system to the service, and an incoming payload to an alert and
 * the message centre. The token and the payloads are held in the app delegate, so each step reads
 * what an earlier one stored there. Uploading and handling need a signed-in member, which is why
 * uploadPushDeviceToken() and showRemoteNotification() can be called again after a sign-in. A
 * payload passes the quiet hours first, then its type together with the switch for that type,
 * before anything is shown.
 */
#include "pushhandler.h"

#include "apphost.h"
#include "pushsettings.h"

#include "platform/clock.h"
#include "platform/kits/analyticskit.h"
#include "platform/kits/pushkit.h"
#include "platform/config.h"
#include "platform/settings.h"
#include "platform/ui/outsidetext.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/models/userinfo.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QPointer>

namespace {

// A member with user id 0 counts as signed out, so callers need to test just one pointer for both
// cases.
std::shared_ptr<UserInfo> signedInMember()
{
    auto member = AppDelegate::instance().userInfo();
    return member && member->userId() != 0 ? member : nullptr;
}

// "HH:mm" without its colon, read leniently as a number; a missing text is 0.
int clockNumber(const QString &text)
{
    // "22:30" becomes 2230, the same hour * 100 + minute form that
    // controlTimeShowRemoteNotification() builds for the current time.
    return intValueOf(QJsonValue(QString(text).remove(QLatin1Char(':'))));
}

// Both type checks keep other shapes from being converted: an "aps" that is no map, or an "alert"
// that is itself a map, gives an empty text. The push is still handled then, with an alert that
// has no message.
QString alertText(const QVariantMap &payload)
{
    const QVariant aps = payload.value(QStringLiteral("aps"));
    if (aps.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant alert = aps.toMap().value(QStringLiteral("alert"));
    return alert.typeId() == QMetaType::QString ? alert.toString() : QString();
}

} // namespace

PushHandler::PushHandler(QObject *parent)
    : QObject(parent)
{
}

PushHandler::~PushHandler() = default;

PushHandler &PushHandler::shared()
{
    // The handler is a child of the application object and dies with it. QPointer turns null at
    // that moment, so a later call creates a new handler instead of returning a dangling
    // reference.
    static QPointer<PushHandler> s_shared;
    if (!s_shared)
        s_shared = new PushHandler(QCoreApplication::instance());
    return *s_shared;
}

void PushHandler::initPushService(const QVariantMap &launchOptions)
{
    PushKit &kit = PushKit::instance();
    kit.start(Config::instance().value(QStringLiteral("kits/pushAppKey")), launchOptions);
    // Every system here has action categories.
    kit.registerForRemoteNotification(true);
    kit.setLogEnabled(true);
    // showPushMessageAlert() puts up the alert itself, so the kit must not add one of its own.
    kit.setAutoAlert(false);
}

void PushHandler::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token)
{
    // Stored before the upload because uploadPushDeviceToken() takes the token from the app
    // delegate. Each byte gives two digits, so 0x0A becomes "0a".
    AppDelegate::instance().setDeviceToken(QString::fromLatin1(token.toHex()));
    PushKit::instance().registerDeviceToken(token);
    uploadPushDeviceToken();
}

void PushHandler::uploadPushDeviceToken()
{
    const auto member = signedInMember();
    if (!member)
        return;
    Settings &settings = Settings::standard();
    const QString token = AppDelegate::instance().deviceToken();
    // An empty token has not arrived yet. A token equal to the stored one was already accepted, so
    // repeated calls send nothing.
    if (!token.isEmpty() && settings.stringValue(pushDeviceTokenKey()) != token) {
        const QVariantMap parameters{{QStringLiteral("func"), QStringLiteral("sync_data")},
                                     {QStringLiteral("user_id"), QString::number(member->userId())},
                                     {QStringLiteral("vcode"), member->vcode()},
                                     {QStringLiteral("device_tokens"), token}};
        APIClient::sharedClient()->requestPath(
            {}, parameters,
            [token](const ReplyValue &reply) {
                // The token that was sent, not whatever arrived while the reply travelled.
                if (intForKey(reply, QStringLiteral("code")) == 1) {
                    // Written just for code 1: after an error or another code the stored token
                    // still differs, and the next call sends it again.
                    Settings::standard().setString(pushDeviceTokenKey(), token);
                    Settings::standard().sync();
                }
            },
            [](const APIError &) {}, this);
    }
    settings.sync();
}

void PushHandler::didReceiveRemoteNotification(const QVariantMap &payload)
{
    if (signedInMember())
        dealWithRemoteNotification(payload);
}

void PushHandler::showRemoteNotification()
{
    AppDelegate &app = AppDelegate::instance();
    const QVariantMap payload = app.remoteNotification();
    // Returning here leaves the payload in the app delegate, so a launch push waits for a call
    // made after sign-in.
    if (payload.isEmpty() || !signedInMember())
        return;
    // Cleared before the handling, so a second call made meanwhile finds nothing. The payload is
    // gone even when the switches or the quiet hours then suppress it.
    app.setRemoteNotification({});
    dealWithRemoteNotification(payload);
}

void PushHandler::dealWithRemoteNotification(const QVariantMap &payload)
{
    const Settings &settings = Settings::standard();
    const bool systemOn = settings.boolValue(PushSettings::systemSwitchKey());
    const bool commentOn = settings.boolValue(PushSettings::commentSwitchKey());
    if (!controlTimeShowRemoteNotification())
        return;
    const QVariant type = payload.value(QStringLiteral("type"));
    if (type.typeId() != QMetaType::QString)
        return;
    // 0 stands for no match: an unknown type, or a known one whose switch is off. 1 and 2 are
    // handed to openMessageCenter() to tell system from comment pushes.
    int jumpType = 0;
    if (systemOn && type.toString() == QLatin1String("system"))
        jumpType = 1;
    else if (commentOn && type.toString() == QLatin1String("comment"))
        jumpType = 2;
    if (jumpType == 0)
        return;
    showPushMessageAlert(payload);
    AppHost::instance().openMessageCenter(jumpType);
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_OPEN_APP_BY_NOTIFICATION"));
}

bool PushHandler::controlTimeShowRemoteNotification()
{
    const Settings &settings = Settings::standard();
    if (!settings.boolValue(PushSettings::quietSwitchKey()))
        return true;
    // The stored begin and end are wall-clock texts, so the current time has to be in the clock's
    // own zone before it is compared.
    const QDateTime now = Clock::current()->now().toTimeZone(Clock::current()->timeZone());
    const int hhmm = now.time().hour() * 100 + now.time().minute();
    return !isQuietTime(hhmm, clockNumber(settings.stringValue(PushSettings::quietBeginKey())),
                        clockNumber(settings.stringValue(PushSettings::quietEndKey())));
}

bool PushHandler::isQuietTime(int now, int begin, int end)
{
    // Must come before the comparisons: 2200 to 0 becomes 2200 to 2400, a plain range in which
    // 2330 is quiet. Begin and end both 0, as with two missing texts, become 0 to 2400, the whole
    // day.
    if (end == 0)
        end = 2400;
    if (begin == end)
        return now == begin;
    if (begin < end)
        return now >= begin && now <= end;
    // The range runs through midnight. With 2200 to 700, 2330 passes the first test and 630 the
    // second, while 1200 fails both.
    return now >= begin || now <= end;
}

void PushHandler::showPushMessageAlert(const QVariantMap &payload)
{
    // Stored before the activity check, so the payload is kept even with no alert; the button
    // below reads it from there when pressed.
    AppDelegate::instance().setNotificationInfo(payload);
    if (!AppHost::instance().isApplicationActive())
        return;
    AppHost::instance().showAlert(QStringLiteral("Tessaly健康"), OutsideText::shortened(alertText(payload)), QStringLiteral("确定"), [] {
        PushKit::instance().handleRemoteNotification(AppDelegate::instance().notificationInfo());
    });
}

#include "moc_pushhandler.cpp"
