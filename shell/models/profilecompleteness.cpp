#include "profilecompleteness.h"

#include "userinfo.h"

#include "shell/app/appdelegate.h"

int getUserInfoPercent(const UserInfo *member)
{
    if (!member || member->userId() == 0)
        return 0;
    const QString icon = member->icon();
    int percent = 0;
    // The suffix is compared exactly: an upper-case one counts as no picture.
    if (icon.endsWith(QLatin1StringView(".png")) || icon.endsWith(QLatin1StringView(".jpg"))
        || icon.endsWith(QLatin1StringView(".jpeg")))
        percent += 20;
    if (!member->nickName().isEmpty())
        percent += 15;
    if (member->height() > 0)
        percent += 15;
    if (member->weight() > 0)
        percent += 15;
    // "0000-00-00", the service's mark for a birthday never set, counts as filled.
    if (!member->birthDay().isEmpty())
        percent += 15;
    if (member->locationId() > 0)
        percent += 20;
    return percent;
}

int getUserInfoPercent()
{
    const auto member = AppDelegate::instance().userInfo();
    return getUserInfoPercent(member.get());
}
