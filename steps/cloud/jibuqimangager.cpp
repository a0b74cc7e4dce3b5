#include "jibuqimangager.h"

#include "cloudlink.h"

namespace {
const CloudLink::Kind &kind()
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
    CloudLink::grant(kind(), QString(), kind().device);
}

void JibuqiMangager::deleteGrantJibuqiAPP()
{
    CloudLink::unbind(kind());
}

void JibuqiMangager::saveJibuqiDeviceLogin()
{
    CloudLink::restore(kind());
}

#include "moc_jibuqimangager.cpp"
