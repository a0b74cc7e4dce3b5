/*
 * Carries the binding steps that the account links share, with the differences held in a Kind. A
 * grant or unbinding needs a signed-in member, sends its request, and changes the device record
 * and the member's step source only once the service accepts. Results reach the screens as
 * notifications rather than return values.
 */
#include "cloudlink.h"

#include "platform/notificationcenter.h"
#include "shell/app/appdelegate.h"
#include "shell/app/memberfields.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/models/userinfo.h"
#include "steps/device/utildevice.h"

namespace CloudLink {

namespace {

void post(const QString &name, const QVariant &object = {})
{
    NotificationCenter::defaultCenter().post(name, object);
}

} // namespace

// Does nothing when nobody is signed in, which a reply can meet if the member has left since the
// request.
void setMemberDeviceType(int deviceType)
{
    AppDelegate &app = AppDelegate::instance();
    if (const auto member = app.userInfo()) {
        member->setDeviceType(deviceType);
        app.setUserInfo(member);
    }
}

QString networkNotice()
{
    return QStringLiteral("网络连接失败，请检查网络稍后重试");
}

void grant(const Kind &kind, const QString &credential, const QString &recordUuid)
{
    // Checked before the loading notification, so a call without a member starts no loading view.
    if (!AppDelegate::instance().userInfo())
        return;
    QVariantMap fields = memberFields(QStringLiteral("grant"));
    fields.insert(QStringLiteral("grant_type"), kind.grantType);
    fields.insert(QStringLiteral("code"), credential);
    fields.insert(QStringLiteral("device"), kind.device);
    post(QStringLiteral("xiaomiShowLoadingView"));
    // Every ending posts one of the binding outcomes, so the screen's loading view never stays.
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [kind, recordUuid](const ReplyValue &reply) {
            // Any code but 0 counts as accepted here, unlike the unbinding, which accepts only 1.
            if (intForKey(reply, QLatin1StringView("code")) != 0) {
                // The record, the step source and the cleared day come before the success
                // notification, so a listener sees the new binding in place.
                UtilDevice::writeObject(DeviceInfo(kind.productType, recordUuid, kind.device));
                setMemberDeviceType(kind.deviceType);
                UtilDevice::sharedUtilDevice().clearTodayDataAfterUnbindingDevice();
                post(QStringLiteral("pedometerDeviceBandingSuccess"));
                return;
            }
            // With code 0, rule picks the notice: 0 carries the service's message, 1 asks for a
            // new login and then also reports failure, and other values report failure without a
            // message.
            const int rule = intForKey(reply, QLatin1StringView("rule"));
            if (rule == 0) {
                post(QStringLiteral("pedometerDeviceBandingFailed"), textForKey(reply, QLatin1StringView("msg")));
                return;
            }
            if (rule == 1)
                post(QStringLiteral("notification_loginAgain"));
            post(QStringLiteral("pedometerDeviceBandingFailed"));
        },
        [](const APIError &error) {
            // A member who signed out meanwhile is told nothing; the loading view still ends.
            post(QStringLiteral("pedometerDeviceBandingFailed"),
                 error.kind == APIError::Kind::MemberChanged ? QVariant() : QVariant(networkNotice()));
        });
}

// The local record stays until the service confirms, so a request that fails leaves the device
// bound here.
void unbind(const Kind &kind)
{
    if (!AppDelegate::instance().userInfo())
        return;
    QVariantMap fields = memberFields(QStringLiteral("unbind_device"));
    fields.insert(QStringLiteral("code"), kind.device);
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [](const ReplyValue &reply) {
            const int code = intForKey(reply, QLatin1StringView("code"));
            // Only code 1 undoes the binding, setting the step source back to 1. Code 0 asks for a
            // new login; other codes and request errors post nothing.
            if (code == 1) {
                UtilDevice::removeDevicePlist();
                setMemberDeviceType(1);
                UtilDevice &device = UtilDevice::sharedUtilDevice();
                device.stopDataReceive();
                device.stopSearch();
                device.clearTodayDataAfterUnbindingDevice();
                post(QStringLiteral("pedometerDeviceDeleteSuccess"));
            } else if (code == 0) {
                post(QStringLiteral("notification_loginAgain"));
            }
        },
        [](const APIError &) {});
}

void restore(const Kind &kind)
{
    UtilDevice::saveCloudDeviceLogin(kind.productType, kind.device);
}

} // namespace CloudLink
