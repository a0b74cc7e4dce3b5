#pragma once

#include <QString>
#include <QVariantMap>

class UserInfo;

/// The fields a member's request starts with: the operation ("func") and the member's
/// "user_id" and "vcode". The signed-in member's, or 0 and an empty code while nobody is.
QVariantMap memberFields(const QString &func);
/// The same for @p member: a request made for the member it was begun for.
QVariantMap memberFields(const QString &func, const UserInfo &member);
