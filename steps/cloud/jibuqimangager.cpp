/*
 * Passes the fixed constants of the pedometer app account to the shared link functions; the object
 * itself holds no state.
 */
#include "jibuqimangager.h"

#include "cloudlink.h"

namespace {
const CloudLink::Kind &jibuqiKind()
{
    static const CloudLink::Kind jibuqi{5, 3, QStringLiteral("jibuqi"), QStringLiteral("virtual")};
    return jibuqi;
}
} // namespace

JibuqiMangager &JibuqiMangager::sharedJibuqiMangager()
{
    static JibuqiMangager link;
    return link;
}

void JibuqiMangager::grantJibuqiAPP()
{
    // The record keeps the device name as its id, where the other links keep their credential.
    CloudLink::grant(jibuqiKind(), QString(), jibuqiKind().device);
}

void JibuqiMangager::deleteGrantJibuqiAPP()
{
    CloudLink::unbind(jibuqiKind());
}

void JibuqiMangager::saveJibuqiDeviceLogin()
{
    CloudLink::restore(jibuqiKind());
}

#include "moc_jibuqimangager.cpp"
