/*
 * Checks what is typed into the account forms and builds the field maps for registration, codes
 * and password requests. A check returns the message for the first rule broken, or an empty string
 * when the input passes. The builders validate nothing, so the matching check has to come first.
 * No request is sent from here; the one thing shared between calls is the password entry in
 * SecretStore, which rememberPassword writes and changePasswordCheck tests through
 * isRememberedPassword.
 */
#include "accountforms.h"

#include "platform/secretstore.h"
#include "shell/client/fieldcipher.h"
#include "shell/kit/accountpatterns.h"
#include "shell/login/loginrequest.h"

namespace AccountForms {

QString registerCheck(const QString &name, const QString &region, const QString &contact, const QString &phone)
{
    if (name.isEmpty())
        return QStringLiteral("请输入机构全称");
    if (region.isEmpty())
        return QStringLiteral("请输入所在地域");
    if (contact.isEmpty())
        return QStringLiteral("请输入联系人");
    if (phone.isEmpty())
        return QStringLiteral("请输入联系电话");
    if (!registerPhoneValid(phone))
        return QStringLiteral("电话格式不正确");
    return {};
}

bool registerPhoneValid(const QString &phone)
{
    // Only the length counts: 10 characters pass, 9 do not, and letters or dashes count like
    // digits.
    return phone.size() > 9;
}

QVariantMap registerFields(const QString &name, qint64 cityCode, const QString &contact, const QString &phone)
{
    return {{QStringLiteral("func"), QStringLiteral("company_entry")},
            {QStringLiteral("name"), name},
            {QStringLiteral("region"), QString::number(cityCode)},
            {QStringLiteral("contact_name"), contact},
            {QStringLiteral("contact_phone"), phone}};
}

// The result doubles as the request's field name for the address; it is empty when the address
// matches neither pattern.
QString addressKind(const QString &address)
{
    if (AccountPatterns::isPhone(address))
        return QStringLiteral("phone");
    if (AccountPatterns::isEmail(address))
        return QStringLiteral("email");
    return {};
}

QVariantMap sendCodeFields(const QString &address)
{
    if (addressKind(address) == QLatin1String("phone"))
        return {{QStringLiteral("func"), QStringLiteral("send_code_sms")}, {QStringLiteral("phone"), address}};
    // Whatever is not a phone goes out as an email, so an address of no known kind has to be
    // stopped before this call.
    return {{QStringLiteral("func"), QStringLiteral("send_code_email")}, {QStringLiteral("email"), address}};
}

QVariantMap verifyCodeFields(const QString &address, const QString &code)
{
    // The kind follows the address the code went to, not what the field holds now.
    const QString kind = addressKind(address) == QLatin1String("phone") ? QStringLiteral("phone") : QStringLiteral("email");
    return {{QStringLiteral("func"), QStringLiteral("verify_code")}, {kind, address}, {QStringLiteral("token"), code}};
}

QString newPasswordCheck(const QString &password, const QString &repeat)
{
    if (!AccountPatterns::isPassword(password) || !AccountPatterns::isPassword(repeat))
        return QStringLiteral("密码格式不正确");
    if (password != repeat)
        return QStringLiteral("密码不一致");
    return {};
}

QVariantMap resetPasswordFields(const QString &type, const QString &address, const QString &token,
                                const QString &password, const QString &repeat)
{
    // The type is itself a key: "phone" yields a "phone" field holding the address, so it must be
    // a name the service knows, as addressKind returns.
    return {{QStringLiteral("func"), QStringLiteral("reset_password")},
            {type, address},
            {QStringLiteral("token"), token},
            {QStringLiteral("password"), encryptPassword(password)},
            {QStringLiteral("password_confirmation"), encryptPassword(repeat)}};
}

QString changePasswordCheck(const QString &current, const QString &password, const QString &repeat)
{
    if (!isRememberedPassword(current))
        return QStringLiteral("当前密码不正确");
    // Compared before the format, so retyping the current password gets this message even if it
    // would fail the pattern.
    if (password == current)
        return QStringLiteral("新旧密码不能一致！");
    if (!AccountPatterns::isPassword(password) || !AccountPatterns::isPassword(repeat))
        return QStringLiteral("密码格式不正确！");
    if (password != repeat)
        return QStringLiteral("新密码输入不一致");
    return {};
}

QVariantMap changePasswordFields(int userId, const QString &vcode, const QString &current, const QString &password,
                                 const QString &repeat)
{
    return {{QStringLiteral("func"), QStringLiteral("modify_password")},
            {QStringLiteral("user_id"), QString::number(userId)},
            {QStringLiteral("vcode"), vcode},
            {QStringLiteral("old_password"), encryptPassword(current)},
            {QStringLiteral("password"), encryptPassword(password)},
            {QStringLiteral("password_confirmation"), encryptPassword(repeat)},
            {QStringLiteral("params"), QStringLiteral("")}};
}

bool isRememberedPassword(const QString &typed)
{
    // An empty entry is refused without asking the store.
    return !typed.isEmpty() && SecretStore::verifyPassword(LoginRequest::passwordService(), typed);
}

bool rememberPassword(const QString &password)
{
    // Writes the entry isRememberedPassword reads: until this succeeds after a change,
    // changePasswordCheck still measures the current password against the earlier one.
    return SecretStore::setPassword(LoginRequest::passwordService(), password);
}

} // namespace AccountForms
