/*
 * Builds the fields of a login request, reads its reply and records the member who signed in. A
 * caller sends what parameters gives, hands the reply to outcome, and calls storeSignedInMember
 * with the same name and password only on Success. The result is left in the standard settings,
 * the secret store and the application delegate.
 */
#include "loginrequest.h"

#include "platform/device.h"
#include "platform/pedometer.h"
#include "platform/secretstore.h"
#include "platform/settings.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/client/fieldcipher.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "steps/device/utildevice.h"

QString LoginRequest::stepSourceTag()
{
    if (Pedometer::instance().isStepCountingAvailable() && UtilDevice::getPairDevices().isEmpty())
        return QStringLiteral("IH-370D9C01BAD9-") + Device::uniqueGlobalDeviceIdentifier();
    return QStringLiteral("");
}

QVariantMap LoginRequest::parameters(const QString &name, const QString &password, bool force)
{
    QVariantMap fields{
        {QStringLiteral("func"), QStringLiteral("login")},
        {QStringLiteral("username"), encryptField(name)},
        {QStringLiteral("password"), encryptPassword(password)},
        {QStringLiteral("device_id"), Device::uniqueGlobalDeviceIdentifier()},
        {QStringLiteral("ds"), stepSourceTag()},
    };
    // Only a forced login carries these two fields; a plain one leaves them out rather than
    // sending them empty.
    if (force) {
        fields.insert(QStringLiteral("device_tokens"), AppDelegate::instance().deviceToken());
        fields.insert(QStringLiteral("force_unbind"), QStringLiteral("1"));
    }
    return fields;
}

LoginRequest::Outcome LoginRequest::outcome(const ReplyValue &reply, QString *message)
{
    const ResponseState state = ResponseState::responseStateWithDic(reply);
    if (message)
        *message = state.message();
    // Tested ahead of isSuccess, so status 1 leads to the force dialog and cannot come out as
    // Success or Refused.
    if (state.status() == 1)
        return Outcome::SignedInElsewhere;
    return state.isSuccess() ? Outcome::Success : Outcome::Refused;
}

bool LoginRequest::storeSignedInMember(const QString &name, const QString &password, const ReplyValue &reply)
{
    // Parsed before the first write, so a reply without a member leaves the settings, the password
    // and the caches as they were.
    const auto member = UserInfo::userInfoWithDic(reply);
    if (!member)
        return false;
    Settings &settings = Settings::standard();
    settings.setString(accountKey(), name);
    settings.sync();
    SecretStore::setPassword(passwordService(), password);

    AppDelegate &app = AppDelegate::instance();
    const auto previous = app.userInfo();
    // Nobody signed in counts as id 0: member 7 after nobody, or after member 5, empties the
    // caches, while 7 after 7 keeps them. The previous member has to be read before setUserInfo
    // replaces it.
    if (member->userId() != (previous ? previous->userId() : 0))
        ZRTcacheUntil::removeCashsData();
    app.setUserInfo(member);
    return true;
}
