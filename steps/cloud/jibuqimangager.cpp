#include "jibuqimangager.h"

#include "steps/device/utildevice.h"

JibuqiMangager &JibuqiMangager::sharedJibuqiMangager()
{
    static JibuqiMangager link;
    return link;
}

void JibuqiMangager::saveJibuqiDeviceLogin()
{
    UtilDevice::saveCloudDeviceLogin(5, QStringLiteral("jibuqi"));
}

#include "moc_jibuqimangager.cpp"
