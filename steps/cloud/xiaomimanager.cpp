#include "xiaomimanager.h"

#include "steps/device/utildevice.h"

XiaomiManager &XiaomiManager::sharedXiaomiManager()
{
    static XiaomiManager link;
    return link;
}

void XiaomiManager::saveXiaomiDeviceLogin()
{
    UtilDevice::saveCloudDeviceLogin(3, QStringLiteral("xiaomi"));
}

#include "moc_xiaomimanager.cpp"
