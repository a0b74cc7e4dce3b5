#include "accountsignout.h"

#include "platform/settings.h"
#include "platform/timer.h"
#include "platform/uithread.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/models/userinfo.h"
#include "steps/counter/stepmanager.h"
#include "steps/device/utildevice.h"

namespace AccountSignOut {

bool clearCaches()
{
    return ZRTcacheUntil::shareCaheUntil().clearUserHistoryData();
}

void forgetMember()
{
    UiThread::check(Q_FUNC_INFO);
    AppDelegate &app = AppDelegate::instance();
    // What the member walked and the service may not hold (the last upload failed, hung or was
    // never sent) waits for their next sign-in, as at a forced re-login.
    if (const auto member = app.userInfo())
        UtilDevice::sharedUtilDevice().keepUnsentSteps(member->userId());
    app.setUserInfo(nullptr);
    Settings &settings = Settings::standard();
    settings.remove(QStringLiteral("getTodayDate"));
    settings.remove(QStringLiteral("dailyDateOncePerDay"));
    settings.remove(QStringLiteral("keyPushDeviceToken"));
    settings.sync();
    UtilDevice::sharedUtilDevice().deletePedometerDataFile();
    StepManager::sharedManager().setTodayStep(0);
    if (Timer *refresh = app.refreshTimer())
        refresh->pause();
    if (Timer *counter = app.timer())
        counter->pause();
}

bool signOutLocally()
{
    if (!clearCaches())
        return false;
    forgetMember();
    return true;
}

} // namespace AccountSignOut

