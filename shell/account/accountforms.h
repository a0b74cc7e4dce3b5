#pragma once

#include <QString>
#include <QVariantMap>

/// The checks and request fields of the account screens, in the order the member
/// meets them. Each check answers the notice of the first failure, or the empty
/// text when everything passes.
namespace AccountForms {

// Organisation application.
QString registerCheck(const QString &name, const QString &region, const QString &contact, const QString &phone);
/// The application's phone check: anything longer than nine characters.
bool registerPhoneValid(const QString &phone);
QVariantMap registerFields(const QString &name, qint64 cityCode, const QString &contact, const QString &phone);

// Forgotten password.
/// "phone" or "email" for an address the code can go to; empty for anything else.
QString addressKind(const QString &address);
QVariantMap sendCodeFields(const QString &address);
QVariantMap verifyCodeFields(const QString &address, const QString &code);
QString newPasswordCheck(const QString &password, const QString &repeat);
QVariantMap resetPasswordFields(const QString &type, const QString &address, const QString &token,
                                const QString &password, const QString &repeat);

// Change password.
QString changePasswordCheck(const QString &current, const QString &password, const QString &repeat);
QVariantMap changePasswordFields(int userId, const QString &vcode, const QString &current,
                                 const QString &password, const QString &repeat);

// Remembered password.
bool isRememberedPassword(const QString &typed);
bool rememberPassword(const QString &password);

} // namespace AccountForms
