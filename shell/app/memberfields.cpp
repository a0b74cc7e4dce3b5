/*
 * Builds the fields that open a member's request; the one-argument form looks up who is signed in
 * and hands over to the other.
 */
#include "memberfields.h"

#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

QVariantMap memberFields(const QString &func)
{
    const auto member = AppDelegate::instance().userInfo();
    if (member)
        return memberFields(func, *member);
    // The id is text here too, so both forms give the same value types.
    return {{QStringLiteral("func"), func}, {QStringLiteral("user_id"), QStringLiteral("0")}, {QStringLiteral("vcode"), QString()}};
}

QVariantMap memberFields(const QString &func, const UserInfo &member)
{
    return {{QStringLiteral("func"), func},
            {QStringLiteral("user_id"), QString::number(member.userId())},
            {QStringLiteral("vcode"), member.vcode()}};
}
